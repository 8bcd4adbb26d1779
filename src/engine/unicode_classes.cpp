#include "engine/unicode_classes.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/text.h"

namespace lt {

namespace {

constexpr CodePointRange kRanges[] = {
#include "engine/unicode_classes_data.inc"
};

// Everything below U+0800 (Latin, Greek, Cyrillic, Armenian, Hebrew, Arabic
// and the rest of the two-byte forms) is answered from a bitmap built from
// the same table at compile time; above it a binary search over the ranges.
constexpr char32_t kBitmapEnd = 0x800;

constexpr std::array<std::uint64_t, kBitmapEnd / 64> MakeBitmap() {
  std::array<std::uint64_t, kBitmapEnd / 64> bits{};
  for (const CodePointRange& r : kRanges) {
    for (char32_t cp = r.first; cp <= r.last && cp < kBitmapEnd; ++cp) {
      bits[cp / 64] |= std::uint64_t{1} << (cp % 64);
    }
  }
  return bits;
}
constexpr std::array<std::uint64_t, kBitmapEnd / 64> kBitmap = MakeBitmap();

}  // namespace

bool ContinuesAddress(char32_t cp) {
  if (cp < kBitmapEnd) return (kBitmap[cp / 64] >> (cp % 64)) & 1;
  // The last range whose first code point is not above cp.
  const auto* after = std::upper_bound(
      std::begin(kRanges), std::end(kRanges), cp,
      [](char32_t c, const CodePointRange& r) { return c < r.first; });
  return after != std::begin(kRanges) && cp <= (after - 1)->last;
}

std::size_t AddressCodePointAt(std::string_view s, std::size_t i, char32_t& cp) {
  const std::size_t len = Utf8SequenceAt(s, i);
  if (len < 2) return 0;  // malformed, past the end, or ASCII
  // The lead byte keeps 5, 4 or 3 payload bits for 2, 3 or 4 bytes.
  char32_t value = static_cast<unsigned char>(s[i]) & (0x7F >> len);
  for (std::size_t j = 1; j < len; ++j) {
    value = (value << 6) | (static_cast<unsigned char>(s[i + j]) & 0x3F);
  }
  cp = value;
  return len;
}

std::size_t AddressCodePointBefore(std::string_view s, std::size_t end, char32_t& cp) {
  if (end > s.size() || end == 0) return 0;
  // Back over at most three continuation bytes to the lead byte.
  std::size_t lead = end - 1;
  while (lead > 0 && end - lead < 4 && (static_cast<unsigned char>(s[lead]) & 0xC0) == 0x80)
    --lead;
  const std::size_t len = AddressCodePointAt(s.substr(0, end), lead, cp);
  return len == end - lead ? len : 0;
}

bool EndsWithAddressCodePoint(std::string_view s) {
  char32_t cp = 0;
  return AddressCodePointBefore(s, s.size(), cp) != 0 && ContinuesAddress(cp);
}

std::span<const CodePointRange> AddressCodePointRanges() {
  return kRanges;
}

}  // namespace lt
