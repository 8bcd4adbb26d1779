#include "engine/url_scanner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "engine/address_chars.h"
#include "engine/url_norm.h"
#include "engine/url_text.h"
#include "platform/text.h"

namespace lt {

namespace {
constexpr long long kBlock = 64 * 1024;  // stop and skip are seen once per block
constexpr long long kKeep = 4 * 1024;    // history kept for look-behind and restarts
constexpr long long kProgressFrom = 1809000;
// A file scanned on two cores is taken in parts of this size: this scan
// works through one while a second thread scans the next but one.
constexpr long long kSplitPart = 8 << 20;
}  // namespace

// ---------------------------------------------------------------- reader

namespace {
// A thread scans one file after another: each keeps the buffer of the last
// reader it closed for the next one instead of asking malloc every time.
struct SpareBuffer {
  char* buffer = nullptr;
  ~SpareBuffer() { std::free(buffer); }
};
thread_local SpareBuffer tSpare;

char* TakeBuffer() {
  char* b = std::exchange(tSpare.buffer, nullptr);
  if (!b) b = static_cast<char*>(std::malloc(kBlock + kKeep));
  if (!b) std::abort();
  return b;
}

void GiveBuffer(char* b) {
  if (!tSpare.buffer) {
    tSpare.buffer = b;
  } else {
    std::free(b);
  }
}
}  // namespace

ByteReader::ByteReader(int fd, long long size) : fd_(fd), size_(size), buf_(TakeBuffer()) {}

ByteReader::ByteReader(ByteStream& stream)
    : stream_(&stream), size_(std::numeric_limits<long long>::max()), buf_(TakeBuffer()) {}

ByteReader::~ByteReader() {
  GiveBuffer(buf_);
}

void ByteReader::Fill(long long at) {
  if (stream_) {
    len_ = stream_->Fetch(at, kKeep, buf_, kBlock + kKeep, base_);
    if (at >= base_ + len_) size_ = base_ + len_;  // the stream ended
    return;
  }
  base_ = at > kKeep ? at - kKeep : 0;
  len_ = 0;
  // Bytes past the size the file had when opened are never looked at: a
  // read that reaches it is the last (no second call to learn of the end).
  while (len_ < kBlock + kKeep && base_ + len_ < size_) {
    const ssize_t n = pread(fd_, buf_ + len_, static_cast<std::size_t>(kBlock + kKeep - len_),
                            static_cast<off_t>(base_ + len_));
    if (n <= 0) break;
    len_ += n;
  }
  // A file that shrank while it was read ends where the reads end.
  if (base_ + len_ < size_ && len_ < kBlock + kKeep) size_ = base_ + len_;
}

std::string_view ByteReader::Window() {
  if (pos_ >= size_) return {};
  if (pos_ < base_ || pos_ >= base_ + len_) Fill(pos_);
  if (pos_ < base_ || pos_ >= base_ + len_) return {};
  return {buf_ + (pos_ - base_), static_cast<std::size_t>(base_ + len_ - pos_)};
}

// ---------------------------------------------------------------- scanner

namespace {

#if defined(__x86_64__)
// Thirty-two bytes at a time where the processor has AVX2: the first index
// from which a loose pair (either first byte, then either second byte) may
// start, or the point where fewer than 33 bytes are left.
__attribute__((target("avx2"))) std::size_t PairSkipAvx2(const unsigned char* p, std::size_t n,
                                                         int f1, int f2, int s1, int s2, int t1,
                                                         int t2, int fold) {
  const __m256i vt1 = _mm256_set1_epi8(static_cast<char>(t1));
  const __m256i vt2 = _mm256_set1_epi8(static_cast<char>(t2));
  const __m256i vf1 = _mm256_set1_epi8(static_cast<char>(f1));
  const __m256i vf2 = _mm256_set1_epi8(static_cast<char>(f2));
  const __m256i vs1 = _mm256_set1_epi8(static_cast<char>(s1));
  const __m256i vs2 = _mm256_set1_epi8(static_cast<char>(s2));
  const __m256i vfold = _mm256_set1_epi8(static_cast<char>(fold));
  std::size_t i = 0;
  for (; i + 34 <= n; i += 32) {
    const __m256i a =
        _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i)), vfold);
    const __m256i b =
        _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 1)), vfold);
    const __m256i starts = _mm256_or_si256(_mm256_cmpeq_epi8(a, vf1), _mm256_cmpeq_epi8(a, vf2));
    const __m256i seconds = _mm256_or_si256(_mm256_cmpeq_epi8(b, vs1), _mm256_cmpeq_epi8(b, vs2));
    const __m256i c =
        _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 2)), vfold);
    const __m256i thirds = _mm256_or_si256(_mm256_cmpeq_epi8(c, vt1), _mm256_cmpeq_epi8(c, vt2));
    const unsigned mask = static_cast<unsigned>(
        _mm256_movemask_epi8(_mm256_and_si256(_mm256_and_si256(starts, seconds), thirds)));
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(mask));
  }
  return i;
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

