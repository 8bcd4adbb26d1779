/*
 * Finds items (addresses, e-mail addresses, IPs, function names, whole lines or hex views) around
 * each occurrence of the needle `prefix1` and adds each accepted one as a row of the main list.
 * The input is a file or a stream read through ByteReader (ReaderSource), or the windows of a page
 * the caller holds (PageSource). ItemScan::Run drives a needle matcher that jumps ahead with
 * FindNeedleStart where allowed and otherwise steps byte by byte. On a full match, Complete calls
 * Candidate, which reads the text left and right of the needle, cleans it with the helpers above,
 * applies the kind's rules, the duplicate test and the restrictions, then calls AddRow.
 * ItemPageState holds the resume position, counted bytes, line count, binary flag and the last two
 * keys, so a page scan can go on across windows; a page source that runs dry before the last
 * window is marked starved and the item is read again from its start.
 */
#include "engine/item_scanner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <ctime>
#include <limits>

#include "engine/byte_search.h"
#include "engine/html_links.h"
#include "engine/url_norm.h"
#include "engine/unicode_classes.h"
#include "engine/url_text.h"
#include "platform/text.h"

namespace lt {

namespace {

// Run checks stop and skip and steps the progress bar each time pos_ reaches nextCheck_, which
// then moves this far ahead; the skip search also stops at that mark so no check is passed over.
constexpr long long kBlock = 64 * 1024;  // stop and skip are seen once per block
// Only a file larger than this shows a progress bar; the page and stream entry points pass a size
// of 0, so they never show one.
constexpr long long kProgressFrom = 809000;
// The window end for a file, a stream and the last window of a page: the matcher never pauses on
// it.
constexpr long long kNoLimit = std::numeric_limits<long long>::max();
// LeftPart also keeps its part within kMaxCellBytes minus the needle's length.
constexpr int kLeftMax = 79;        // bytes read back from the needle
// LineLeft fails when more bytes than this stand between the needle and the previous newline;
// Candidate then falls back to LeftPart.
constexpr int kLineLeftMax = 1007;  // longest line start taken in whole-line mode
constexpr int kRightMax = 1022;     // bytes read on from the needle
// General mode cuts the joined item to this many bytes before CleanItemEnd trims its end.
constexpr std::size_t kItemMax = 1021;
// IpTest reads at most this many bytes after the matched ".", room for three groups of up to three
// digits and their dots.
constexpr int kIpLookahead = 12;

// ---------------------------------------------------------------- classes

struct ItemClasses {
  // Index 0 holds printable ASCII plus a set of high bytes; index 1 (chosen when urlLike is set)
  // is the same minus space and double quote, so URL-like items stop at them.
  std::array<bool, 256> item[2]{};  // [urlLike]
  std::array<bool, 256> email{};
  std::array<bool, 256> alnum{};
  std::array<bool, 256> word{};
  std::array<bool, 256> sentenceEnd{};
  std::array<bool, 256> ascii{};
  // Index 0..4 of the pair a bracket byte belongs to, in the order of kOpeners and kClosers; -1
  // for any other byte.
  std::array<signed char, 256> open{};  // bracket pair of an opening bracket, or -1
  std::array<signed char, 256> close{};

