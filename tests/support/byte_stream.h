// Standard input stand-in for the scanners' stream readers: the bytes of a
// string, all there at once or arriving in pieces of `piece` bytes (a fetch
// never hands out a byte of a later piece than the one asked for).
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "engine/url_scanner.h"

namespace lt::testing {

class BytesStream : public ByteStream {
 public:
  explicit BytesStream(std::string bytes, long long piece = 0)
      : bytes_(std::move(bytes)), piece_(piece) {}
  long long Fetch(long long at, long long keep, char* dst, long long cap,
                  long long& base) override {
    const auto size = static_cast<long long>(bytes_.size());
    const long long arrived = piece_ > 0 ? std::min(size, (at / piece_ + 1) * piece_) : size;
    base = std::max(0LL, std::min(at, arrived) - keep);
    const long long n = std::min(cap, arrived - base);
    std::memcpy(dst, bytes_.data() + base, static_cast<std::size_t>(n));
    return n;
  }

 private:
  std::string bytes_;
  long long piece_;
};

}  // namespace lt::testing
