// The MD5 message digest (RFC 1321) through OpenSSL's libcrypto: a streaming
// context and the digest text the file tools show, 32 upper-case
// hexadecimal characters.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace lt {

inline constexpr std::size_t kMd5TextLength = 32;

class Md5 {
 public:
  using Digest = std::array<std::uint8_t, 16>;

  Md5();
  ~Md5();
  Md5(const Md5&) = delete;
  Md5& operator=(const Md5&) = delete;

  // Starts a new message.
  void Reset();
  // Feeds the next bytes of the message.
  void Update(const void* data, std::size_t size);
  void Update(std::string_view bytes) { Update(bytes.data(), bytes.size()); }
  // Pads the message and returns its digest; the context must be Reset
  // before it takes another message.
  Digest Finish();

 private:
  evp_md_ctx_st* ctx_ = nullptr;
};

// "%02X" per byte, in byte order.
std::string Md5Text(const Md5::Digest& digest);
// The digest text of a whole byte string.
std::string Md5OfText(std::string_view bytes);

}  // namespace lt
