#include "engine/byte_search.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace lt {
namespace {

// The block-wise searches give the plain walks' answers on random bytes
// drawn from a small alphabet (so that hits, near misses and control bytes
// are frequent), at every length and alignment.
TEST(ByteSearch, BlockWiseEqualsPlain) {
  std::mt19937 rng(3);
  const std::string alphabet = std::string("tTiIcCkKeE x\n\r\t") + '\x01' + '\x1B' + '\x80';
  for (int round = 0; round < 3000; ++round) {
    std::string bytes(rng() % 80, ' ');
    for (char& c : bytes) c = alphabet[rng() % alphabet.size()];
    const std::size_t avail = bytes.size();
    const std::size_t n = avail == 0 ? 0 : rng() % (avail + 1);
    const bool fold = rng() % 2 == 0;
    const std::string needle = round % 4 == 0   ? "t"
                               : round % 4 == 1 ? "tI"
                               : round % 4 == 2 ? "tick"
                                                : "ticket";
    const NeedleProbe probe = NeedleProbe::Of(needle.data(), needle.size(), fold);
    SCOPED_TRACE(::testing::Message() << "round " << round);
    EXPECT_EQ(FindNeedleStart(bytes.data(), n, avail, probe),
              FindNeedleStartPlain(bytes.data(), n, avail, probe));
    long long fast = 0, plain = 0;
    EXPECT_EQ(CountLinesUntilBinary(bytes.data(), avail, &fast),
              CountLinesUntilBinaryPlain(bytes.data(), avail, &plain));
    EXPECT_EQ(fast, plain);
  }
}

// Long runs of text and line feeds (every lane full of LFs past 255 blocks)
// with now and then one control byte: the line counts and the binary
// offset of the block-wise count equal the byte-wise ones.
TEST(ByteSearch, LineCountsOfLongTexts) {
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    std::string bytes(rng() % 20000, '\n');
    const int letters = static_cast<int>(rng() % 3);  // 0: LFs only
    for (char& c : bytes)
      if (letters > 0 && rng() % (letters * 4) != 0) c = 'a';
    if (round % 3 == 0 && !bytes.empty()) bytes[rng() % bytes.size()] = round % 2 ? '\x01' : '\r';
    const std::size_t from = bytes.empty() ? 0 : rng() % 16;
    long long fast = 0, plain = 0;
    SCOPED_TRACE(::testing::Message() << "round " << round);
    EXPECT_EQ(CountLinesUntilBinary(bytes.data() + from, bytes.size() - from, &fast),
              CountLinesUntilBinaryPlain(bytes.data() + from, bytes.size() - from, &plain));
    EXPECT_EQ(fast, plain);
  }
}

}  // namespace
}  // namespace lt