  // Built once by Classes() through a function-local static and only read afterwards.
  ItemClasses() {
    auto range = [](std::array<bool, 256>& t, int from, int to) {
      for (int b = from; b <= to; ++b) t[b] = true;
    };
    std::array<bool, 256>& it = item[0];
    range(it, 0x20, 0x7E);
    range(it, 0xA1, 0xA3);
    it[0xA5] = it[0xA6] = it[0xAB] = it[0xB0] = true;
    range(it, 0xBB, 0xBD);
    range(it, 0xBF, 0xD7);
    range(it, 0xD9, 0xF7);
    range(it, 0xF9, 0xFE);
    item[1] = it;
    item[1][' '] = item[1]['"'] = false;

    email['"'] = true;
    range(email, '$', '\'');
    range(email, '+', '.');
    range(email, '0', '9');
    range(email, '@', 'Z');
    email['_'] = true;
    range(email, 'a', 'z');

    range(alnum, '0', '9');
    range(alnum, 'A', 'Z');
    range(alnum, 'a', 'z');
    // '&' counts as alphanumeric here, so an entity does not add to the run of five
    // non-alphanumeric bytes in LeftPart and RightPart; RightPart's first-byte test excludes '&'
    // separately.
    alnum['&'] = true;

    word.fill(true);
    // The bytes marked false here may not begin an item: CleanLeftStart drops them from the front
    // and kind 6 rejects an item that starts with one. Opening brackets, '"' and '_' stay true.
    for (unsigned char c : std::string_view(" !#$%&')*+,-./:;=>?@\\]^`|}~", 28)) word[c] = false;
    word[0x00] = word[0xA0] = word[0xA7] = false;

    // A left part stops at one of these bytes when a space follows it; RightPart stops at a space
    // after one once the left part is longer than 64 bytes.
    for (unsigned char c : std::string_view("!,.:;?")) sentenceEnd[c] = true;
    range(ascii, 0x01, 0x7F);

    // Bytes that are not brackets keep -1, which OpenPair and ClosePair pass on as "no pair".
    open.fill(-1);
    close.fill(-1);
    const unsigned char pairs[5][2] = {
        {'<', '>'}, {'[', ']'}, {'(', ')'}, {'{', '}'}, {0xAB, 0xBB}};
    for (int i = 0; i < 5; ++i) {
      open[pairs[i][0]] = static_cast<signed char>(i);
      close[pairs[i][1]] = static_cast<signed char>(i);
    }
  }
};

const ItemClasses& Classes() {
  static const ItemClasses c;
  return c;
}

// Same order as `pairs`, so a pair index from open or close gives back both bytes of that pair.
constexpr unsigned char kOpeners[5] = {'<', '[', '(', '{', 0xAB};
constexpr unsigned char kClosers[5] = {'>', ']', ')', '}', 0xBB};

// In e-mail mode only "<" ">" pair up.
int OpenPair(unsigned char b, bool email) {
  const int p = Classes().open[b];
  return email && p != 0 ? -1 : p;
}
int ClosePair(unsigned char b, bool email) {
  const int p = Classes().close[b];
  return email && p != 0 ? -1 : p;
}

// How often one byte value may occur in a text of k characters.
// Runs of one repeated byte in a left or right part: five in a row end the
// part, and a third run of three or more (the current one counted) drops
// the whole part.
struct RepeatRuns {
  // Step takes the bytes one at a time. longRuns counts long runs that follow one another
  // directly, because a run shorter than three resets it to 0. Example "aaabbbccc": at the third
  // 'c', longRuns is 2 and the current run adds 1, giving kDropAll; "aaaaa" gives kEnd at the
  // fifth 'a'.
  enum Result { kGoOn, kEnd, kDropAll };
  Result Step(int x) {
    if (x == byte) {
      ++length;
    } else {
      longRuns = length >= 3 ? longRuns + 1 : 0;
      byte = x;
      length = 1;
    }
    if (length >= 5) return kEnd;
    if (longRuns + (length >= 3 ? 1 : 0) >= 3) return kDropAll;
    return kGoOn;
  }
  int byte = -1;
  int length = 0;
  int longRuns = 0;
};

// Called with the part's length plus one. Example: LeftPart at 11 bytes uses FrequencyLimit(12) =
// 5, so a byte already held five times ends the part. RightPart at 43 bytes uses
// FrequencyLimit(44) = 14.
int FrequencyLimit(int k) {
  return k < 26 ? k / 3 + 1 : k / 3;
}

bool IsDigit(int b) {
  return b >= '0' && b <= '9';
}
bool IsLetter(int b) {
  return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
}
bool IsLineSpace(int b) {
  return b == ' ' || b == '\r' || b == '\n' || b == '\t';
}

// Removes leading spaces, CRs, LFs and tabs.
void TrimFront(std::string& s) {
  std::size_t i = 0;
  while (i < s.size() && IsLineSpace(static_cast<unsigned char>(s[i]))) ++i;
  s.erase(0, i);
}
void TrimBoth(std::string& s) {
  TrimFront(s);
  while (!s.empty() && IsLineSpace(static_cast<unsigned char>(s.back()))) s.pop_back();
}

std::size_t Count(std::string_view s, char c) {
  return static_cast<std::size_t>(std::count(s.begin(), s.end(), c));
}

bool EndsWithFolded(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && EqualsFolded(s.substr(s.size() - tail.size()), tail);
}

// Numeric references and the named entities of the HTML reader.
void DecodeItemEntities(std::string& s) {
  if (s.find('&') != std::string::npos) DecodeEntities(s);
}

// Cuts s at its first byte outside the e-mail class.
void CutAtNonEmail(std::string& s) {
  const auto& cls = Classes();
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (!cls.email[static_cast<unsigned char>(s[i])]) {
      s.resize(i);
      return;
    }
  }
}

// Balances the brackets at the start of a left part, then its double quotes,
// then drops leading bytes that cannot begin an item.
void CleanLeftStart(std::string& s, bool email) {
  const auto& cls = Classes();
  TrimFront(s);
  for (bool changed = true; changed;) {
    changed = false;
    int opened[5] = {};
    for (std::size_t i = 0; i < s.size() && !changed; ++i) {
      const auto b = static_cast<unsigned char>(s[i]);
      const int cp = ClosePair(b, email);
      if (cp >= 0) {
        if (opened[cp] == 0) {
          s.erase(0, i + 1);
          changed = true;
        } else {
          --opened[cp];
        }
        continue;
      }
      const int op = OpenPair(b, email);
      if (op < 0) continue;
      const std::string_view rest = std::string_view(s).substr(i);
      const std::size_t o = Count(rest, static_cast<char>(kOpeners[op]));
      const std::size_t c = Count(rest, static_cast<char>(kClosers[op]));
      if (o > c) {
        s.erase(0, i + 1);
        changed = true;
      } else if (c > o) {
        s.erase(0, s.rfind(static_cast<char>(kClosers[op])) + 1);
        changed = true;
      } else {
        ++opened[op];
      }
    }
    if (changed) TrimFront(s);
  }
  // With an odd quote count everything through the first quote goes. Outside e-mail mode this
  // happens once; in e-mail mode it repeats until no quote is left or exactly two are left with
  // one of them leading, as in a quoted local part.
  std::size_t quotes = Count(s, '"');
  if (quotes % 2 == 1) {
    do {
      s.erase(0, s.find('"') + 1);
      TrimFront(s);
      quotes = Count(s, '"');
    } while (email && quotes != 0 && !(quotes == 2 && s[0] == '"'));
  }
  // In e-mail mode a leading '.' also goes, and so does every leading byte while any ';' remains,
  // which means everything through the last ';'. A removable byte is kept when its partner ('>'
  // for '<', '@' for '_' and so on) appears later in the text.
  while (!s.empty()) {
    const auto b = static_cast<unsigned char>(s[0]);
    const bool remove = !cls.word[b] || (email && (b == '.' || s.find(';') != std::string::npos));
    if (!remove) break;
    int partner = -1;
    switch (b) {
      case '<':
        partner = '>';
        break;
      case '(':
        partner = ')';
        break;
      case '[':
        partner = ']';
        break;
      case '{':
        partner = '}';
        break;
      case '_':
        partner = '@';
        break;
      case 0xAB:
        partner = 0xBB;
        break;
      case 0xBB:
        partner = 0xAB;
        break;
      default:
        break;
    }
    if (partner >= 0 && s.find(static_cast<char>(partner), 1) != std::string::npos) break;
    s.erase(0, 1);
  }
}

// Entities, tags and unpaired quotes at the end of a right part, then the
// trailing bytes that cannot end an item.
void CleanRight(std::string& s, bool email) {
  const auto& cls = GetCharClasses();
  const auto& ic = Classes();
  const std::size_t lt = s.find("&lt;");
  if (lt != std::string::npos) s.resize(lt);
  DecodeItemEntities(s);
  if (s.size() > 3) {
    for (std::size_t i = 0; i + 2 < s.size(); ++i) {
      // A "</" or a "<x>" pattern is taken as markup, and the part is cut at it.
      if (s[i] == '<' && (s[i + 1] == '/' || s[i + 2] == '>')) {
        s.resize(i);
        break;
      }
    }
  }
  if (email) {
    // In e-mail mode an odd count of either quote kind cuts at the first quote of any kind;
    // otherwise each odd kind cuts at its last quote.
    if (Count(s, '"') % 2 == 1 || Count(s, '\'') % 2 == 1) s.resize(s.find_first_of("\"'"));
  } else {
    if (Count(s, '"') % 2 == 1) s.resize(s.rfind('"'));
    if (Count(s, '\'') % 2 == 1) s.resize(s.rfind('\''));
  }
  while (!s.empty()) {
    const auto b = static_cast<unsigned char>(s.back());
    if (b >= 0x80 && EndsWithAddressCodePoint(s)) break;  // "bücher.рф"
    bool remove = !cls.urlEnd[b];
    // A closing bracket stays only with its opening one.
    const int cp = ic.close[b];
    if (cp >= 0) {
      const std::size_t at = s.find(static_cast<char>(kOpeners[cp]));
      remove = at == std::string::npos || (cp == 4 && at + 1 == s.size());
    }
    // In e-mail mode trailing bytes also go while the part is a single byte, ends in '.' or '-' or
    // a byte outside the e-mail class, or contains ';' or '&' anywhere.
    if (email && (s.size() == 1 || b == '.' || b == '-' || !ic.email[b] ||
                  s.find_first_of(";&") != std::string::npos))
      remove = true;
    if (!remove) break;
    s.pop_back();
  }
}

// The end of an assembled item.
void CleanItemEnd(std::string& s) {
  const auto& cls = GetCharClasses();
  while (!s.empty()) {
    const auto b = static_cast<unsigned char>(s.back());
    // A whole UTF-8 letter at the end stays (its last byte may be 0xA0).
    if (b >= 0x80 && EndsWithAddressCodePoint(s)) break;
    // A '}' goes only when no '{' is left in the item.
    if (b == ' ' || b == ':' || b == ';' || !cls.urlEnd[b] ||
        (b == '}' && s.find('{') == std::string::npos)) {
      s.pop_back();
    } else {
      break;
    }
  }
  if (s.size() >= 2 && s.back() == '>' && s.front() == '<') {
    s.pop_back();
    s.erase(0, 1);
  }
}

// ---------------------------------------------------------------- sources

// A file or a stream through the block reader.
class ReaderSource {
 public:
  explicit ReaderSource(ByteReader& rd) : rd_(rd) {}
  int At(long long p) {
    if (p < 0) return -1;
    rd_.Seek(p);
    return rd_.Peek(0);
  }
  std::string_view Span(long long p) {
    rd_.Seek(p);
    return rd_.Window();
  }
  bool starved = false;  // a file or stream is never waited for