bool IsBinaryByte(unsigned char b) {
  return b < 0x20 && b != 0x00 && b != '\t' && b != '\n' && b != 0x0C && b != '\r' && b != 0x15 &&
         b != 0x1B;
}

// The first "http://" or "https://" that starts after the first character,
// else the first "ftp://"; npos when none.
std::size_t SecondUrlStart(const std::string& url, bool caseSensitive) {
  const std::string hay = caseSensitive ? url : ToLowerCopy(url);
  for (std::size_t i = hay.find("http", 1); i != std::string::npos; i = hay.find("http", i + 1)) {
    const std::string_view rest = std::string_view(hay).substr(i + 4);
    if (rest.substr(0, 3) == "://" || rest.substr(0, 4) == "s://") return i;
  }
  return hay.find("ftp://", 1);
}

}  // namespace

struct UrlScanTables {
  const ScanSettings* settings = nullptr;
  bool nonBinary = false;
  std::array<bool, 256> interesting{};
  std::array<int, 256> second{};
  int first1 = -1, first2 = -1;
  int secondOf1 = -1, secondOf2 = -1, thirdOf1 = -1, thirdOf2 = -1;
  bool vector = false;
};

namespace {

std::shared_ptr<const UrlScanTables> BuildTables(const ScanSettings& s, bool nonBinary) {
  auto tp = std::make_shared<UrlScanTables>();
  UrlScanTables& t = *tp;
  t.settings = &s;
  t.nonBinary = nonBinary;
  const auto& p1 = s.prefix1;
  const auto& p2 = s.prefix2;
  t.first1 = p1.empty() ? -1 : static_cast<unsigned char>(p1[0]);
  t.first2 = p2.empty() ? -1 : static_cast<unsigned char>(p2[0]);
  // Bytes worth stopping at while nothing is matched.
  for (int b = 0; b < 256; ++b) {
    const int c = s.caseSensitive ? b : FoldByte(static_cast<unsigned char>(b));
    // With "Search string equals File header" every byte is a possible
    // mismatch that ends the file, so none may be skipped.
    t.interesting[b] = s.duplicateMode == 4 || c == t.first1 || c == t.first2 ||
                       (nonBinary && IsBinaryByte(static_cast<unsigned char>(b)));
  }
  // The second byte that must follow a prefix's first byte; -1 where any
  // byte may (binary-check bytes, every byte in mode 4, one-byte prefixes).
  for (int b = 0; b < 256; ++b) {
    t.second[b] = -1;
    if (s.duplicateMode == 4 || (nonBinary && IsBinaryByte(static_cast<unsigned char>(b))))
      continue;
    const int c = s.caseSensitive ? b : FoldByte(static_cast<unsigned char>(b));
    const std::string& p = c == t.first1 ? p1 : p2;
    if ((c == t.first1 || c == t.first2) && p.size() >= 2)
      t.second[b] = static_cast<unsigned char>(p[1]);
  }
  // The vector skip folds by setting bit 0x20, which is exact for letters:
  // it serves when both prefixes start with three lower-case letters.
  auto letter = [](int c) { return c >= 'a' && c <= 'z'; };
  if (p1.size() >= 3 && p2.size() >= 3 && s.duplicateMode != 4) {
    t.secondOf1 = static_cast<unsigned char>(p1[1]);
    t.secondOf2 = static_cast<unsigned char>(p2[1]);
    t.thirdOf1 = static_cast<unsigned char>(p1[2]);
    t.thirdOf2 = static_cast<unsigned char>(p2[2]);
    t.vector = s.caseSensitive || (letter(t.first1) && letter(t.first2) && letter(t.secondOf1) &&
                                   letter(t.secondOf2) && letter(t.thirdOf1) && letter(t.thirdOf2));
  }
  return tp;
}

}  // namespace

void EnsureTables(UrlScanContext& ctx) {
  if (!ctx.tables || ctx.tables->settings != &ctx.settings ||
      ctx.tables->nonBinary != ctx.nonBinaryCheck)
    ctx.tables = BuildTables(ctx.settings, ctx.nonBinaryCheck);
}

