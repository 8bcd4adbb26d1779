// Block-wise byte searches for the scanners' skip paths: where a needle may
// start (its first and last byte tested together, sixteen positions at a
// time), and the line ends and the first "binary" control byte of a text.
// Each has a plain byte-by-byte form beside it; both give the same answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lt {

// One byte of a needle as the skip test compares it: the byte itself, or,
// with `fold` (A..Z fold to a..z), a lower-case letter taken in both cases.
struct NeedleByte {
  unsigned char value = 0;
  unsigned char orMask = 0;  // 0x20 for a folded letter, else 0

  static NeedleByte Of(unsigned char c, bool fold) {
    NeedleByte b;
    b.value = c;
    if (fold && c >= 'a' && c <= 'z') b.orMask = 0x20;
    return b;
  }
  bool Matches(unsigned char c) const { return (c | orMask) == value; }
};

// Three bytes of a needle tested together: its first, one inside it (at
// offset midAt) and its last (at offset gap, the needle's length minus
// one). A needle of one or two bytes names its first byte again as the
// middle one, at offset 0.
struct NeedleProbe {
  NeedleByte first, mid, last;
  std::size_t midAt = 0;
  std::size_t gap = 0;

  static NeedleProbe Of(const char* needle, std::size_t len, bool fold) {
    NeedleProbe p;
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(needle[i]); };
    p.first = NeedleByte::Of(at(0), fold);
    p.gap = len == 0 ? 0 : len - 1;
    p.midAt = len >= 3 ? len / 2 : 0;
    p.mid = NeedleByte::Of(at(p.midAt), fold);
    p.last = NeedleByte::Of(at(p.gap), fold);
    return p;
  }
};

// The first i in [0, n) where the probe's bytes match at i, i + midAt and
// i + gap; n when there is none. Offsets at or beyond `avail` (bytes not
// held yet) never rule a position out.
inline std::size_t FindNeedleStartPlain(const char* p, std::size_t n, std::size_t avail,
                                        const NeedleProbe& q) {
  const auto ok = [&](std::size_t i, std::size_t off, NeedleByte b) {
    return i + off >= avail || b.Matches(static_cast<unsigned char>(p[i + off]));
  };
  for (std::size_t i = 0; i < n; ++i) {
    if (!q.first.Matches(static_cast<unsigned char>(p[i]))) continue;
    if (ok(i, q.midAt, q.mid) && ok(i, q.gap, q.last)) return i;
  }
  return n;
}

inline std::size_t FindNeedleStart(const char* p, std::size_t n, std::size_t avail,
                                   const NeedleProbe& q) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const auto splat = [](unsigned char c) { return _mm_set1_epi8(static_cast<char>(c)); };
  const __m128i fv = splat(q.first.value), fm = splat(q.first.orMask);
  const __m128i mv = splat(q.mid.value), mm = splat(q.mid.orMask);
  const __m128i lv = splat(q.last.value), lm = splat(q.last.orMask);
  const auto at = [&](std::size_t off, __m128i mask, __m128i value) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + off));
    return _mm_cmpeq_epi8(_mm_or_si128(v, mask), value);
  };
  // Sixteen starts at a time while the bytes they test are all held.
  while (i + 16 <= n && i + q.gap + 16 <= avail) {
    const __m128i hit = _mm_and_si128(_mm_and_si128(at(0, fm, fv), at(q.gap, lm, lv)),
                                      at(q.midAt, mm, mv));
    const unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(hit));
    if (bits != 0) return i + static_cast<std::size_t>(__builtin_ctz(bits));
    i += 16;
  }
#endif
  return i + FindNeedleStartPlain(p + i, n - i, avail - i, q);
}

// A control byte that marks a file as binary: 0x01..0x1F other than TAB,
// LF, FF, CR, 0x15 and ESC.
inline bool IsBinaryControl(unsigned char c) {
  return c != 0 && c < 0x20 && c != '\t' && c != '\n' && c != 0x0C && c != '\r' && c != 0x15 &&
         c != 0x1B;
}

// Counts the LF bytes of p[0, n) into *lines and returns the offset of the
// first binary control byte (n when none); the count covers the bytes
// before that offset only when one is found.
inline std::size_t CountLinesUntilBinaryPlain(const char* p, std::size_t n, long long* lines) {
  for (std::size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(p[i]);
    if (IsBinaryControl(c)) return i;
    if (c == '\n') ++*lines;
  }
  return n;
}

inline std::size_t CountLinesUntilBinary(const char* p, std::size_t n, long long* lines) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i top = _mm_set1_epi8(0x1F);
  const __m128i lf = _mm_set1_epi8('\n');
  // The LF count gathers per byte lane (each lane takes at most 255 blocks)
  // and is summed up lane-wise when a run of blocks ends.
  long long count = 0;
  __m128i lanes = _mm_setzero_si128();
  int blocks = 0;
  const auto flush = [&] {
    const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
    count += _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
    lanes = _mm_setzero_si128();
    blocks = 0;
  };
  while (i + 16 <= n) {
    if (i + 64 <= n) {
      // Four blocks at once while none holds a control byte other than LF
      // (text mostly): one test for the four instead of one per block.
      __m128i other = _mm_setzero_si128();
      __m128i newlines[4];
      for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16 * k));
        newlines[k] = _mm_cmpeq_epi8(v, lf);
        other = _mm_or_si128(
            other, _mm_andnot_si128(newlines[k], _mm_cmpeq_epi8(_mm_min_epu8(v, top), v)));
      }
      if (_mm_movemask_epi8(other) == 0) {
        if (blocks > 251) flush();  // a lane holds at most 255
        for (int k = 0; k < 4; ++k) lanes = _mm_sub_epi8(lanes, newlines[k]);
        blocks += 4;
        i += 64;
        continue;
      }
    }
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    // Bytes below 0x20 (unsigned): min(v, 0x1F) == v.
    const __m128i isLf = _mm_cmpeq_epi8(v, lf);
    const unsigned control =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, top), v)));
    const unsigned newline = static_cast<unsigned>(_mm_movemask_epi8(isLf));
    if (control != newline) {
      // TAB, CR and the other allowed control bytes are common; only the
      // rest marks the text binary.
      __m128i allowed = _mm_cmpeq_epi8(v, _mm_setzero_si128());
      for (const char c : {'\t', '\n', '\x0C', '\r', '\x15', '\x1B'})
        allowed = _mm_or_si128(allowed, _mm_cmpeq_epi8(v, _mm_set1_epi8(c)));
      const unsigned binary = control & ~static_cast<unsigned>(_mm_movemask_epi8(allowed));
      if (binary != 0) {
        flush();
        const unsigned before = (1u << __builtin_ctz(binary)) - 1;
        *lines += count + __builtin_popcount(newline & before);
        return i + static_cast<std::size_t>(__builtin_ctz(binary));
      }
    }
    lanes = _mm_sub_epi8(lanes, isLf);  // +1 in each lane holding an LF
    if (++blocks >= 255) flush();
    i += 16;
  }
  flush();
  *lines += count;
#endif
  return i + CountLinesUntilBinaryPlain(p + i, n - i, lines);
}

}  // namespace lt