 private:
  ByteReader& rd_;
};

// The bytes of a page the caller holds. Reading past them before the last
// window marks the source as starved: the item is read again next time.
class PageSource {
 public:
  explicit PageSource(const ItemPageWindow& w)
      : bytes_(w.bytes), base_(w.base), last_(w.lastWindow) {}
  int At(long long p) {
    if (p < base_) return -1;
    const long long i = p - base_;
    if (i >= static_cast<long long>(bytes_.size())) {
      if (!last_) starved = true;
      return -1;
    }
    return static_cast<unsigned char>(bytes_[static_cast<std::size_t>(i)]);
  }
  std::string_view Span(long long p) {
    if (p < base_) return {};
    const long long i = p - base_;
    if (i >= static_cast<long long>(bytes_.size())) {
      if (!last_) starved = true;
      return {};
    }
    return bytes_.substr(static_cast<std::size_t>(i));
  }
  bool starved = false;

 private:
  std::string_view bytes_;
  long long base_;
  bool last_;
};

// ---------------------------------------------------------------- scanner

struct FileColumns {
  std::string file;  // the File column; empty for a stream or a page
  bool writeFile = false;
  bool makeDateSize = false;
  std::time_t modified = 0;
  unsigned long long size = 0;
};

// Src is ReaderSource or PageSource; both give At (one byte or -1), Span (held bytes from a
// position) and the starved flag.
template <class Src>
class ItemScan {
 public:
  ItemScan(ItemScanContext& ctx, Src& src, ItemPageState& st, bool page, long long windowEnd,
           FileColumns columns, long long progressSize)
      : ctx_(ctx),
        s_(ctx.settings),
        src_(src),
        st_(st),
        cls_(Classes()),
        urlCls_(GetCharClasses()),
        page_(page),
        windowEnd_(windowEnd),
        cols_(std::move(columns)),
        kind_(s_.searchForKind),
        needle_(s_.prefix1),
        len_(static_cast<int>(s_.prefix1.size())),
        hex_(s_.searchForKind == 4 && ctx.hex),
        fold_(s_.foldMode && !hex_),
        email_(s_.emailMode),
        item_(cls_.item[s_.urlLike ? 1 : 0]) {
    // Resumes where the previous call on this state stopped: a later window of a page, or 0 for a
    // fresh state.
    pos_ = st_.next;
    // The needle's first and last bytes as the skip test compares them.
    probe_ = NeedleProbe::Of(needle_.data(), needle_.size(), fold_);
    // Where the matcher would restart after a full match that fails: the
    // needle's first byte again inside it.
    for (int j = 1; j < len_ && restartAt_ == 0; ++j)
      if (needle_[static_cast<std::size_t>(j)] == needle_[0]) restartAt_ = j;
    // In duplicate mode 4 each byte must pass through Byte, because Mismatch ends the scan there,
    // so skipping ahead is off.
    canSkip_ = s_.duplicateMode != 4 && !ctx.stepEveryByte;
    // list.progressShown lets only one scan show the bar at a time; step_ is one percent of the
    // size.
    if (progressSize > kProgressFrom && s_.duplicateMode != 4 && !ctx_.list.progressShown) {
      progress_ = true;
      ctx_.list.progressShown = true;
      ctx_.list.ui().ProgressBegin(100);
      step_ = progressSize / 100;
    }
  }

  // Ends the bar this scan began and frees it for the next scan.
  ~ItemScan() {
    if (progress_) {
      ctx_.list.ui().ProgressEnd();
      ctx_.list.progressShown = false;
    }
  }