namespace {

// The File, File Date and File Size texts of a file's rows.
struct FileTexts {
  std::string_view column;
  std::string_view date;
  std::string_view size;
};

// Adds what a scan found, as a scan adds it: the title of the row added
// last, or the address's row and then a row for an address found inside it
// (the address's row stays the row added last). True when the address's
// row was added.
bool AddFound(UrlScanContext& ctx, const FileTexts& file, bool titleOnly, std::string_view url,
              std::string_view title, std::string_view second) {
  MainList& list = ctx.list;
  if (titleOnly) {
    list.view().SetCellText(list.lastAddedRow, 1, title);
    list.noTitleText = false;
    return false;
  }
  const auto add = [&](std::string_view u, std::string_view t) {
    if (list.AddListRecord(ListRecord{u, t, file.column, file.date, file.size, {}}, 0) < 0)
      return false;
    CountHit(list, ctx.hitCount);
    return true;
  };
  if (!add(url, title)) return false;
  if (!second.empty()) {
    const int row = list.lastAddedRow;
    if (add(second, {})) list.RestoreLastAddedRow(row);
  }
  return true;
}

// The rows recorded by a scan (RecordFileScan, a part scanned ahead), from
// event `from` on.
void AddRecorded(UrlScanContext& ctx, const ScanRecord& rec, std::size_t from) {
  const FileTexts file{rec.fileColumn, rec.dateText, rec.sizeText};
  for (std::size_t i = from; i < rec.events.size(); ++i) {
    if (ctx.list.operationCode.load() == 0) return;
    const ScanRecord::Event& e = rec.events[i];
    AddFound(ctx, file, e.titleOnly, e.url, e.title, e.second);
  }
}

class UrlFileScan {
 public:
  UrlFileScan(UrlScanContext& ctx, ByteReader& rd, bool shortcut, std::string fileColumn,
              std::string shortcutTitle, const struct stat& st)
      : ctx_(ctx),
        s_(ctx.settings),
        rd_(rd),
        shortcut_(shortcut),
        fileColumn_(std::move(fileColumn)),
        shortcutTitle_(std::move(shortcutTitle)),
        st_(st),
        t_(*ctx.tables),
        interesting_(t_.interesting),
        second_(t_.second) {
    first1_ = t_.first1;
    first2_ = t_.first2;
    secondOf1_ = t_.secondOf1;
    secondOf2_ = t_.secondOf2;
    thirdOf1_ = t_.thirdOf1;
    thirdOf2_ = t_.thirdOf2;
    vector_ = t_.vector;
    if (!ctx_.record && !rd_.Streaming() && rd_.Size() > kProgressFrom &&
        !ctx_.list.progressShown) {
      progress_ = true;
      ctx_.list.progressShown = true;
      ctx_.list.ui().ProgressBegin(100);
      step_ = rd_.Size() / 100;
      threshold_ = 0;
    }
  }

  ~UrlFileScan() {
    if (progress_) {
      ctx_.list.ui().ProgressEnd();
      ctx_.list.progressShown = false;
    }
  }

  void Run() {
    if (splitFd_ >= 0) LaunchPart(partBytes_);
    for (;;) {
      if (ctx_.list.operationCode.load(std::memory_order_relaxed) == 0) return;
      if (ctx_.skipFile && ctx_.skipFile->load(std::memory_order_relaxed)) return;
      if (rd_.Tell() >= rd_.Size()) return;
      if (stopAt_ >= 0 && rd_.Tell() >= stopAt_) {
        stoppedAtLimit_ = true;
        return;
      }
      // Past the part scanned ahead without a row to meet it at: the second
      // thread takes the part after this one.
      if (part_ && rd_.Tell() >= part_->to) LaunchPart((rd_.Tell() / partBytes_ + 1) * partBytes_);
      StepProgress();
      if (m_ == 0 && r_ == 0 && esc_ == 0) {
        // Nothing is being matched: skip to the next byte that can start a
        // prefix (or that a binary check must see).
        const std::string_view w = rd_.Window();
        if (w.empty()) return;
        const std::size_t i = SkipCandidates(w);
        rd_.Advance(static_cast<long long>(i));
        if (i == w.size()) continue;  // next block: stop and skip are checked again
      }
      // Work through the rest of this block byte by byte.
      const long long blockEnd = rd_.Tell() + kBlock;
      while (rd_.Tell() < blockEnd) {
        const int raw = rd_.Get();
        if (raw == ByteReader::kEof) return;
        if (!Byte(raw)) return;
        if (m_ == 0 && r_ == 0 && esc_ == 0) break;  // back to skipping
      }
    }
  }

 private:
  void StepProgress() {
    if (!progress_ || step_ <= 0) return;
    while (rd_.Tell() > threshold_) {
      threshold_ += step_;
      ctx_.list.ui().ProgressSet(static_cast<int>(std::min<long long>(100, threshold_ / step_)));
    }
  }

  const std::string& Prefix(int w) const { return w == 2 ? s_.prefix2 : s_.prefix1; }

