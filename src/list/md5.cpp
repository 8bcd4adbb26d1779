/*
 * Wraps an OpenSSL EVP context set to MD5: the constructor allocates and resets it, Update streams
 * bytes into it, Finish writes the 16 digest bytes, and Md5Text turns those bytes into hexadecimal
 * text.
 */
#include "list/md5.h"

#include <openssl/evp.h>

#include <new>

namespace lt {

Md5::Md5() : ctx_(EVP_MD_CTX_new()) {
  if (ctx_ == nullptr) throw std::bad_alloc();
  Reset();
}

Md5::~Md5() { EVP_MD_CTX_free(ctx_); }

void Md5::Reset() { EVP_DigestInit_ex(ctx_, EVP_md5(), nullptr); }

void Md5::Update(const void* data, std::size_t size) {
  if (size > 0) EVP_DigestUpdate(ctx_, data, size);
}

Md5::Digest Md5::Finish() {
  Digest out{};
  unsigned int length = 0;
  EVP_DigestFinal_ex(ctx_, out.data(), &length);
  return out;
}

std::string Md5Text(const Md5::Digest& digest) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text(kMd5TextLength, '0');
  for (std::size_t i = 0; i < digest.size(); ++i) {
    // The high nibble is written first, so byte 0x3A gives "3A".
    text[i * 2] = kHex[digest[i] >> 4];
    text[i * 2 + 1] = kHex[digest[i] & 0x0f];
  }
  return text;
}

std::string Md5OfText(std::string_view bytes) {
  Md5 md5;
  md5.Update(bytes);
  return Md5Text(md5.Finish());
}

}  // namespace lt