  // Each turn does four things: it checks stop and skip once per block; it pauses at the window
  // end, but only between matches, because a partial match reads past that end; it jumps to the
  // next possible needle start where allowed; and otherwise it feeds one byte to Byte.
  void Run() {
    if (len_ < 1) return;
    for (;;) {
      if (st_.ended) return;
      if (pos_ >= nextCheck_) {
        if (Stopped()) return;
        StepProgress();
        nextCheck_ = pos_ + kBlock;
      }
      if (m_ == 0 && pos_ >= windowEnd_) {
        st_.next = pos_;
        return;
      }
      if (m_ == 0 && canSkip_) {
        const std::string_view w = src_.Span(pos_);
        if (w.empty()) return Finish();
        const long long limit =
            std::min({static_cast<long long>(w.size()), nextCheck_ - pos_, windowEnd_ - pos_});
        const long long i = static_cast<long long>(
            FindNeedleStart(w.data(), static_cast<std::size_t>(limit), w.size(), probe_));
        // Lines and binary bytes are counted up to the candidate start; a binary byte under
        // nonBinaryCheck ends the input here.
        if (!Account(pos_ + i)) return End();
        pos_ += i;
        if (i == limit) continue;
        // Where the bytes are held the whole needle is compared at once: a
        // start that fails goes on to the next one, a match goes on as the
        // byte-wise matcher would after its last byte.
        const std::string_view h = src_.Span(pos_);
        if (h.size() >= static_cast<std::size_t>(len_)) {
          if (!NeedleAt(h.data())) {
            ++pos_;  // counted by the next skip's Account
            continue;
          }
          if (!Account(pos_ + len_)) return End();
          start_ = pos_;
          pos_ += len_;
          m_ = len_;
          // Sets r_ to the value the byte-wise matcher would have noted: the position just behind
          // the needle's first byte found again inside the match.
          r_ = restartAt_ > 0 ? start_ + restartAt_ + 1 : 0;
          if (!Complete()) return;
          continue;
        }
      }
      const int x = src_.At(pos_);
      if (x < 0) return Finish();
      // Only bytes not counted yet are accounted for; after a restart moves pos_ back, the bytes
      // read again are not counted twice.
      if (pos_ == st_.counted && !AccountByte(x)) return End();
      ++pos_;
      if (!Byte(x)) return;
    }
  }

 private:
  enum class Outcome { kFail, kAccepted, kEnd };

  // Stops when the list's operation code is 0 or the caller has asked to skip this file.
  bool Stopped() const {
    if (ctx_.list.operationCode.load(std::memory_order_relaxed) == 0) return true;
    return ctx_.skipFile && ctx_.skipFile->load(std::memory_order_relaxed);
  }

  // Example: for a size of 1,000,000, step_ is 10,000; once pos_ passes 25,000 the threshold
  // reaches 30,000 after setting the bar to 1, 2 and 3.
  void StepProgress() {
    if (!progress_ || step_ <= 0) return;
    while (pos_ > threshold_) {
      threshold_ += step_;
      ctx_.list.ui().ProgressSet(static_cast<int>(std::min<long long>(100, threshold_ / step_)));
    }
  }

  // No more bytes: a page waits for its next window, anything else is done.
  void Finish() {
    if (src_.starved) {
      st_.next = m_ > 0 ? start_ : pos_;
      m_ = 0;
      r_ = 0;
      return;
    }
    st_.next = pos_;
    st_.ended = true;
  }
  void End() {
    st_.next = pos_;
    st_.ended = true;
  }

  // Counts lines and notes binary bytes up to `to` (each byte once).
  bool Account(long long to) {
    while (st_.counted < to) {
      const std::string_view w = src_.Span(st_.counted);
      if (w.empty()) break;
      const auto n =
          static_cast<std::size_t>(std::min(static_cast<long long>(w.size()), to - st_.counted));
      const std::string_view part = w.substr(0, n);
      if (st_.binary) {
        st_.lines += static_cast<int>(Count(part, '\n'));
      } else {
        long long lines = 0;
        const std::size_t at = CountLinesUntilBinary(part.data(), n, &lines);
        if (at < n) {
          // The lines of the whole part count, as a byte-wise walk counts them.
          lines += static_cast<long long>(Count(part.substr(at), '\n'));
          st_.binary = true;
        }
        st_.lines += static_cast<int>(lines);
        if (at < n && ctx_.nonBinaryCheck) {
          st_.counted += static_cast<long long>(at);
          return false;
        }
      }
      st_.counted += static_cast<long long>(n);
    }
    return true;
  }
  bool AccountByte(int x) {
    if (x == '\n') ++st_.lines;
    if (!st_.binary && IsBinaryControl(static_cast<unsigned char>(x))) {
      st_.binary = true;
      if (ctx_.nonBinaryCheck) return false;
    }
    ++st_.counted;
    return true;
  }
  // The line number of position p (p at most the counted position).
  int LineOf(long long p) {
    int line = st_.lines;
    for (long long q = p; q < st_.counted; ++q)
      if (src_.At(q) == '\n') --line;
    return line;
  }

  // Whether the needle stands at p (its len_ bytes held there).
  bool NeedleAt(const char* p) const {
    for (int k = 0; k < len_; ++k) {
      const auto b = static_cast<unsigned char>(p[k]);
      if ((fold_ ? FoldByte(b) : b) != static_cast<unsigned char>(needle_[static_cast<std::size_t>(k)]))
        return false;
    }
    return true;
  }

  // One byte through the needle matcher. False: this call ends.
  bool Byte(int x) {
    const int c = fold_ ? FoldByte(static_cast<unsigned char>(x)) : x;
    const auto first = static_cast<unsigned char>(needle_[0]);
    if (m_ >= 1 && r_ == 0 && c == first) r_ = pos_;
    if (c == static_cast<unsigned char>(needle_[static_cast<std::size_t>(m_)])) {
      if (m_ == 0) start_ = pos_ - 1;
      if (++m_ == len_) return Complete();
      return true;
    }
    return Mismatch();
  }

  // In duplicate mode 4 a mismatch ends the input's scan. Otherwise the match restarts at the
  // noted first byte, moving pos_ back so the bytes after it are read again, or starts over.
  bool Mismatch() {
    if (s_.duplicateMode == 4) {
      End();
      return false;
    }
    if (r_ != 0) {
      m_ = 1;
      start_ = r_ - 1;
      if (pos_ > r_) pos_ = r_;
      r_ = 0;
    } else {
      m_ = 0;
    }
    return true;
  }

  // cont_ starts behind the needle, and Candidate moves it behind the item's right part. An
  // accepted match that held a second needle start restarts there and ignores cont_; otherwise
  // reading jumps to cont_, and the skipped bytes are accounted for first.
  bool Complete() {
    cont_ = start_ + len_;
    const Outcome o = Candidate();
    if (src_.starved) {  // the item reaches past the bytes held: next window
      st_.next = start_;
      m_ = 0;
      r_ = 0;
      return false;
    }
    if (o == Outcome::kFail) return Mismatch();
    if (o == Outcome::kEnd) {
      End();
      return false;
    }
    if (r_ != 0) {
      m_ = 1;
      start_ = r_ - 1;
      pos_ = r_;
      r_ = 0;
      return true;
    }
    m_ = 0;
    if (cont_ > pos_) {
      if (!Account(cont_)) {
        End();
        return false;
      }
      pos_ = cont_;
    }
    return true;
  }

  // ---- the parts of an item