  // Sixteen (or thirty-two) bytes at a time: skips blocks that hold no start
  // of a prefix's first three bytes (nor a byte the binary check must see).
  // A start that fails within three bytes would only restart the matcher at
  // a later byte, so skipping it changes nothing. The bytes are matched
  // loosely (either prefix at each place); the exact test follows byte by
  // byte.
  std::size_t VectorSkip(const unsigned char* p, std::size_t n) const {
    std::size_t i = 0;
#if defined(__x86_64__)
    if (!vector_) return 0;
    if (!ctx_.nonBinaryCheck && HasAvx2()) {
      i = PairSkipAvx2(p, n, first1_, first2_, secondOf1_, secondOf2_, thirdOf1_, thirdOf2_,
                       s_.caseSensitive ? 0 : 0x20);
      if (i + 34 <= n) return i;  // stopped at a possible start
    }
    const __m128i f1 = _mm_set1_epi8(static_cast<char>(first1_));
    const __m128i f2 = _mm_set1_epi8(static_cast<char>(first2_));
    const __m128i s1 = _mm_set1_epi8(static_cast<char>(secondOf1_));
    const __m128i s2 = _mm_set1_epi8(static_cast<char>(secondOf2_));
    const __m128i fold = _mm_set1_epi8(s_.caseSensitive ? 0 : 0x20);
    const __m128i t1 = _mm_set1_epi8(static_cast<char>(thirdOf1_));
    const __m128i t2 = _mm_set1_epi8(static_cast<char>(thirdOf2_));
    const __m128i low = _mm_set1_epi8(0x1F);
    for (; i + 18 <= n; i += 16) {
      const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      const __m128i a = _mm_or_si128(raw, fold);
      const __m128i b =
          _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1)), fold);
      const __m128i starts = _mm_or_si128(_mm_cmpeq_epi8(a, f1), _mm_cmpeq_epi8(a, f2));
      const __m128i seconds = _mm_or_si128(_mm_cmpeq_epi8(b, s1), _mm_cmpeq_epi8(b, s2));
      const __m128i c =
          _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 2)), fold);
      const __m128i thirds = _mm_or_si128(_mm_cmpeq_epi8(c, t1), _mm_cmpeq_epi8(c, t2));
      int mask = _mm_movemask_epi8(_mm_and_si128(_mm_and_si128(starts, seconds), thirds));
      if (ctx_.nonBinaryCheck) {
        // Control bytes other than the allowed ones.
        __m128i ctl = _mm_cmpeq_epi8(_mm_max_epu8(raw, low), low);
        for (int allowed : {0x00, 0x09, 0x0A, 0x0C, 0x0D, 0x15, 0x1B})
          ctl =
              _mm_andnot_si128(_mm_cmpeq_epi8(raw, _mm_set1_epi8(static_cast<char>(allowed))), ctl);
        mask |= _mm_movemask_epi8(ctl);
      }
      if (mask != 0)
        return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
#endif
    (void)p;
    (void)n;
    return i;
  }

  // The first index of w where the matcher has work: a byte that starts a
  // prefix and is followed by the prefix's second byte (or by the end of
  // the buffer), or a byte the binary check must see. A prefix start whose
  // next byte does not continue it would only be a one-byte match that
  // fails at that next byte, which is looked at in its turn.
  std::size_t SkipCandidates(std::string_view w) const {
    if (ctx_.stepEveryByte) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(w.data());
    const std::size_t n = w.size();
    std::size_t i = VectorSkip(p, n);
    for (;;) {
      while (i < n && !interesting_[p[i]]) ++i;
      if (i + 1 >= n) return i;
      const int expect = second_[p[i]];
      if (expect < 0) return i;
      const int next = s_.caseSensitive ? p[i + 1] : FoldByte(p[i + 1]);
      if (next == expect) return i;
      ++i;
    }
  }

  // One byte through the binary check and the prefix matcher. False: the
  // scan of this file ends.
  bool Byte(int raw) {
    const auto b = static_cast<unsigned char>(raw);
    if (ctx_.nonBinaryCheck && IsBinaryByte(b)) return false;
    const int c = s_.caseSensitive ? b : FoldByte(b);
    const long long pos = rd_.Tell();

    if (m_ >= 1 && r_ == 0 && (c == first1_ || c == first2_)) {
      r_ = pos;
      rw_ = c == first2_ ? 2 : 1;
    }
    if (m_ == 0) {
      esc_ = 0;
      https_ = false;
      if (c == first1_) {
        w_ = 1;
      } else if (c == first2_) {
        w_ = 2;
      }
    }
    if (esc_ != 0) return EscapeByte(c);
    const std::string& p = Prefix(w_);
    if (w_ != 0 && m_ < static_cast<int>(p.size()) && static_cast<unsigned char>(p[m_]) == c) {
      if (m_ == 0) start_ = pos - 1;
      ++m_;
      if (m_ == static_cast<int>(p.size())) return Extract();
      return true;
    }
    if (w_ != 0 && m_ > 0 && m_ < static_cast<int>(p.size()) && p[m_] == '/' && c == '\\' &&
        rd_.Peek(0) == '/') {
      // A script or JSON string writes the slashes of a prefix as "\/".
      rd_.Get();
      ++m_;
      if (m_ == static_cast<int>(p.size())) return Extract();
      return true;
    }
    if (s_.searchForKind == 0) {
      // "https" is found like "http"; and after "http"/"https" or "ftp" the
      // colon may be written %3A or &#58.
      const bool afterHttp = w_ == 1 && m_ == 4;
      const bool afterFtp = w_ == 2 && m_ == 3;
      if (afterHttp && c == 's' && !https_) {
        https_ = true;
        return true;
      }
      if ((afterHttp || afterFtp) && (c == '%' || c == '&')) {
        esc_ = c == '%' ? 1 : 2;
        return true;
      }
    }
    return Mismatch();
  }

  bool EscapeByte(int c) {
    const int kind = esc_;
    esc_ = 0;
    if (kind == 1 && c == '3') {
      const int a = rd_.Peek(0);
      if (a == 'a' || a == 'A') {
        rd_.Get();
        escaped_ = '%';
        m_ = static_cast<int>(Prefix(w_).size());
        return Extract();
      }
    } else if (kind == 2 && c == '#') {
      if (rd_.Peek(0) == '5' && rd_.Peek(1) == '8') {
        rd_.Get();
        rd_.Get();
        escaped_ = '&';
        m_ = static_cast<int>(Prefix(w_).size());
        return Extract();
      }
    }
    return Mismatch();
  }

  bool Mismatch() {
    if (s_.duplicateMode == 4) return false;
    if (r_ != 0) {
      m_ = 1;
      w_ = rw_;
      start_ = r_ - 1;
      https_ = false;
      if (rd_.Tell() > r_) rd_.Seek(r_);
      r_ = 0;
    } else {
      m_ = 0;
      w_ = 0;
      rw_ = 0;
    }
    return true;
  }

  // A complete prefix occurrence: read the URL and add it when it passes.
  bool Extract() {
    const char escaped = escaped_;
    escaped_ = 0;
    const long long start = start_;
    const auto& cls = GetCharClasses();

    bool href = false;
    if (start >= 6 && !shortcut_) {
      char six[6];
      for (int i = 0; i < 6; ++i)
        six[i] = static_cast<char>(rd_.Peek(static_cast<int>(start - 6 + i - rd_.Tell())));
      std::string_view v(six, 6);
      while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
      href = v.size() >= 5 && EqualsFolded(v.substr(0, 5), "href=");
    }
    const int quote = start > 0 ? rd_.Peek(static_cast<int>(start - 1 - rd_.Tell())) : -1;

    rd_.Seek(start);
    url_.clear();
    bool stoppedAtGt = false;
    while (url_.size() < kMaxCellBytes) {
      int b = rd_.Get();
      if (b == ByteReader::kEof) break;
      if (!cls.urlBody[b] || b == '\\') {
        const AddressStep step = AddressCharAt(rd_, b, url_, kMaxCellBytes);
        if (step == AddressStep::kTaken) continue;
        if (step == AddressStep::kEnd) {
          stoppedAtGt = b == '>';
          break;
        }
      }
      if (b == '\'' && quote == '\'') break;
      if (b == ')' && url_.find('(') == std::string::npos) break;
      if ((b == '+' || b == ';') && !url_.empty() && url_.back() == '\'') break;
      url_.push_back(static_cast<char>(b));
    }
    if (escaped == '%') PercentDecode(url_);
    if (escaped == '&') DecodeNumericRefs(url_);

    const int minLen = s_.minimalLength;
    const auto tooShort = [&](std::size_t n) {
      return static_cast<int>(n) < minLen ||
             (s_.duplicateMode != 0 && static_cast<int>(n) < s_.prefixLength + 4);
    };
    if (tooShort(url_.size())) return Mismatch();
    if (href && stoppedAtGt) rd_.Seek(rd_.Tell() - 1);

    if (s_.onlyDomain) {
      std::string domain;
      if (UrlDomain(url_, domain)) {
        if (domain.size() + 1 < url_.size()) href = false;
        url_ = domain;
      } else {
        url_.clear();
      }
    }
    DecodeUrlEntities(url_, 0, s_.searchForKind);
    const std::size_t l1 = url_.size();
    TrimUrlEnd(url_);
    DecodeNumericRefs(url_);
    const std::size_t l2 = url_.size();
    if (l1 > l2 && l1 - l2 > 4) rd_.Seek(rd_.Tell() - static_cast<long long>(l1 - l2 - 1));

    if (tooShort(l2)) return Mismatch();
    if (s_.searchForKind == 0 && s_.duplicateMode != 0 &&
        (EqualsFolded(url_, "http://") || EqualsFolded(url_, "https://") ||
         EqualsFolded(url_, "ftp://"))) {
      return Mismatch();
    }
    bool titleOfPrevious = false;
    if (s_.duplicateMode != 0) {
      if (url_ == last1_) {
        if (last1HadTitle_ || !href) return Mismatch();
        titleOfPrevious = true;
      } else if (url_ == last2_) {
        return Mismatch();
      }
    }
    const SearchRestrictions& rs = ctx_.restrictions;
    if (rs.active && !rs.mustNotWords.empty() && !PassesMustNotContain(rs, url_)) {
      return Mismatch();
    }

    title_.clear();
    if (shortcut_) {
      if (!shortcutTitleUsed_) {
        title_ = shortcutTitle_;
        shortcutTitleUsed_ = true;
      }
    } else if (href) {
      long long note = -1;
      if (ctx_.titleReader) title_ = ctx_.titleReader(rd_, s_, note);
      if (r_ != 0) {
        rd_.Seek(r_ - 1);  // the noted prefix byte itself
        r_ = 0;
      } else if (note >= 0) {
        rd_.Seek(note);
      }
    }
    m_ = 0;
    w_ = 0;

    if (titleOfPrevious && title_.empty()) return Mismatch();
    if (rs.active && !rs.mustNotWords.empty() && !title_.empty() &&
        !PassesMustNotContain(rs, title_)) {
      return Mismatch();
    }
    if (rs.active && !rs.mustWords.empty() && !PassesMustContain(rs, url_, title_)) {
      return Mismatch();
    }
    return Accept(titleOfPrevious);
  }

  // The file's texts of its rows, made at its first row (a stream has no
  // date or size).
  FileTexts Texts() {
    if (!fileTextsMade_ && !rd_.Streaming()) {
      dateText_ = DateText(st_.st_mtime);
      sizeText_ = FormatThousands(static_cast<unsigned long long>(st_.st_size));
      fileTextsMade_ = true;
    }
    return {fileColumn_, dateText_, sizeText_};
  }

  // The part of Accept that depends on the list (whether a row is new, the
  // row added last) waits for the replay; the scan goes on as it would
  // (with "Only 1 hit per file" it would not: such searches never record).
  bool Record(bool titleOfPrevious) {
    ScanRecord& r = *ctx_.record;
    if (r.events.empty()) {
      const FileTexts file = Texts();
      r.fileColumn = file.column;
      r.dateText = file.date;
      r.sizeText = file.size;
    }
    ScanRecord::Event e;
    e.titleOnly = titleOfPrevious;
    e.title = title_;
    if (!titleOfPrevious) {
      e.url = url_;
      e.second = SecondRow();
    }
    r.events.push_back(std::move(e));
    if (r.keepStates) r.events.back().after = Now();
    return ctx_.list.operationCode.load() != 0;
  }

  // An address inside the address just found that gets a row of its own.
  std::string SecondRow() const {
    if (s_.searchForKind != 0 || ctx_.list.ListKind == 14) return {};
    const std::size_t at = SecondUrlStart(url_, s_.caseSensitive);
    if (at == std::string::npos) return {};
    const std::string_view second = std::string_view(url_).substr(at);
    if (PassesMustContain(ctx_.restrictions, second, {}) && second.size() >= 8 &&
        static_cast<int>(second.size()) >= s_.minimalLength)
      return std::string(second);
    return {};
  }

  bool Accept(bool titleOfPrevious) {
    if (s_.duplicateMode != 0) {
      last2_ = last1_;
      last1_ = url_;
      last1HadTitle_ = !title_.empty();
    }
    if (ctx_.record) return Record(titleOfPrevious);
    const bool added = AddFound(ctx_, Texts(), titleOfPrevious, url_, title_,
                                titleOfPrevious ? std::string() : SecondRow());
    if (titleOfPrevious) return FollowPart(true);
    if (added && s_.duplicateMode == 3) return false;  // "Only 1 hit per file"
    return FollowPart(ctx_.list.operationCode.load() != 0);
  }

 public:
  UrlMatchState Now() const {
    UrlMatchState s;
    s.tell = rd_.Tell();
    s.m = m_;
    s.w = w_;
    s.r = r_;
    s.rw = rw_;
    s.esc = esc_;
    s.https = https_;
    s.escaped = escaped_;
    s.start = start_;
    s.last1 = last1_;
    s.last2 = last2_;
    s.last1HadTitle = last1HadTitle_;
    s.shortcutTitleUsed = shortcutTitleUsed_;
    return s;
  }

  void Adopt(const UrlMatchState& s) {
    rd_.Seek(s.tell);
    m_ = s.m;
    w_ = s.w;
    r_ = s.r;
    rw_ = s.rw;
    esc_ = s.esc;
    https_ = s.https;
    escaped_ = s.escaped;
    start_ = s.start;
    last1_ = s.last1;
    last2_ = s.last2;
    last1HadTitle_ = s.last1HadTitle;
    shortcutTitleUsed_ = s.shortcutTitleUsed;
  }

  // This file is scanned on two cores, in parts of partBytes (fd: the
  // file, for the second thread's own reads).
  void EnableSplit(int fd, long long partBytes) {
    splitFd_ = fd;
    partBytes_ = partBytes;
  }

 private:
  // The part of the file a second thread scans ahead, from `from` to at
  // least `to`, recording its rows and the matcher's state after each.
  struct Part {
    long long from = 0;
    long long to = 0;
    long long size = 0;  // the file's size as this scan knew it
    ScanRecord record;
    std::atomic<bool> stop{false};
    bool reachedLimit = false;  // it stopped at `to`, not at the file's end
    std::thread thread;
    bool joined = false;
    std::size_t cursor = 0;
    ~Part() {
      stop.store(true);
      if (thread.joinable()) thread.join();
    }
  };

  void LaunchPart(long long from) {
    part_.reset();
    if (from + partBytes_ / 2 >= rd_.Size()) return;  // too little left to share
    auto part = std::make_unique<Part>();
    part->from = from;
    part->to = from + partBytes_;
    part->size = rd_.Size();
    part->record.keepStates = true;
    Part* p = part.get();
    try {
      p->thread = std::thread([this, p] { ScanPart(*p); });
    } catch (const std::system_error&) {
      return;  // one core it is
    }
    part_ = std::move(part);
  }

  // On the second thread: a scan of the part from a fresh state.
  void ScanPart(Part& p) {
    UrlScanContext c = ContextForAnotherThread(ctx_);
    c.skipFile = &p.stop;
    c.record = &p.record;
    ByteReader rd(splitFd_, p.size);
    rd.Seek(p.from);
    UrlFileScan scan(c, rd, shortcut_, fileColumn_, shortcutTitle_, st_);
    scan.stopAt_ = p.to;
    scan.Run();
    p.reachedLimit = scan.stoppedAtLimit_;
  }

  // After this scan's row at the current byte: once it is in the state the
  // part's scan was in after one of its rows, the part's later rows are
  // this scan's later rows. They are added, and the scan goes on from
  // where the part's last row left it (or ends where the part ended).
  bool FollowPart(bool more) {
    if (!part_ || !more) return more;
    Part& p = *part_;
    const long long at = rd_.Tell();
    if (at <= p.from) return true;
    if (!p.joined) {
      p.thread.join();
      p.joined = true;
    }
    const std::vector<ScanRecord::Event>& ev = p.record.events;
    while (p.cursor < ev.size() && ev[p.cursor].after.tell < at) ++p.cursor;
    const UrlMatchState now = Now();
    for (std::size_t k = p.cursor; k < ev.size() && ev[k].after.tell == at; ++k) {
      if (!(ev[k].after == now)) continue;
      AddRecorded(ctx_, p.record, k + 1);
      const bool goesOn = p.reachedLimit;
      const UrlMatchState last = ev.back().after;
      part_.reset();
      if (!goesOn) return false;  // the part's scan ended the file
      Adopt(last);
      LaunchPart((last.tell / partBytes_ + 2) * partBytes_);
      return ctx_.list.operationCode.load() != 0;
    }
    return true;
  }

  UrlScanContext& ctx_;
  const ScanSettings& s_;
  ByteReader& rd_;
  const bool shortcut_;
  const std::string fileColumn_;
  const std::string shortcutTitle_;
  const struct stat& st_;
  const UrlScanTables& t_;
  const std::array<bool, 256>& interesting_;
  const std::array<int, 256>& second_;
  bool vector_ = false;
  int secondOf1_ = -1;
  int secondOf2_ = -1;
  int thirdOf1_ = -1;
  int thirdOf2_ = -1;
  int first1_ = -1;
  int first2_ = -1;

  // Matcher state.
  int m_ = 0;
  int w_ = 0;
  long long r_ = 0;
  int rw_ = 0;
  int esc_ = 0;  // 1 after "%", 2 after "&"
  bool https_ = false;
  char escaped_ = 0;
  long long start_ = 0;

  // Per-file results.
  std::string url_;
  std::string title_;
  std::string last1_;
  std::string last2_;
  bool last1HadTitle_ = false;
  bool shortcutTitleUsed_ = false;
  bool fileTextsMade_ = false;
  std::string dateText_;
  std::string sizeText_;

  bool progress_ = false;
  long long step_ = 0;
  long long threshold_ = 0;

  // Two cores on one file.
  int splitFd_ = -1;
  long long partBytes_ = kSplitPart;
  std::unique_ptr<Part> part_;
  long long stopAt_ = -1;        // a part's scan stops at this byte
  bool stoppedAtLimit_ = false;  // and did
};