  // The first byte of the well-formed UTF-8 letter, mark, number or symbol
  // that ends at q, or -1.
  long long WideCharEndingAt(long long q) {
    char seq[4];
    std::size_t n = 0;
    long long lead = q;
    for (; n < 4 && lead >= 0; ++n, --lead) {
      const int x = src_.At(lead);
      if (x < 0x80) return -1;
      seq[3 - n] = static_cast<char>(x);
      if ((x & 0xC0) != 0x80) break;  // the lead byte
    }
    if (n == 4 || lead < 0) return -1;
    const std::string_view v(seq + 3 - n, n + 1);
    char32_t cp = 0;
    if (AddressCodePointAt(v, 0, cp) != v.size() || !ContinuesAddress(cp)) return -1;
    return lead;
  }

  // The length of the well-formed UTF-8 letter, mark, number or symbol that
  // starts at p, or 0.
  int WideCharAt(long long p) {
    char seq[4];
    std::size_t n = 0;
    for (; n < 4; ++n) {
      const int x = src_.At(p + static_cast<long long>(n));
      if (x < 0 || (n > 0 && (x & 0xC0) != 0x80)) break;
      seq[n] = static_cast<char>(x);
    }
    char32_t cp = 0;
    const std::size_t len = AddressCodePointAt(std::string_view(seq, n), 0, cp);
    return len != 0 && ContinuesAddress(cp) ? static_cast<int>(len) : 0;
  }

  // Kind 7: the IP around the "." at d. Fills ip_ and ipStart_.
  bool IpTest(long long d) {
    if (d <= 0 || !IsDigit(src_.At(d - 1))) return false;
    ip_.clear();
    int groups[3] = {};
    int done = 0;  // groups closed after the matched "."
    int cur = 0;
    int curLen = 0;
    for (int i = 0; i < kIpLookahead; ++i) {
      const int x = src_.At(d + 1 + i);
      if (IsDigit(x)) {
        if (curLen == 3) return false;
        cur = cur * 10 + (x - '0');
        ++curLen;
        ip_.push_back(static_cast<char>(x));
      } else if (x == '.') {
        if (curLen == 0) return false;
        groups[done++] = cur;
        cur = curLen = 0;
        if (done == 3) {
          if (IsDigit(src_.At(d + 2 + i))) return false;
          break;
        }
        ip_.push_back('.');
      } else {
        break;
      }
    }
    if (done == 2 && curLen > 0) groups[done++] = cur;
    if (done != 3) return false;
    for (int g : groups)
      if (g > 255) return false;
    int k = 0;
    int g1 = 0;
    while (k < 3 && IsDigit(src_.At(d - 1 - k))) ++k;
    // The first group may not start with '0' and must lie between 11 and 255, and the sum of all
    // four groups must exceed s_.ipSum.
    if (src_.At(d - k) == '0') return false;
    for (int i = 0; i < k; ++i) g1 = g1 * 10 + (src_.At(d - k + i) - '0');
    if (g1 > 255 || g1 < 11) return false;
    if (g1 + groups[0] + groups[1] + groups[2] <= s_.ipSum) return false;
    const int before = src_.At(d - 1 - k);
    if (IsDigit(before) || IsLetter(before) || before == '.') return false;
    // With a proxy callback set, the IP must follow a '>'.
    if (ctx_.proxyHit && before != '>') return false;
    std::string head;
    for (int i = 0; i < k; ++i) head.push_back(static_cast<char>(src_.At(d - k + i)));
    ip_ = head + "." + ip_;
    ipStart_ = d - k;
    return true;
  }

  // The text before the needle, read backwards. False: the candidate fails.
  bool LeftPart(long long start) {
    left_.clear();
    const int maxN = std::min(kLeftMax, static_cast<int>(kMaxCellBytes) - len_);
    std::array<unsigned short, 256> counts{};
    int run = 0;
    RepeatRuns repeats;
    int closes[5] = {};
    bool dropAll = false;
    const int single = s_.singleChar;
    for (long long q = start - 1; static_cast<int>(left_.size()) < maxN && q >= 0; --q) {
      const int x = src_.At(q);
      if (x < 0) break;
      const int n = static_cast<int>(left_.size());
      if (email_ && x >= 0x80) {
        // A letter of a local part such as "jürgen": its bytes, read backwards.
        const long long lead = WideCharEndingAt(q);
        if (lead < 0 || n + static_cast<int>(q - lead + 1) > maxN) break;
        for (long long k = q; k >= lead; --k) left_.push_back(static_cast<char>(src_.At(k)));
        q = lead;
        run = 0;
        continue;
      }
      if (!item_[x] || x == single || (single >= 0 && !urlCls_.urlBody[x]) ||
          (s_.wholeLineMode && (x == '\r' || x == '\n')) || x == '>')
        break;
      // Example: before the needle stands "a=zzhttp". Reading back reaches '=' with "zzhttp"
      // gathered; "http" is found at 2, so only the 4 bytes from "http" on are kept.
      if ((x == ' ' || x == '=') && n >= 3) {
        const std::string reading(left_.rbegin(), left_.rend());
        int at = n >= 4 ? FindNoCase(reading, "http") : -1;
        if (at < 0) at = FindNoCase(reading, "ftp");
        if (at >= 0) {
          left_.resize(static_cast<std::size_t>(n - at));
          break;
        }
      }
      const int after = src_.At(q + 1);
      if (cls_.sentenceEnd[x] && after == ' ') break;
      if (email_) {
        if (!cls_.email[x]) break;
        if (x == '.' && (n == 0 || after == '.')) break;
        // left_[0] is the byte next to the needle; if it is a quote, this quote opens a quoted
        // local part and is kept.
        if (x == '"' && n >= 1) {
          if (left_[0] == '"') left_.push_back('"');  // a quoted local part
          break;
        }
      }
      if (!cls_.alnum[x]) {
        if (++run >= 5) break;
      } else {
        run = 0;
      }
      if (single >= 0) {
        const RepeatRuns::Result r = repeats.Step(x);
        if (r == RepeatRuns::kEnd) break;
        if (r == RepeatRuns::kDropAll) {
          dropAll = true;
          break;
        }
      }
      if (n > 10 && counts[x] + 1 > FrequencyLimit(n + 1)) break;
      const int cp = ClosePair(static_cast<unsigned char>(x), email_);
      const int op = OpenPair(static_cast<unsigned char>(x), email_);
      if (cp >= 0) ++closes[cp];
      if (op >= 0) {
        if (closes[op] == 0) break;
        --closes[op];
      }
      left_.push_back(static_cast<char>(x));
      ++counts[x];
    }
    if (dropAll) left_.clear();
    // Kind 6 needs a left part of 2 to 64 bytes; a part cleared by a repeat rule therefore fails.
    if (kind_ == 6 && (left_.size() < 2 || left_.size() > 64)) return false;
    std::reverse(left_.begin(), left_.end());
    if (kind_ == 6 && left_.find('%') != std::string::npos) {
      PercentDecode(left_);
      CutAtNonEmail(left_);
    }
    // A single non-ASCII byte cannot be a left part of its own outside e-mail mode.
    if (left_.size() == 1 && !email_ && !cls_.ascii[static_cast<unsigned char>(left_[0])])
      left_.clear();
    DecodeItemEntities(left_);
    CleanLeftStart(left_, email_);
    return true;
  }

  // Whole-line mode: the line's text before the needle; false when the line
  // start lies too far back.
  bool LineLeft(long long start) {
    long long q = start - 1;
    int n = 0;
    for (; n <= kLineLeftMax; ++n, --q) {
      const int x = src_.At(q);
      if (x < 0 || x == '\n') break;
    }
    if (n > kLineLeftMax) return false;
    left_.clear();
    for (long long p = start - n; p < start; ++p) left_.push_back(static_cast<char>(src_.At(p)));
    return true;
  }

  // The room left after the needle and the left part, at most kRightMax and never negative.
  int RightBudget() const {
    return std::max(0, std::min(kRightMax, static_cast<int>(kMaxCellBytes) - len_ -
                                               static_cast<int>(left_.size())));
  }

  // cont_ lands on the line end, so the scan goes on from there.
  void LineRight(long long from) {
    right_.clear();
    const int maxR = RightBudget();
    long long p = from;
    while (static_cast<int>(right_.size()) < maxR) {
      const int x = src_.At(p);
      if (x < 0 || x == '\r' || x == '\n' || x == 0) break;
      right_.push_back(static_cast<char>(x));
      ++p;
    }
    cont_ = p;
  }

  // Kind 5: the name and parameter list up to the first ")".
  bool FunctionRight(long long from) {
    right_.clear();
    const int maxR = RightBudget();
    bool open = false;
    // The bytes are read from the source's span while it lasts.
    std::string_view held;
    long long heldFrom = from;
    for (long long p = from;; ++p) {
      if (static_cast<int>(right_.size()) >= maxR) return false;
      if (p - heldFrom >= static_cast<long long>(held.size())) {
        held = src_.Span(p);
        heldFrom = p;
      }
      // Past the held bytes it falls back to At, which on a page can mark the source starved.
      int x = held.empty() ? src_.At(p)
                           : static_cast<unsigned char>(held[static_cast<std::size_t>(p - heldFrom)]);
      if (x < 0) return false;
      if (x == '\r' || x == '\n' || x == '\t') {
        if (!right_.empty() && right_.back() == ' ') continue;
        x = ' ';
      }
      if (x == '.' || x == '<' || !item_[x]) return false;
      if (!open) {
        if (x == '(') {
          if (right_.empty()) return false;
          open = true;
        } else if (x == ')') {
          return false;
        } else if (x != ' ' && !right_.empty() && right_.back() == ' ') {
          return false;  // a second word before the parameter list
        }
        if (right_.size() >= 64 && !open) return false;
      }
      right_.push_back(static_cast<char>(x));
      if (x == ')') {
        cont_ = p + 1;
        return Count(right_, '(') == 1;
      }
    }
  }

  // The text after the needle by the general rules. False: the candidate
  // fails (kind 6).
  bool RightPart(long long from) {
    right_.clear();
    const int maxR = RightBudget();
    std::array<unsigned short, 256> counts{};
    int run = 0;
    RepeatRuns repeats;
    int depth = 0;
    int opened[5] = {};
    bool dropAll = false;
    const int single = s_.singleChar;
    long long p = from;
    for (; static_cast<int>(right_.size()) < maxR; ++p) {
      int x = src_.At(p);
      if (x < 0) break;
      const int n = static_cast<int>(right_.size());
      const int prev = n > 0 ? static_cast<unsigned char>(right_.back()) : -1;
      if (depth > 0 && n < 64 && (x == '\r' || x == '\n' || x == '\t')) {
        if (prev == ' ') continue;
        x = ' ';
      }
      if (email_ && x >= 0x80) {
        // A letter of an internationalised domain name.
        const int len = WideCharAt(p);
        if (len == 0 || n + len > maxR) break;
        for (int k = 0; k < len; ++k) right_.push_back(static_cast<char>(src_.At(p + k)));
        p += len - 1;
        run = 0;
        continue;
      }
      if (!item_[x]) break;
      if (x == ' ' && prev >= 0 && cls_.sentenceEnd[prev] && left_.size() > 64) break;
      if (x == single) break;
      if (single >= 0 && !s_.prefixMode && !urlCls_.urlBody[x]) break;
      if (x == '<') break;
      if (email_) {
        if (!cls_.email[x] || x == '"') break;
        if (n == 0 && (!cls_.alnum[x] || x == '&')) break;
        if (prev >= 0) {
          const char pair[2] = {static_cast<char>(prev), static_cast<char>(x)};
          const std::string_view pv(pair, 2);
          if (pv == ".-" || pv == "-." || pv == "-," || pv == ",-" || pv == ",," || pv == ",." ||
              pv == "_.")
            break;
        }
      }
      if (st_.binary) {
        if (!cls_.alnum[x]) {
          if (++run >= 5) break;
        } else {
          run = 0;
        }
      }
      if (n > 42 && counts[x] + 1 > FrequencyLimit(n + 1)) break;
      if (single >= 0) {
        const RepeatRuns::Result r = repeats.Step(x);
        if (r == RepeatRuns::kEnd) break;
        if (r == RepeatRuns::kDropAll) {
          dropAll = true;
          break;
        }
      }
      const int op = OpenPair(static_cast<unsigned char>(x), email_);
      const int cp = ClosePair(static_cast<unsigned char>(x), email_);
      if (op >= 0) {
        ++depth;
        ++opened[op];
      } else if (cp >= 0) {
        if (opened[cp] > 0) {
          --opened[cp];
          --depth;
        } else if (n >= 64) {
          break;
        }
      }
      right_.push_back(static_cast<char>(x));
      ++counts[x];
    }
    // cont_ is where reading goes on after this item is accepted.
    cont_ = p;
    if (dropAll) right_.clear();
    // Kind 6 needs more than two bytes, at least two of them above 'A' (high bytes count).
    // Example: "a.b" passes, "1.2" fails.
    if (kind_ == 6) {
      const auto above = std::count_if(right_.begin(), right_.end(),
                                       [](char c) { return static_cast<unsigned char>(c) > 'A'; });
      if (right_.size() <= 2 || above <= 1) return false;
      if (right_.find('%') != std::string::npos) {
        PercentDecode(right_);
        CutAtNonEmail(right_);
        if (right_.size() < 3) return false;
      }
    }
    CleanRight(right_, email_);
    return true;
  }