// An Internet shortcut (".url"): its name is the title of its address.
bool IsShortcut(const std::string& path) {
  return path.size() >= 3 && path.compare(path.size() - 3, 3, "url") == 0;
}

// Scans an open regular file (`st` its status); splitPart > 0: on two
// cores, in parts of that size.
void ScanOpenFile(UrlScanContext& ctx, int fd, const struct stat& st, const std::string& path,
                  std::string fileColumn, long long splitPart) {
  const std::size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string shortcutTitle =
      name.size() > 4 ? name.substr(0, name.size() - 4) : std::string();
  ByteReader rd(fd, static_cast<long long>(st.st_size));
  UrlFileScan scan(ctx, rd, IsShortcut(path), std::move(fileColumn), shortcutTitle, st);
  if (splitPart > 0) scan.EnableSplit(fd, splitPart);
  scan.Run();
}

}  // namespace

int OpenFileForScan(MainList& list, const std::string& path, struct stat& st) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return fd;
  if (fd >= 0) close(fd);
  const std::size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  list.SetStatusText(Format("Could not open %s ", name.c_str()), 1, 1);
  return -1;
}

int ScanFileForUrls(UrlScanContext& ctx, const std::string& path) {
  MainList& list = ctx.list;
  if (ctx.skipFile) ctx.skipFile->store(false);
  struct stat st {};
  const int fd = OpenFileForScan(list, path, st);
  if (fd < 0) return 0;
  const bool shortcut = IsShortcut(path);
  std::string fileColumn = ctx.fileColumnText.empty() ? path : ctx.fileColumnText;
  if (list.ListKind == 14) {
    if (!shortcut) {
      close(fd);
      return 0;
    }
    const std::string& folder = ctx.favoritesFolder;
    if (!folder.empty() && path.size() > folder.size() + 1 &&
        path.compare(0, folder.size(), folder) == 0)
      fileColumn = path.substr(folder.size() + 1);
  }
  if (ctx.multipleFiles) list.SetStatusText(path, 0, 0);
  EnsureTables(ctx);
  const long long part = ctx.splitPartBytes > 0 ? ctx.splitPartBytes : kSplitPart;
  const bool split = ctx.splitLargeFiles && !ctx.record && ctx.settings.duplicateMode != 3 &&
                     ctx.settings.duplicateMode != 4 && st.st_size >= 3 * part;
  ScanOpenFile(ctx, fd, st, path, std::move(fileColumn), split ? part : 0);
  close(fd);
  return 1;
}