  // Example: the needle "AB" followed by the bytes 01 and 'C' at the end of the input gives "41 42
  // 01 43 [AB.C]"; bytes below 0x20 or above 0x7F print as '.'.
  std::string HexView(long long start, std::string_view needle) {
    std::string h;
    std::string tail;
    for (int i = 0; i < 16; ++i) {
      const int x = src_.At(start + len_ + i);
      if (x < 0) break;
      tail.push_back(static_cast<char>(x));
    }
    auto hex = [&h](std::string_view bytes) {
      for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) h.push_back(' ');
        h += Format("%02X", static_cast<unsigned char>(bytes[i]));
      }
    };
    hex(needle);
    h.push_back(' ');
    hex(tail);
    h += " [";
    for (const std::string_view part : {needle, std::string_view(tail)}) {
      for (char ch : part) {
        const auto b = static_cast<unsigned char>(ch);
        h.push_back(b < 0x20 || b > 0x7F ? '.' : ch);
      }
    }
    h.push_back(']');
    return h;
  }

  // A complete needle at start_: decide, build and add the item.
  Outcome Candidate() {
    const long long start = start_;
    long long rightFrom = start + len_;
    long long offset = start;
    switch (kind_) {
      case 5: {
        long long p = rightFrom;
        if (!IsLineSpace(src_.At(p))) return Outcome::kFail;
        while (IsLineSpace(src_.At(p))) ++p;
        rightFrom = p;
        break;
      }
      case 6: {
        if (start == 0) return Outcome::kFail;
        const int b = src_.At(start - 1);
        const bool letter = b >= 0x80 && WideCharEndingAt(start - 1) >= 0;
        if (b < 0 || !(letter || b == '_' || (cls_.email[b] && urlCls_.urlEnd[b] && b != '+')))
          return Outcome::kFail;
        break;
      }
      case 7:
        if (!IpTest(start)) return Outcome::kFail;
        offset = ipStart_;
        if (ctx_.proxyHit) {
          const long long end = ipStart_ + static_cast<long long>(ip_.size());
          // IpTest may have read past the held bytes; the callback then waits for the next window
          // and never receives a cut IP.
          if (src_.starved) return Outcome::kFail;
          ctx_.proxyHit(ip_, ipStart_, end);
          cont_ = end;
          return Outcome::kAccepted;
        }
        break;
      default:
        break;
    }

    left_.clear();
    right_.clear();
    item_text_.clear();
    // The word "function" in prose fails at its name and parameters: they
    // are tried first with the largest budget (a text to the left only
    // shortens it), so such a candidate never reads backwards.
    if (kind_ == 5 && !hex_ && !s_.cutRightMode && !FunctionRight(rightFrom))
      return Outcome::kFail;
    std::string needle;
    needle.reserve(static_cast<std::size_t>(len_));
    // The needle is copied from the source, so the item keeps the input's case even in fold mode.
    for (int i = 0; i < len_; ++i) needle.push_back(static_cast<char>(src_.At(start + i)));
    if (hex_) {
      item_text_ = HexView(start, needle);
    } else {
      bool lineLeft = false;
      // If the line start is too far back, the general left part is used instead, unless prefix
      // mode leaves out the left part.
      if (s_.wholeLineMode) lineLeft = LineLeft(start);
      if (!lineLeft && !s_.prefixMode && !LeftPart(start)) return Outcome::kFail;
      if (!s_.cutRightMode) {
        if (kind_ == 5) {
          // Read above with the largest budget; again only when the text to
          // the left leaves less room than that reading took.
          if (static_cast<int>(right_.size()) > RightBudget() && !FunctionRight(rightFrom))
            return Outcome::kFail;
        } else if (s_.wholeLineMode) {
          LineRight(rightFrom);
        } else if (!RightPart(rightFrom)) {
          return Outcome::kFail;
        }
      }
      // Kind 5 keeps only the function part; prefix mode joins needle and right part; whole-line
      // mode trims the line; otherwise the joined item is cut to kItemMax and its end cleaned.
      if (kind_ == 5) {
        item_text_ = right_;
      } else if (s_.prefixMode) {
        item_text_ = needle + right_;
      } else if (s_.wholeLineMode) {
        item_text_ = left_ + needle + right_;
        TrimBoth(item_text_);
      } else {
        item_text_ = left_ + needle + right_;
        if (item_text_.size() > kItemMax) item_text_.resize(kItemMax);
        CleanItemEnd(item_text_);
      }
    }
    if (item_text_.size() > kMaxCellBytes) item_text_.resize(kMaxCellBytes);
    if (page_) {
      if (ctx_.autoUnescape) PercentDecode(item_text_);
      // URL-like page items must begin with "http:/" or "https:/" (checked by the ':' at index 4
      // or 5 and '/' at 6) or with "ftp:"; onlyDomain then keeps just the domain when UrlDomain
      // finds one.
      if (ctx_.urlLikeItems) {
        const std::string_view it = item_text_;
        const bool http = it.size() >= 7 && EqualsFolded(it.substr(0, 4), "http") &&
                          (it[4] == ':' || it[5] == ':') && it[6] == '/';
        const bool ftp = it.size() > 6 && EqualsFolded(it.substr(0, 4), "ftp:");
        if (!http && !ftp) return Outcome::kFail;
        if (ctx_.onlyDomain) {
          std::string domain;
          if (UrlDomain(item_text_, domain)) item_text_ = domain;
        }
      }
    }
    if (src_.starved) return Outcome::kFail;  // read again with more bytes

    // Kind 7 tests length and duplicates on the IP alone, other kinds on the item text.
    const std::string& key = kind_ == 7 ? ip_ : item_text_;
    if (item_text_.empty() || static_cast<int>(key.size()) < s_.minimalLength ||
        item_text_.size() >= 1024)
      return Outcome::kFail;
    if (kind_ == 6) {
      const std::string& it = item_text_;
      const std::size_t at = it.find('@');
      if (!cls_.word[static_cast<unsigned char>(it[0])] || it.back() == '.' ||
          it.find('&') != std::string::npos || at == std::string::npos ||
          it.find('.', at) == std::string::npos || EndsWithFolded(it, ".exe") ||
          EndsWithFolded(it, ".dll") || EndsWithFolded(it, ".txt") || EndsWithFolded(it, ".hlp"))
        return Outcome::kFail;
    }
    // The last two keys live in st_, so duplicates are caught across page windows. A key is
    // remembered before the restrictions are checked, so a key they reject still hides a repeat of
    // itself.
    if (s_.duplicateMode != 0) {
      if (key == st_.last1 || key == st_.last2) return Outcome::kFail;
      st_.last2 = std::move(st_.last1);
      st_.last1 = key;
    }
    const SearchRestrictions& rs = ctx_.restrictions;
    if (!PassesMustNotContain(rs, item_text_)) return Outcome::kFail;
    if (!PassesMustContain(rs, item_text_, {})) return Outcome::kFail;
    if (!AddRow(offset)) return Outcome::kEnd;
    return Outcome::kAccepted;
  }

  // Adds the row; false when the input ends here.
  bool AddRow(long long offset) {
    MainList& list = ctx_.list;
    auto& p = list.pendingColumnText;
    const std::string line = Format("%d", LineOf(offset));
    const std::string off = Format("0x%llX", static_cast<unsigned long long>(offset));
    if (cols_.makeDateSize && !dateMade_) {
      date_ = DateText(cols_.modified);
      size_ = FormatThousands(cols_.size);
      dateMade_ = true;
    }
    const int fileAt = kind_ == 7 ? 2 : 1;
    if (kind_ == 7) p[0] = line;
    p[static_cast<std::size_t>(fileAt - 1)] = off;
    if (cols_.writeFile) p[static_cast<std::size_t>(fileAt)] = cols_.file;
    if (cols_.makeDateSize) {
      p[static_cast<std::size_t>(fileAt + 1)] = date_;
      p[static_cast<std::size_t>(fileAt + 2)] = size_;
    }
    const int row =
        kind_ == 7 ? list.AddListItem(ip_, item_text_, 0) : list.AddListItem(item_text_, line, 0);
    // A row the list refused ends the scan only when the operation has been stopped; duplicate
    // modes 3 and 4 end it after the first row.
    if (row < 0) return list.operationCode.load() != 0;
    CountHit(list, ctx_.hitCount);
    return s_.duplicateMode != 3 && s_.duplicateMode != 4;
  }

  ItemScanContext& ctx_;
  const ScanSettings& s_;
  Src& src_;
  ItemPageState& st_;
  const ItemClasses& cls_;
  const CharClasses& urlCls_;
  const bool page_;
  const long long windowEnd_;
  const FileColumns cols_;
  const int kind_;
  // Refers to the settings' prefix1, so the settings must outlive the scan.
  const std::string& needle_;
  const int len_;
  const bool hex_;
  const bool fold_;
  const bool email_;
  const std::array<bool, 256>& item_;
  NeedleProbe probe_;  // where the needle may start
  int restartAt_ = 0;  // the needle's first byte again inside it (0: never)
  bool canSkip_ = true;

  // Matcher state.
  long long pos_ = 0;
  // The number of needle bytes matched so far; 0 means no match is in progress.
  int m_ = 0;
  long long r_ = 0;  // restart position (behind a noted first byte), 0 none
  long long start_ = 0;
  long long cont_ = 0;  // where reading goes on behind an accepted item
  // Starts at 0 so the first turn of Run checks stop and skip at once.
  long long nextCheck_ = 0;

  std::string left_;
  std::string right_;
  std::string item_text_;
  std::string ip_;
  long long ipStart_ = 0;
  bool dateMade_ = false;
  std::string date_;
  std::string size_;

  bool progress_ = false;
  long long step_ = 0;
  long long threshold_ = 0;
};

}  // namespace