bool RecordFileScan(UrlScanContext& ctx, const std::string& path, ScanRecord& out) {
  if (ctx.settings.duplicateMode == 3 || ctx.list.ListKind == 14 || !ctx.tables) return false;
  struct stat st {};
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kProgressFrom) {
    close(fd);
    return false;
  }
  ScanRecord* const saved = ctx.record;
  ctx.record = &out;
  ScanOpenFile(ctx, fd, st, path, ctx.fileColumnText.empty() ? path : ctx.fileColumnText, 0);
  ctx.record = saved;
  close(fd);
  return true;
}

void ReplayFileScan(UrlScanContext& ctx, const std::string& path, const ScanRecord& rec) {
  if (ctx.skipFile) ctx.skipFile->store(false);
  if (ctx.multipleFiles) ctx.list.SetStatusText(path, 0, 0);
  AddRecorded(ctx, rec, 0);
}

UrlScanContext ContextForAnotherThread(const UrlScanContext& ctx) {
  UrlScanContext c(ctx.list, ctx.settings, ctx.restrictions);
  c.nonBinaryCheck = ctx.nonBinaryCheck;
  c.favoritesFolder = ctx.favoritesFolder;
  c.fileColumnText = ctx.fileColumnText;
  c.titleReader = ctx.titleReader;
  c.tables = ctx.tables;
  c.stepEveryByte = ctx.stepEveryByte;
  return c;
}

void ScanStreamForUrls(UrlScanContext& ctx, ByteStream& stream) {
  if (ctx.skipFile) ctx.skipFile->store(false);
  struct stat st {};
  EnsureTables(ctx);
  ByteReader rd(stream);
  UrlFileScan scan(ctx, rd, false, std::string(), std::string(), st);
  scan.Run();
}

}  // namespace lt