// keepColumns 0 clears the pending column texts and writes date and size; any other value keeps
// the caller's texts beyond the offset and File columns. Returns 1 once the file is opened, even
// when the scan stops early.
int ScanFileForItems(ItemScanContext& ctx, const std::string& path, int keepColumns) {
  MainList& list = ctx.list;
  if (keepColumns == 0) list.pendingColumnText.fill({});
  if (ctx.skipFile) ctx.skipFile->store(false);
  struct stat st {};
  const int fd = OpenFileForScan(list, path, st);
  if (fd < 0) return 0;
  if (ctx.multipleFiles) list.SetStatusText(path, 0, 0);
  FileColumns cols;
  cols.file = ctx.fileColumnText.empty() ? path : ctx.fileColumnText;
  cols.writeFile = true;
  cols.makeDateSize = keepColumns == 0;
  cols.modified = st.st_mtime;
  cols.size = static_cast<unsigned long long>(st.st_size);
  {
    ItemPageState state;
    ByteReader rd(fd, static_cast<long long>(st.st_size));
    ReaderSource src(rd);
    ItemScan<ReaderSource> scan(ctx, src, state, false, kNoLimit, std::move(cols),
                                static_cast<long long>(st.st_size));
    scan.Run();
  }
  close(fd);
  return 1;
}

// The first window resets the state. An empty window that is not the last returns 0. Example: for
// windowStart w, a needle starting before w plus kItemWindow is followed into any further held
// bytes, and the next call resumes at st_.next.
int ScanFileForItems(ItemScanContext& ctx, const ItemPageWindow& window, ItemPageState& state) {
  if (window.firstWindow) state = ItemPageState{};
  if (window.bytes.empty() && !window.lastWindow) return 0;
  // The scan jumps forward to the first held byte; bytes the caller has dropped are never counted
  // for lines.
  if (state.next < window.base) {
    // Bytes the caller no longer holds cannot be scanned.
    state.next = window.base;
    state.counted = std::max(state.counted, window.base);
  }
  PageSource src(window);
  const long long windowEnd = window.lastWindow ? kNoLimit : window.windowStart + kItemWindow;
  ItemScan<PageSource> scan(ctx, src, state, true, windowEnd, FileColumns{}, 0);
  scan.Run();
  return 1;
}

// The File column is written empty; there are no date, size or progress bar, since the size is
// passed as 0.
void ScanStreamForItems(ItemScanContext& ctx, ByteStream& stream) {
  ctx.list.pendingColumnText.fill({});
  if (ctx.skipFile) ctx.skipFile->store(false);
  ItemPageState state;
  ByteReader rd(stream);
  ReaderSource src(rd);
  FileColumns cols;
  cols.writeFile = true;  // an empty File column
  ItemScan<ReaderSource> scan(ctx, src, state, false, kNoLimit, std::move(cols), 0);
  scan.Run();
}

}  // namespace lt
