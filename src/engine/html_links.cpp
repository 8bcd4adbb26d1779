/*
 * Finds addresses in HTML and text input and adds them, with their link text as title, to the main
 * list, or hands them to the crawler or to a link destination. HtmlScan matches up to five
 * patterns byte by byte: the two search prefixes and the href, src and action attribute names. It
 * reads either a file reader or an in-memory window of a page. A completed match passes through
 * Complete and Extract, which collect the value, resolve it against the base address, filter it,
 * read the title with ReadTitle and add the row in Accept. Page and stream input arrive in
 * windows, and the CrawlEntry carries the resume position, the last two addresses and the inner
 * rows from one call to the next, so BeginPage must reset it before a page's first window.
 * CollectPageLinks is a separate, simpler scan of a whole buffer for crawl jobs and page link
 * destinations.
 */
#include "engine/html_links.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "engine/address_chars.h"
#include "engine/url_norm.h"
#include "engine/url_text.h"
#include "platform/text.h"

namespace lt {

namespace {

// Inputs larger than this many bytes get a progress bar (see ShowProgress); smaller ones never do.
constexpr long long kProgressFrom = 809000;
// Most bytes ReadTitle takes for the rest of the tag an address stands in before it gives up with
// false.
constexpr std::size_t kMaxTag = 2048;
// Most bytes of one tag inside link text; before any text is read the limit is 4 instead (see
// ReadTitle).
constexpr std::size_t kMaxInnerTag = 1024;
// Most times ReadTitle starts over behind a tag that gave no usable title.
constexpr int kMaxAttempts = 20;
// Most tags in a row that link text may hold; more end the text as if a closing tag was met.
constexpr int kMaxTagRun = 16;
// Byte limit of a collected link value and of the link text loop, the 1022 of CollectValue's
// contract.
constexpr std::size_t kMaxValue = 1022;

bool IsBlank(int b) {
  return b == ' ' || b == '\r' || b == '\n' || b == '\t';
}

// Behind an attribute name: skips blanks and "=" from p up to limit and
// counts the "=" seen; p is left at the first other byte.
template <class Peek>
int CountEquals(const Peek& peek, long long& p, long long limit) {
  // Example: with `href = "x"` and p on the blank after the name, the blank, "=" and blank are
  // passed, 1 is returned and p is left on the quote. A negative peek (no byte) also stops it.
  int eq = 0;
  for (; p < limit; ++p) {
    const int x = peek(p);
    if (x < 0 || !(IsBlank(x) || x == '=')) break;
    if (x == '=') ++eq;
  }
  return eq;
}

// Control bytes that mark an input as binary (the scanner's list).
bool IsBinaryForScan(int b) {
  // Differs from IsBinaryControl in byte_search.h: 0x00 and 0x02 are allowed here and form feed
  // (0x0C) marks the input binary. The end of input (-1) never counts.
  return b >= 0 && b < 0x20 && b != '\r' && b != '\n' && b != '\t' && b != 0x15 && b != 0x1B &&
         b != 0x02 && b != 0x00;
}

bool StartsFoldedAt(std::string_view text, std::size_t at, std::string_view needle) {
  // The size test comes first, so a position past the text or a needle longer than what remains
  // gives false rather than an out-of-range substr.
  return at <= text.size() && text.size() - at >= needle.size() &&
         EqualsFolded(text.substr(at, needle.size()), needle);
}

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// The first "http://" or "https://" that starts after the first character,
// else the first "ftp://"; npos when none.
std::size_t SecondUrlStart(std::string_view url) {
  for (std::size_t i = 1; i + 7 <= url.size(); ++i) {
    if (StartsFoldedAt(url, i, "http://") || StartsFoldedAt(url, i, "https://")) return i;
  }
  for (std::size_t i = 1; i + 6 <= url.size(); ++i)
    if (StartsFoldedAt(url, i, "ftp://")) return i;
  return std::string_view::npos;
}

// Bytes of a page held in memory, read like a file.
class PageSource {
 public:
  // Positions are absolute offsets: the held bytes cover [base, base + size) of a larger input.
  // Size() is that absolute end, not the count held. The read position starts at 0, which may lie
  // before base, so callers Seek before reading.
  PageSource(const char* data, long long size, long long base)
      : d_(reinterpret_cast<const unsigned char*>(data)), base_(base), end_(base + size) {}
  int Get() {
    // A read outside the held bytes still moves the position, so after the end Tell() is one past
    // it; CollectValue steps back by one for that reason.
    if (pos_ >= end_ || pos_ < base_) {
      ++pos_;
      return -1;
    }
    return d_[pos_++ - base_];
  }
  int Peek(long long ahead = 0) const {
    const long long p = pos_ + ahead;
    return p >= base_ && p < end_ ? d_[p - base_] : -1;
  }
  long long Tell() const { return pos_; }
  void Seek(long long p) { pos_ = p; }
  long long Size() const { return end_; }
  // Everything from the read position to the end in one view, for the block skip in HtmlScan::Run;
  // empty outside the held range.
  std::string_view Window() const {
    if (pos_ < base_ || pos_ >= end_) return {};
    return {reinterpret_cast<const char*>(d_ + (pos_ - base_)),
            static_cast<std::size_t>(end_ - pos_)};
  }
  void Advance(long long n) { pos_ += n; }

 private:
  const unsigned char* d_;
  long long base_;
  long long end_;
  long long pos_ = 0;
};

// Positioned peeks for either source.
template <class Src>
int PeekAt(Src& src, long long at) {
  // Turns an absolute position into the source's relative peek; distances beyond 1 MiB give -1 so
  // the int cast cannot overflow.
  const long long ahead = at - src.Tell();
  if (ahead < -(1 << 20) || ahead > (1 << 20)) return -1;
  return src.Peek(static_cast<int>(ahead));
}

// ---------------------------------------------------------------- titles

struct TitleWork {
  // Buffers for ReadTitle's tag rest and inner tags, cleared and refilled on every call so their
  // storage is reused.
  std::string tag;
  std::string inner;
};

TitleWork& ThreadTitleWork() {
  // One per thread for the free title readers; each HtmlScan keeps its own in titleWork_.
  thread_local TitleWork work;
  return work;
}

bool ContainsUpper(std::string_view hay, std::string_view needle) {
  // Case-sensitive search; ReadTitle calls it with the upper-cased tag and upper-case needles.
  return hay.find(needle) != std::string_view::npos;
}

// Common start of title and URL: letters without case, "-" skipped in both.
std::size_t TitleUrlCommon(std::string_view title, std::string_view url) {
  // Counts matching letters, not positions. Example: title "My-Site" and url "mysite.org" give 6:
  // m, y, the "-" skipped, then s, i, t, e before the title ends. ReadTitle drops a title longer
  // than 4 bytes whose count plus 2 reaches its length, so "My-Site" (7 bytes, 6 + 2 = 8) is
  // dropped.
  std::size_t i = 0, j = 0, n = 0;
  while (i < title.size() && j < url.size()) {
    if (title[i] == '-') {
      ++i;
      continue;
    }
    if (url[j] == '-') {
      ++j;
      continue;
    }
    if (FoldByte(static_cast<unsigned char>(title[i])) !=
        FoldByte(static_cast<unsigned char>(url[j])))
      break;
    ++i;
    ++j;
    ++n;
  }
  return n;
}

void TrimTitle(std::string& t) {
  // Leading blanks and tabs go, but at the end only spaces.
  std::size_t b = 0;
  while (b < t.size() && (t[b] == ' ' || t[b] == '\t')) ++b;
  t.erase(0, b);
  while (!t.empty() && t.back() == ' ') t.pop_back();
}

// How link text ended: only text that ended at a tag (kTag) is kept as a title.
enum class TextEnd { kOther, kTag };

// Reads the link text behind an address. src stands just behind the address, inside the tag that
// holds it. Returns true with a title (possibly empty), or false when the input ends, a 0xFF byte
// is met, the tag rest looks like script or markup rather than a link, or all attempts fail. With
// a non-null resume that is still negative, the position of the first byte read that equals a
// prefix's first byte is stored there, so the caller can restart the address search at that byte.
template <class Src>
bool ReadTitle(Src& src, const ScanSettings& s, std::string_view url, std::string& title,
               long long* resume, TitleWork& work) {
  // -1 for an empty prefix, which no byte read ever equals.
  const int first1 = s.prefix1.empty() ? -1 : static_cast<unsigned char>(s.prefix1[0]);
  const int first2 = s.prefix2.empty() ? -1 : static_cast<unsigned char>(s.prefix2[0]);
  const auto get = [&]() -> int {
    const long long at = src.Tell();
    const int b = src.Get();
    // Only the first such byte is noted; later ones leave *resume alone.
    if (b >= 0 && resume && *resume < 0) {
      const int f = s.caseSensitive ? b : FoldByte(static_cast<unsigned char>(b));
      if (f == first1 || f == first2) *resume = at;
    }
    return b;
  };
  std::string& tag = work.tag;
  std::string& inner = work.inner;
  title.clear();
  // Set when an image inside an attribute ends the text; the next attempt starts reading there.
  long long nextStart = -1;
  for (int attempt = 0;; ++attempt) {
    if (attempt >= kMaxAttempts) return false;
    title.clear();
    if (nextStart >= 0) {
      src.Seek(nextStart);
      nextStart = -1;
    }
    // Nothing left to read: success with an empty title.
    if (src.Peek(0) < 0) return true;  // at the end: an empty title

    // The rest of the tag the URL stands in.
    tag.clear();
    // Each "<" inside the tag rest raises depth, so a nested "<...>" is swallowed and only the ">"
    // at depth 0 ends the rest. gtCount counts every ">", nested ones included.
    int depth = 0;
    int gtCount = 0;
    for (;;) {
      const int b = get();
      if (b < 0 || b == 0xFF) return false;
      if (tag.size() >= kMaxTag) return false;
      tag.push_back(static_cast<char>(b));
      if (b == '<') ++depth;
      if (b == '>') {
        ++gtCount;
        if (depth == 0) break;
        --depth;
      }
      const std::size_t n = tag.size();
      // Reaching "</a" or "</p" (either case) before the tag closed means there is no link text to
      // read.
      if (n >= 3 && tag[n - 3] == '<' && tag[n - 2] == '/' &&
          (tag[n - 1] == 'a' || tag[n - 1] == 'A' || tag[n - 1] == 'p' || tag[n - 1] == 'P'))
        return false;
    }
    // Upper-cased so each test below compares against upper-case needles.
    for (char& ch : tag)
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    const std::string_view t = tag;
    const std::size_t n = t.size();
    // A rest of exactly "P>" gives no title.
    if (n == 2 && t[1] == '>' && t[0] == 'P') return false;
    // After a comment the text part is skipped: the title stays empty, does not count, and the
    // next attempt reads the following tag from where this one stopped.
    const bool comment = EndsWith(t, "-->");
    if (!comment) {
      // Tag rests that hold map, anchor, head, table-row, title, script-writing, colour or area
      // markup give up at once, each needle only when the rest is longer than it needs.
      if (n > 3 && (ContainsUpper(t, "/MAP") || ContainsUpper(t, "A HREF") ||
                    t.substr(0, 5) == "/HEAD" || t.substr(0, 3) == "!--" || EndsWith(t, "<TR>")))
        return false;
      if (n > 5 && (t.substr(n - 6) == "TITLE>" || ContainsUpper(t, "WRITE("))) return false;
      if (n > 7 && ((ContainsUpper(t, "FUNCTION ") && gtCount > 1) || ContainsUpper(t, "BGCOLOR=")))
        return false;
      if (n > 10 && ContainsUpper(t, "AREA SHAPE=")) return false;
      if (n > 11 &&
          (ContainsUpper(t, "AREA COORDS=") || ContainsUpper(t.substr(n - 12), "JAVASCRIPT")))
        return false;
    }

    // The link text.
    TextEnd end = TextEnd::kOther;
    if (!comment) {
      // Kept so an "<img src" tag right after `="` is recognised as sitting inside an attribute
      // value.
      int prev1 = -1, prev2 = -1;  // the two bytes before the current one
      bool anyText = false;
      bool done = false;
      // The loop also ends once the text passes kMaxValue bytes; such text has end kOther and is
      // dropped below.
      while (!done && title.size() <= kMaxValue) {
        int b = get();
        if (b < 0) {
          title.clear();
          return false;
        }
        if (b == 0xFF) return false;
        // A bare ">" in the text clears it; the attempt then fails through the kOther path and the
        // next one starts here.
        if (b == '>') {
          title.clear();
          break;
        }
        if (b == '<') {
          int run = 0;
          while (b == '<') {
            if (++run > kMaxTagRun) {
              end = TextEnd::kTag;
              done = true;
              break;
            }
            const int before1 = prev1, before2 = prev2;
            // Before any text the first tag may have at most 4 bytes, enough for "</a>", "<b>" or
            // "<br>"; a longer one (e.g. "<span>") is not closed within 4, clears the title and
            // starts a new attempt.
            const std::size_t limit = (!anyText && title.empty()) ? 4 : kMaxInnerTag;
            inner.assign(1, '<');
            bool closed = false;
            while (inner.size() < limit) {
              const int x = get();
              if (x < 0) {
                title.clear();
                return false;
              }
              if (x == 0xFF) return false;
              inner.push_back(static_cast<char>(x));
              if (x == '>') {
                closed = true;
                break;
              }
            }
            // Once a tag has been read, later tags get the full kMaxInnerTag limit even while the
            // title is still empty.
            anyText = true;
            const std::string_view g = inner;
            // Exact lower-case match only; a closing anchor or paragraph with no text before it
            // means no title (false).
            if (g == "</a>" || g == "</p>") {
              if (title.empty()) return false;
              end = TextEnd::kTag;
              done = true;
              break;
            }
            if (!closed && limit == 4) {
              title.clear();
              end = TextEnd::kTag;
              done = true;
              break;
            }
            // Formatting tags are passed over inside the text; "<font" is matched with any
            // attributes and any case.
            const bool skip = g == "</i>" || g == "</b>" || g == "</big>" || g == "</small>" ||
                              g == "</strong>" || g == "</font>" || g == "<i>" || g == "<b>" ||
                              g == "<big>" || g == "<small>" || g == "<strong>" ||
                              StartsFoldedAt(g, 0, "<font");
            if (g == "<br>") {
              title.push_back(' ');
            } else if (StartsFoldedAt(g, 0, "<img src")) {
              // prev bytes `="` mean the image tag is the value of an attribute, so the text seen
              // so far is no link text; the next attempt starts behind the tag.
              if (before2 == '=' && before1 == '"') {
                // The image stands inside an attribute: go on behind it.
                title.clear();
                nextStart = src.Tell();
                end = TextEnd::kTag;
                done = true;
                break;
              }
            } else if (!skip) {
              end = TextEnd::kTag;
              done = true;
              break;
            }
            // Set to ">" so the attribute test above never sees bytes from before a tag that was
            // passed over.
            prev2 = '>';
            prev1 = '>';
            // The byte after a tag; another "<" continues the run in the while loop, anything else
            // is handled as text below.
            b = get();
            if (b < 0) {
              title.clear();
              return false;
            }
            if (b == 0xFF) return false;
          }
          if (done) break;
          // A ">" right after the tags clears the text and ends it.
          if (b == '>') {
            title.clear();
            break;
          }
        }
        // Control bytes other than CR, LF and TAB end the text and clear it; bytes 0x80 and above
        // are kept as text.
        if (b < 0x20 && b != '\r' && b != '\n' && b != '\t') {
          title.clear();
          break;
        }
        prev2 = prev1;
        prev1 = b;
        anyText = true;
        // CR is dropped; LF and TAB become one space each, but none at the very start.
        if (b == '\r') continue;
        if (b == '\n' || b == '\t') {
          if (!title.empty()) title.push_back(' ');
        } else {
          title.push_back(static_cast<char>(b));
        }
      }
      // Text not ended by a tag (end of loop, bare ">", control byte) never becomes a title.
      if (end != TextEnd::kTag) title.clear();
    }

    TrimTitle(title);
    // Empty text, text holding an image tag, and a lone "&nbsp;" count as no title and start
    // another attempt.
    const bool counts = !title.empty() &&
                        !(title.size() > 8 && ContainsNoCase(title, "img src=\"")) &&
                        title != "&nbsp;";
    if (!counts) continue;
    if (title.size() > kMaxCellBytes) title.resize(kMaxCellBytes);
    // "document." followed by something other than "." marks script text; the title is cleared but
    // true is still returned, with no further attempt. At the very end of the title it is kept.
    const int doc = FindNoCase(title, "document.");
    if (doc >= 0 && static_cast<std::size_t>(doc) + 9 < title.size() && title[doc + 9] != '.')
      title.clear();
    if (title.size() > 4 && TitleUrlCommon(title, url) + 2 >= title.size()) title.clear();
    // Mode 1 cuts the title to a cell, decodes named entities and folds UTF-8 punctuation (see
    // DecodeHtmlUrlEntities below).
    DecodeHtmlUrlEntities(title, 1, s.searchForKind);
    TrimTitle(title);
    return true;
  }
}

// The URL a title reader stands behind: read back from the reader's
// position over the bytes of the URL body and of UTF-8 characters.
void UrlBehind(ByteReader& rd, std::string& out) {
  // The address is rebuilt from bytes the reader still holds: bytes 0x80 and above count as
  // address bytes, as do URL-body bytes.
  const auto& cls = GetCharClasses();
  const auto inUrl = [&cls](int b) { return b >= 0 && (cls.urlBody[b] || b >= 0x80); };
  long long p = rd.Tell();
  // Up to two bytes right behind the reader that are not address bytes, such as a closing quote or
  // ">", are stepped back over first.
  for (int k = 0; k < 2 && p > 0; ++k) {
    if (inUrl(rd.Peek(static_cast<int>(p - 1 - rd.Tell())))) break;
    --p;
  }
  long long from = p;
  // Then back over at most kMaxValue address bytes; out gets them in input order.
  while (from > 0 && p - from < static_cast<long long>(kMaxValue)) {
    if (!inUrl(rd.Peek(static_cast<int>(from - 1 - rd.Tell())))) break;
    --from;
  }
  out.clear();
  for (long long i = from; i < p; ++i)
    out.push_back(static_cast<char>(rd.Peek(static_cast<int>(i - rd.Tell()))));
}

// ---------------------------------------------------------------- link values

void ResolveInto(std::string_view base, std::string_view v, std::string& out) {
  // Values starting with "http" or "ftp:" (any case), and every value when there is no base, are
  // taken as they are, cut to a cell.
  if (StartsFoldedAt(v, 0, "http") || StartsFoldedAt(v, 0, "ftp:") || base.empty()) {
    out.assign(CutCell(v));
    return;
  }
  if (v.substr(0, 2) == "//") {
    // A link without scheme takes the base's.
    const std::size_t colon = base.find("://");
    out.assign(colon == std::string_view::npos ? std::string_view("http:")
                                               : base.substr(0, colon + 1));
    out.append(v);
    if (out.size() > kMaxCellBytes) out.resize(kMaxCellBytes);
    return;
  }
  out.assign(CutCell(base));
  if (v.substr(0, 3) == "../") {
    for (int k = 0; k < 3 && v.substr(0, 3) == "../"; ++k) {
      const std::size_t last = out.rfind('/');
      if (last != std::string::npos) out.resize(last);
      const std::size_t prev = out.rfind('/');
      if (prev == std::string::npos || prev < 8) break;
      out.resize(prev + 1);
      v.remove_prefix(3);
    }
  } else if (v.substr(0, 2) == "./") {
    const std::size_t last = out.rfind('/');
    if (last != std::string::npos) out.resize(last + 1);
    v.remove_prefix(2);
  } else if (!v.empty() && v[0] == '/') {
    const std::size_t slashes = out.find("//");
    const std::size_t host = slashes == std::string::npos ? 0 : slashes + 2;
    const std::size_t cut = out.find('/', host);
    if (cut != std::string::npos) out.resize(cut);
  }
  // A value starting with "/" joins without a doubled slash. Otherwise a "/" is put between the
  // two, but only while out holds at most 258 bytes.
  if (!v.empty() && v[0] == '/') {
    if (out.size() > 3 && out.back() == '/') out.pop_back();
  } else if (out.size() <= 258 && (out.empty() || out.back() != '/')) {
    out.push_back('/');
  }
  out.append(v);
  if (out.size() > kMaxCellBytes) out.resize(kMaxCellBytes);
}

// The link value starting at `at`: at most 1022 bytes, spaces of a quoted
// value as "%20", CR and LF dropped where `dropBreaks`. Returns the position
// behind the byte that ended it; `stoppedAtGt` when that byte was ">".
template <class Src>
void CollectValue(Src& src, long long at, bool quoted, bool dropBreaks, std::string& out,
                  bool& stoppedAtGt) {
  // The byte before the value start tells whether a single quote ends it.
  const auto& cls = GetCharClasses();
  const int quote = PeekAt(src, at - 1);
  src.Seek(at);
  out.clear();
  stoppedAtGt = false;
  // At most 1023 bytes are read and kMaxValue kept, so bytes dropped (CR, LF) still use up reads.
  for (int reads = 0; reads < 1023 && out.size() < kMaxValue; ++reads) {
    int b = src.Get();
    if (b < 0) {
      // Get moved past the end; stepping back leaves the position at the end itself.
      src.Seek(src.Tell() - 1);
      break;
    }
    if (dropBreaks && (b == '\r' || b == '\n')) continue;
    if (b == ' ' && quoted) {
      // A "%20" that would not fit ends the value instead of being cut in half.
      if (out.size() + 3 > kMaxValue) break;
      out.append("%20");
      continue;
    }
    // Non-body bytes and backslashes go through AddressCharAt: a UTF-8 letter is appended whole,
    // an escape such as "\/" turns b into its ASCII byte and falls through to the checks below,
    // and anything else ends the value with the source behind that byte.
    if (!cls.urlBody[b] || b == '\\') {
      const AddressStep step = AddressCharAt(src, b, out, kMaxValue);
      if (step == AddressStep::kTaken) continue;
      if (step == AddressStep::kEnd) {
        stoppedAtGt = b == '>';
        break;
      }
    }
    if (b == '\'' && quote == '\'') break;
    // A "+" or ";" right after a single quote ends the value.
    if ((b == '+' || b == ';') && !out.empty() && out.back() == '\'') break;
    out.push_back(static_cast<char>(b));
  }
}

// ---------------------------------------------------------------- the scan

constexpr int kCodes = 6;

// The duplicate memory of a scan: the last two accepted addresses and whether the last one got a
// title. Page windows swap it in and out of their CrawlEntry so it lasts across windows.
struct ScanMemory {
  std::string last1, last2;
  bool last1HadTitle = false;
  // Page mode: the second addresses this page added as rows of their own.
  std::unordered_set<std::string>* innerRows = nullptr;
};

// Byte-driven matcher for one input or one window. Run feeds bytes to Byte, skipping stretches
// where no pattern can begin. Byte advances the partial match (m_, w_), remembers a restart point
// (r_), and calls Complete once a pattern is whole. Complete finds the attribute value and calls
// Extract, which either rejects through Mismatch (resuming at r_) or adds the row through Accept.
// The settings, switches, html flag and memory are references into the caller's state, so changes
// such as the binary switch-off outlive the scan.
template <class Src>
class HtmlScan {
 public:
  HtmlScan(HtmlLinkContext& ctx, Src& src, int fromPage, CrawlEntry* entry, HtmlLinkSwitches& sw,
           bool& html, ScanMemory& mem, std::string_view base)
      : ctx_(ctx),
        s_(ctx.settings),
        src_(src),
        fromPage_(fromPage),
        entry_(entry),
        sw_(sw),
        html_(html),
        mem_(mem),
        base_(base) {
    // Codes 1 and 2 are views of the settings' prefix strings, which must outlive the scan; code 0
    // is never used, so w_ == 0 means no pattern.
    pat_[1] = s_.prefix1;
    pat_[2] = s_.prefix2;
    pat_[3] = "href";
    pat_[4] = "src";
    pat_[5] = "action";
    // Stream input (fromPage_ 2) skips the binary check.
    binaryCheck_ = fromPage_ != 2;
    BuildTable();
  }

  ~HtmlScan() {
    // Only the scan that began the progress bar ends it and clears the list's flag.
    if (progress_) {
      ctx_.list.ui().ProgressEnd();
      ctx_.list.progressShown = false;
    }
  }

  void SetShortcut(bool shortcut, std::string title) {
    shortcut_ = shortcut;
    shortcutTitle_ = std::move(title);
  }

  void ShowProgress() {
    // One bar at a time: the list's flag keeps a nested scan from opening a second one. step_ is
    // 1% of the input size.
    if (src_.Size() > kProgressFrom && !ctx_.list.progressShown) {
      progress_ = true;
      ctx_.list.progressShown = true;
      ctx_.list.ui().ProgressBegin(100);
      step_ = src_.Size() / 100;
    }
  }

  // Scans from the source's position. Page mode: stops at windowEnd unless
  // `last`; returns in `resume` where the next window goes on. False when
  // the input is done (stop, skip, end of input by a mode).
  bool Run(long long windowEnd, bool last, long long& resume) {
    // Stop and skip requests are checked before every byte or skipped stretch.
    const bool page = fromPage_ != 0;
    for (;;) {
      if (ctx_.list.operationCode.load(std::memory_order_relaxed) == 0) return false;
      if (ctx_.skipFile && ctx_.skipFile->load(std::memory_order_relaxed)) return false;
      const long long pos = src_.Tell();
      if (pos >= src_.Size()) {
        resume = pos;
        return true;
      }
      // A window ends at windowEnd only between matches. A partial match may run on past it by up
      // to the pattern's length, then resume goes back to start_ so the next window reads that
      // candidate again from its first byte.
      if (page && !last && pos >= windowEnd) {
        if (m_ == 0) {
          resume = pos;
          return true;
        }
        if (pos >= windowEnd + static_cast<long long>(pat_[w_].size())) {
          resume = start_;  // the next window looks at this candidate again
          return true;
        }
      }
      StepProgress(pos);
      // Duplicate mode 4 gets no skipping: Byte ends the scan at the first byte that starts no
      // pattern, so every byte must reach it.
      if (m_ == 0 && s_.duplicateMode != 4) {
        std::string_view w = src_.Window();
        if (w.empty()) {
          resume = pos;
          return true;
        }
        // pos is below windowEnd here, since a window stops once pos reaches it with no match in
        // progress.
        if (page && !last) w = w.substr(0, static_cast<std::size_t>(windowEnd - pos));
        const std::size_t i =
            SkipToCandidate(reinterpret_cast<const unsigned char*>(w.data()), w.size());
        if (i > 0) {
          src_.Advance(static_cast<long long>(i));
          continue;
        }
      }
      if (!Byte()) return false;
    }
  }

 private:
  // The first position of p[0, n) where a pattern can start (or n): its
  // first byte and, two on, its third byte are those of an enabled pattern
  // (compared with bit 5 set: a superset of the matcher's folding of A..Z),
  // or a control byte the binary check must see. Sixteen bytes at a time;
  // the last few by the table of first bytes. A byte where no pattern
  // starts leaves the matcher as it was, so skipping it changes nothing.
  std::size_t SkipToCandidate(const unsigned char* p, std::size_t n) const {
    // stepEveryByte turns skipping off.
    std::size_t i = 0;
    if (ctx_.stepEveryByte) return 0;
    const __m128i bit5 = _mm_set1_epi8(0x20);
    const __m128i control = _mm_set1_epi8(0x1F);
    // Needs i + 18 <= n because the third-byte load reads p[i + 2 .. i + 17]; the remaining bytes
    // go through the first-byte table.
    for (; i + 18 <= n; i += 16) {
      const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      // OR-ing bit 5 makes "H" and "h" equal, but also some non-letters; extra stops are harmless
      // because Byte checks each one properly.
      const __m128i v0 = _mm_or_si128(raw, bit5);
      const __m128i v2 =
          _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 2)), bit5);
      __m128i m = _mm_setzero_si128();
      for (int k = 0; k < starts_; ++k) {
        __m128i e = _mm_cmpeq_epi8(v0, _mm_set1_epi8(static_cast<char>(first_[k])));
        if (third_[k] >= 0)
          e = _mm_and_si128(e, _mm_cmpeq_epi8(v2, _mm_set1_epi8(static_cast<char>(third_[k]))));
        m = _mm_or_si128(m, e);
      }
      // Every byte below 0x20 stops the block test, LF and TAB included, while the tail table
      // marks only the bytes IsBinaryForScan names.
      if (binaryCheck_) m = _mm_or_si128(m, _mm_cmpeq_epi8(_mm_min_epu8(raw, control), raw));
      const int bits = _mm_movemask_epi8(m);
      if (bits != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(bits)));
    }
    while (i < n && !interesting_[p[i]]) ++i;
    return i;
  }

  // Rebuilt when the binary check switches the attribute patterns off, so skipping then stops only
  // at the prefixes.
  void BuildTable() {
    interesting_.fill(false);
    starts_ = 0;
    for (int k = 1; k <= 5; ++k) {
      // Both cases of a lower-case first byte are marked, since a match may be folded.
      if (!Enabled(k) || pat_[k].empty()) continue;
      const auto f = static_cast<unsigned char>(pat_[k][0]);
      interesting_[f] = true;
      if (f >= 'a' && f <= 'z') interesting_[f - 'a' + 'A'] = true;
      first_[starts_] = f | 0x20;
      third_[starts_] = pat_[k].size() >= 3 ? (static_cast<unsigned char>(pat_[k][2]) | 0x20) : -1;
      ++starts_;
    }
    if (binaryCheck_)
      for (int b = 0; b < 0x20; ++b) interesting_[b] = interesting_[b] || IsBinaryForScan(b);
  }

  bool Enabled(int k) const {
    switch (k) {
      case 1:
      case 2:
        return !pat_[k].empty();
      case 3:
        return sw_.href;
      case 4:
        return sw_.src;
      case 5:
        return sw_.action;
      default:
        return false;
    }
  }

  void StepProgress(long long pos) {
    // Advances in whole 1% steps until the threshold passes pos, so a large skip raises the bar
    // several steps at once; capped at 100.
    if (!progress_ || step_ <= 0) return;
    while (pos > threshold_) {
      threshold_ += step_;
      ctx_.list.ui().ProgressSet(static_cast<int>(std::min<long long>(100, threshold_ / step_)));
    }
  }

  // Folded for comparison with a pattern of code k.
  int Cmp(int k, int raw, int folded) const {
    // Attribute names (codes 3 to 5) always compare folded, whatever caseSensitive says; prefixes
    // use `folded`, which Byte folds only without caseSensitive.
    return k >= 3 ? (raw < 0 ? -1 : FoldByte(static_cast<unsigned char>(raw))) : folded;
  }

  // Tests the first byte and the third (b, two bytes on), the same pair SkipToCandidate looks at;
  // patterns under three bytes need only the first.
  bool StartsAt(int k, int c, int raw, int b, int rawB) const {
    const std::string_view p = pat_[k];
    if (p.empty() || Cmp(k, raw, c) != static_cast<unsigned char>(p[0])) return false;
    return p.size() < 3 || Cmp(k, rawB, b) == static_cast<unsigned char>(p[2]);
  }

  // raw is the byte at `at`; rawA and rawB are the next two, peeked but not read. Returns false to
  // end the scan.
  bool Byte() {
    const long long at = src_.Tell();
    const int raw = src_.Get();
    if (raw < 0) return false;
    const int rawA = src_.Peek(0);
    const int rawB = src_.Peek(1);

    // The first binary byte turns the input into plain text for good: attribute switches, the html
    // flag and the entry's flags are cleared, the skip table is rebuilt, and a partial attribute
    // match is dropped. A prefix match in progress is kept.
    if (binaryCheck_ && IsBinaryForScan(raw)) {
      binaryCheck_ = false;
      sw_ = {};
      html_ = false;
      if (entry_) entry_->html = entry_->htmlLinks = false;
      BuildTable();
      if (w_ >= 3) {
        m_ = 0;
        w_ = 0;
        r_ = 0;
      }
    }
    int c = raw, a = rawA, b = rawB;
    const auto fold = [](int x) { return x < 0 ? x : FoldByte(static_cast<unsigned char>(x)); };
    if (!s_.caseSensitive) {
      c = fold(c);
      a = fold(a);
      b = fold(b);
    }

    // While a match runs, the first later byte where an enabled pattern could also start is
    // remembered as a restart point, stored one higher so 0 means none. This check runs before the
    // byte is matched, so the current byte may be its own restart.
    if (m_ >= 1 && r_ == 0) {
      for (int k = 1; k <= 5; ++k) {
        if (Enabled(k) && StartsAt(k, c, raw, b, rawB)) {
          r_ = at + 1;
          rw_ = k;
          break;
        }
      }
    }
    if (m_ == 0) {
      https_ = false;
      w_ = 0;
      const int before = PeekAt(src_, at - 1);
      for (int k = 1; k <= 5 && w_ == 0; ++k) {
        if (!Enabled(k) || !StartsAt(k, c, raw, b, rawB)) continue;
        // "href" right after "." is passed over; src and action need a blank before them.
        if (k == 3 && before == '.') continue;
        if ((k == 4 || k == 5) && !IsBlank(before)) continue;
        w_ = k;
      }
      // No pattern starts here: the byte is done, and in duplicate mode 4 so is the scan.
      if (w_ == 0) return s_.duplicateMode != 4;
      start_ = at;
      m_ = 1;
      if (m_ == static_cast<int>(pat_[w_].size())) return Complete();
      return true;
    }
    const std::string_view p = pat_[w_];
    if (m_ < static_cast<int>(p.size()) && Cmp(w_, raw, c) == static_cast<unsigned char>(p[m_])) {
      ++m_;
      if (m_ == static_cast<int>(p.size())) return Complete();
      return true;
    }
    // Blanks inside an attribute name are passed over, so "ac tion" still matches code 5.
    if (w_ >= 3 && (raw == ' ' || raw == '\r' || raw == '\n')) return true;
    if (w_ <= 2 && m_ < static_cast<int>(p.size()) && p[m_] == '/' && raw == '\\' && a == '/') {
      // A script or JSON string writes the slashes of a prefix as "\/".
      src_.Get();
      ++m_;
      if (m_ == static_cast<int>(p.size())) return Complete();
      return true;
    }
    if (s_.searchForKind == 0 && w_ <= 2) {
      const bool afterHttp = m_ == 4 && p.substr(0, 4) == "http";
      const bool afterFtp = m_ == 3 && p.substr(0, 3) == "ftp";
      if (afterHttp && c == 's' && !https_) {
        https_ = true;
        return true;
      }
      // An "&#58" (with an optional ";") right after "http" or "ftp" completes the whole prefix at
      // once. escaped_ makes Extract decode numeric references in the value.
      if ((afterHttp || afterFtp) && c == '&' && a == '#' && rawB == '5' && src_.Peek(2) == '8') {
        src_.Seek(at + 4);
        if (src_.Peek(0) == ';') src_.Get();
        m_ = static_cast<int>(p.size());
        escaped_ = true;
        return Complete();
      }
    }
    return Mismatch();
  }

  bool Mismatch() {
    escaped_ = false;
    if (s_.duplicateMode == 4) return false;
    if (r_ != 0) {
      m_ = 1;
      w_ = rw_;
      start_ = r_ - 1;
      https_ = false;
      if (src_.Tell() > r_) src_.Seek(r_);
      r_ = 0;
      if (m_ == static_cast<int>(pat_[w_].size())) return Complete();
    } else {
      m_ = 0;
      w_ = 0;
      rw_ = 0;
    }
    return true;
  }

  bool Complete() {
    // Prefix matches take their value from the match start, so the prefix is part of the address.
    if (w_ <= 2) return Extract(start_, w_, false);
    const long long pos = src_.Tell();
    if (w_ == 3) {
      long long p = pos;
      // An href needs exactly one "=" within 8 bytes behind the name, blanks allowed around it.
      const int eq = CountEquals([this](long long at) { return PeekAt(src_, at); }, p, pos + 8);
      if (eq != 1) return Mismatch();
      const int v = PeekAt(src_, p);
      const int next = PeekAt(src_, p + 1);
      bool quoted = false;
      // A quote directly followed by the other kind of quote is not taken as opening the value; a
      // backslash-escaped quote is stepped over; a blank then `"` also opens a quoted value.
      if (v == '"' && next != '\'') {
        ++p;
        quoted = true;
      } else if (v == '\'' && next != '"') {
        ++p;
      } else if (v == '\\') {
        p += next == '\'' ? 2 : 1;
      } else if ((v == ' ' || v == '\r' || v == '\n') && next == '"') {
        p += 2;
        quoted = true;
      }
      // Fragments, mail and news links are no links to extract.
      char head[6];
      int n = 0;
      for (; n < 6; ++n) {
        const int x = PeekAt(src_, p + n);
        if (x < 0) break;
        head[n] = static_cast<char>(x);
      }
      const std::string_view h(head, static_cast<std::size_t>(n));
      if ((n > 0 && h[0] == '#') || StartsFoldedAt(h, 0, "mailto") || StartsFoldedAt(h, 0, "news:"))
        return Mismatch();
      return Extract(p, 3, quoted);
    }
    if (w_ == 4) {
      long long noted = -1;
      // src looks at most 6 bytes on and takes the value after the last "=" or after an opening
      // quote; the number of "=" is not checked.
      for (long long p = pos; p < pos + 6; ++p) {
        const int x = PeekAt(src_, p);
        if (x < 0) break;
        if (IsBlank(x)) continue;
        if (x == '=') {
          noted = p;
          continue;
        }
        if (x == '"' || x == '\'') {
          // An empty quoted value is no link.
          if (PeekAt(src_, p + 1) == x) return Mismatch();
          noted = p;
          break;
        }
        break;
      }
      if (noted < 0) return Mismatch();
      return Extract(noted + 1, 4, PeekAt(src_, noted) == '"');
    }
    // action needs exactly one "=" and then a quote, with a non-quote byte after it, within 8
    // bytes.
    long long value = -1;
    long long p = pos;
    const int eq = CountEquals([this](long long at) { return PeekAt(src_, at); }, p, pos + 8);
    if (p < pos + 8) {
      const int x = PeekAt(src_, p);
      if (x == '"' || x == '\'') {
        const int y = PeekAt(src_, p + 1);
        if (y != '"' && y != '\'') value = p + 1;
      }
    }
    if (eq != 1 || value < 0) return Mismatch();
    return Extract(value, 5, PeekAt(src_, value - 1) == '"');
  }

  bool TooShort(std::size_t n, int code) const {
    // Prefix codes use the settings' prefixLength, attributes their name's length. Example: with a
    // duplicate mode set, an href value under 8 bytes (4 + 4) is too short.
    const int patLen = code <= 2 ? s_.prefixLength : static_cast<int>(pat_[code].size());
    return static_cast<int>(n) < s_.minimalLength ||
           (s_.duplicateMode != 0 && static_cast<int>(n) < patLen + 4);
  }

  void CollectDomain(std::string_view url) {
    const CrawlerLinkOptions* co = ctx_.crawler;
    // Domains are collected only in page modes and only when the crawler options ask for them; a
    // domain already listed is not added again.
    if (!co || !co->collectDomains || fromPage_ == 0) return;
    if (!UrlDomain(url, domain_, co->domainEndingsCheck, co->domainEndings)) return;
    if (co->domainLowerCase) domain_ = ToLowerCopy(domain_);
    if (co->domainStandardForm) StandardDomainForm(domain_);
    if (FindListItem(ctx_.list.domainView(), domain_, -1) < 0) ctx_.list.AddDomainItem(domain_, 0);
  }

  bool Extract(long long valueStart, int code, bool quoted) {
    const bool escaped = escaped_;
    escaped_ = false;
    bool href = code == 3;
    if (code <= 2 && valueStart >= 6 && !shortcut_) {
      char six[6];
      for (int i = 0; i < 6; ++i) six[i] = static_cast<char>(PeekAt(src_, valueStart - 6 + i));
      std::string_view v(six, 6);
      while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
      href = v.size() >= 5 && EqualsFolded(v.substr(0, 5), "href=");
    }
    const int quote = PeekAt(src_, valueStart - 1);
    bool stoppedAtGt = false;
    // CR and LF are dropped only from quoted values of input taken as HTML.
    CollectValue(src_, valueStart, quoted, html_ && (quote == '"' || quote == '\''), url_,
                 stoppedAtGt);
    if (escaped) DecodeNumericRefs(url_);
    // An href value ended by ">" gives that byte back so ReadTitle sees the end of the tag.
    if (href && stoppedAtGt) src_.Seek(src_.Tell() - 1);
    if (code >= 3) {
      ResolveInto(base_, url_, scratch_);
      url_.swap(scratch_);
    }
    // onlyDomain keeps only the domain; href is dropped (no title) when the address held more than
    // the domain plus one byte; no domain means an empty value, which the length check below
    // refuses.
    if (s_.onlyDomain) {
      if (UrlDomain(url_, domain_)) {
        if (domain_.size() + 1 < url_.size()) href = false;
        url_ = domain_;
      } else {
        url_.clear();
      }
    }
    // Length is checked before and after decoding and trimming, since both can shorten the value.
    if (TooShort(url_.size(), code)) return Mismatch();
    DecodeUrlEntities(url_, 0, s_.searchForKind);
    if (ctx_.crawler && ctx_.crawler->autoUnescape) PercentDecode(url_);
    TrimUrlEnd(url_);
    DecodeNumericRefs(url_);
    if (TooShort(url_.size(), code)) return Mismatch();
    if (s_.duplicateMode != 0 && code == 3 && url_.size() < 11) return Mismatch();
    if (s_.searchForKind == 0 && s_.duplicateMode != 0 &&
        (EqualsFolded(url_, "http://") || EqualsFolded(url_, "https://") ||
         EqualsFolded(url_, "ftp://")))
      return Mismatch();
    bool titleOfPrevious = false;
    // A repeat of the last address is refused unless it is an href and the previous row got no
    // title; then this occurrence only supplies that title. A repeat of the one before is always
    // refused.
    if (s_.duplicateMode != 0) {
      if (url_ == mem_.last1) {
        if (mem_.last1HadTitle || !href) return Mismatch();
        titleOfPrevious = true;
      } else if (url_ == mem_.last2) {
        return Mismatch();
      }
    }
    const SearchRestrictions& rs = ctx_.restrictions;
    if (rs.active && !rs.mustNotWords.empty() && !PassesMustNotContain(rs, url_)) return Mismatch();

    if (fromPage_ != 0) {
      CollectDomain(url_);
      if (s_.searchForKind == 0) {
        // In page modes an address inside the address (see SecondUrlStart) also gives its domain.
        const std::size_t second = SecondUrlStart(url_);
        if (second != std::string::npos) CollectDomain(std::string_view(url_).substr(second));
      }
    }

    title_.clear();
    if (shortcut_) {
      // A shortcut file's name becomes the title of its first address only.
      if (!shortcutTitleUsed_) {
        title_ = shortcutTitle_;
        shortcutTitleUsed_ = true;
      }
    } else if (href) {
      const long long titleStart = src_.Tell();
      ReadTitle(src_, s_, url_, title_, nullptr, titleWork_);
      // Restored so the link text is scanned for addresses as well.
      src_.Seek(titleStart);  // the link text is scanned too
    }
    // Match state is reset here so a rejection below starts fresh, with no stale restart point.
    m_ = 0;
    w_ = 0;
    r_ = 0;

    if (titleOfPrevious && title_.empty()) return Mismatch();
    if (rs.active && !rs.mustNotWords.empty() && !title_.empty() &&
        !PassesMustNotContain(rs, title_))
      return Mismatch();
    if (rs.active && !rs.mustWords.empty() && !PassesMustContain(rs, url_, title_))
      return Mismatch();
    // For list kinds 10 and 11, crawled pages with a URL filter keep only addresses containing the
    // entry's filter text.
    if (fromPage_ == 1 && s_.searchForKind == 0 &&
        (ctx_.list.ListKind == 10 || ctx_.list.ListKind == 11) && ctx_.crawler &&
        ctx_.crawler->urlFilter && entry_ && !entry_->filterText.empty() &&
        !ContainsNoCase(url_, entry_->filterText))
      return Mismatch();
    return Accept(titleOfPrevious);
  }

  bool AddRow(std::string_view url, std::string_view title) {
    // A negative row means the list refused the item, as a duplicate or because the operation
    // stopped.
    if (ctx_.list.AddListItem(CutCell(url), CutCell(title), 0) < 0) return false;
    CountHit(ctx_.list, ctx_.hitCount);
    return true;
  }

  bool Accept(bool titleOfPrevious) {
    // The duplicate memory shifts only when a duplicate mode is set, and also for a title taken by
    // the previous row.
    if (s_.duplicateMode != 0) {
      mem_.last2.swap(mem_.last1);
      mem_.last1 = url_;
      mem_.last1HadTitle = !title_.empty();
    }
    if (titleOfPrevious) {
      // Column 1 of the last added row is the title cell of the earlier occurrence.
      if (ctx_.list.lastAddedRow >= 0)
        ctx_.list.view().SetCellText(ctx_.list.lastAddedRow, 1, CutCell(title_));
      ctx_.list.noTitleText = false;
      return true;
    }
    if (!AddRow(url_, title_)) {
      // A refusal while the operation still runs is a duplicate: the scan goes on, and the
      // duplicate row may take over as the title target.
      if (ctx_.list.operationCode.load() == 0) return false;
      NameSecondAddressRow();
      return true;
    }
    if (fromPage_ != 0 && s_.searchForKind == 0) {
      const std::size_t at = SecondUrlStart(url_);
      if (at != std::string::npos) {
        const std::string_view second = std::string_view(url_).substr(at);
        if (PassesMustContain(ctx_.restrictions, second, {}) && second.size() >= 8 &&
            static_cast<int>(second.size()) >= s_.minimalLength) {
          const int row = ctx_.list.lastAddedRow;
          // The inner address gets its own row without a title; lastAddedRow is put back so a
          // title read later still goes to the outer row.
          if (AddRow(second, {})) {
            ctx_.list.RestoreLastAddedRow(row);
            if (mem_.innerRows) mem_.innerRows->emplace(CutCell(second));
          }
        }
      }
    }
    // Duplicate mode 3 ends the input after its first new row.
    if (s_.duplicateMode == 3) return false;  // one hit per input
    return ctx_.list.operationCode.load() != 0;
  }

  // The list refused url_ as a duplicate. When the row in the way is a
  // second address this page added as a row of its own (file mode never
  // adds one), file mode would have added url_ here as the row added last,
  // the row a title of a repeated link goes to; that row stands for it from
  // now on, like a row of its own address. Texts of 260 bytes and more are
  // refused when a row contains them, and the outer address the inner row
  // came from contains it in both modes.
  void NameSecondAddressRow() {
    // Only the first row found that passes the case test is looked at; erasing it from innerRows
    // makes the hand-over happen once per inner row.
    if (!mem_.innerRows || mem_.innerRows->empty()) return;
    const std::string_view text = CutCell(url_);
    if (text.size() >= 260) return;
    const ListView& view = ctx_.list.view();
    for (int row = view.FindExact(text, -1); row >= 0; row = view.FindExact(text, row)) {
      const std::string cell = view.CellText(row, 0);
      if (ctx_.list.caseSensitive && cell != text) continue;
      if (mem_.innerRows->erase(cell) != 0) ctx_.list.lastAddedRow = row;
      return;
    }
  }

  HtmlLinkContext& ctx_;
  const ScanSettings& s_;
  Src& src_;
  const int fromPage_;
  CrawlEntry* entry_;
  HtmlLinkSwitches& sw_;
  bool& html_;
  ScanMemory& mem_;
  std::string_view base_;
  // Index is the pattern code; slot 0 stays empty.
  std::array<std::string_view, kCodes> pat_{};
  std::array<bool, 256> interesting_{};
  // The enabled patterns' first and third bytes with bit 5 set (-1: none).
  int starts_ = 0;
  // Five slots, one per enabled pattern at most; starts_ of them are filled.
  std::array<unsigned char, 5> first_{};
  std::array<int, 5> third_{};
  bool binaryCheck_ = true;
  bool shortcut_ = false;
  bool shortcutTitleUsed_ = false;
  std::string shortcutTitle_;

  // Bytes of pat_[w_] matched so far; 0 means no match in progress.
  int m_ = 0;
  // Code of the pattern being matched, 1 to 5, or 0.
  int w_ = 0;
  // Restart position plus one, so 0 means none; rw_ is its pattern code.
  long long r_ = 0;
  int rw_ = 0;
  // The one "s" after "http" has been taken; a second one mismatches.
  bool https_ = false;
  bool escaped_ = false;
  // Absolute position of the matched pattern's first byte, where a cut-off window resumes.
  long long start_ = 0;

  std::string url_;
  std::string title_;
  std::string scratch_;
  std::string domain_;
  TitleWork titleWork_;

  bool progress_ = false;
  long long step_ = 0;
  long long threshold_ = 0;
};

bool KeepsAttributes(std::string_view name) {
  // Names ending ".js" or "css" keep the attribute patterns even when the input does not look like
  // HTML.
  return name.size() >= 3 &&
         (name.substr(name.size() - 3) == ".js" || name.substr(name.size() - 3) == "css");
}

}  // namespace

// ---------------------------------------------------------------- public

void CrawlEntry::BeginPage() {
  // Resets everything carried between windows of one page; windowStart and lastWindow are set by
  // the caller for each window.
  begun = false;
  stopped = false;
  resumeAt = 0;
  last1.clear();
  last2.clear();
  last1HadTitle = false;
  innerRows.clear();
}

bool LooksLikeHtml(std::string_view text) {
  // No "<" at all means no HTML.
  const std::size_t lt = text.find('<');
  if (lt == std::string_view::npos) return false;
  // Markers are looked for in at most 1023 bytes from the first "<". The later searches take the
  // whole text: at most three "<h" for "<html>" or "<head>" in any case, at most three "<HT" for
  // "<html>", and only the first "<!" for a doctype.
  const std::string_view w = text.substr(lt, 1023);
  if (ContainsNoCase(w, "<html") || ContainsNoCase(w, "<head>") || ContainsNoCase(w, "<title>") ||
      ContainsNoCase(w, "<style"))
    return true;
  std::size_t at = lt;
  for (int k = 0; k < 3; ++k) {
    at = text.find("<h", at);
    if (at == std::string_view::npos) break;
    if (StartsFoldedAt(text, at, "<html>") || StartsFoldedAt(text, at, "<head>")) return true;
    ++at;
  }
  at = 0;
  for (int k = 0; k < 3; ++k) {
    at = text.find("<HT", at);
    if (at == std::string_view::npos) break;
    if (StartsFoldedAt(text, at, "<html>")) return true;
    ++at;
  }
  const std::size_t bang = text.find("<!");
  if (bang != std::string_view::npos && StartsFoldedAt(text, bang, "<!doctype")) return true;
  return ContainsNoCase(w, "<tr>");
}

int ExtractHtmlLinks(HtmlLinkContext& ctx, const std::string& path) {
  MainList& list = ctx.list;
  if (ctx.skipFile) ctx.skipFile->store(false);
  struct stat st {};
  const int fd = OpenFileForScan(list, path, st);
  // A file that cannot be opened returns 0; every opened file returns 1, whether or not rows were
  // found or the scan was stopped.
  if (fd < 0) return 0;
  list.pendingColumnText[0] = ctx.fileColumnText.empty() ? path : ctx.fileColumnText;
  if (ctx.multipleFiles) list.SetStatusText(path, 0, 0);
  char head[kHtmlWindow];
  const ssize_t got = pread(fd, head, sizeof head, 0);
  // The first kHtmlWindow bytes decide whether the file is HTML.
  bool html = got > 0 && LooksLikeHtml(std::string_view(head, static_cast<std::size_t>(got)));
  HtmlLinkSwitches sw = ctx.switches;
  if (!html && !KeepsAttributes(path)) sw = {};
  // Names ending "url" are shortcut files: the file name without its last four bytes (e.g.
  // "Site.url" gives "Site") becomes the title of the first address.
  const bool shortcut = path.size() >= 3 && path.compare(path.size() - 3, 3, "url") == 0;
  ScanMemory mem;
  {
    // The reader and scan live in this block so both are gone, and the progress bar ended, before
    // the descriptor is closed.
    ByteReader rd(fd, static_cast<long long>(st.st_size));
    HtmlScan<ByteReader> scan(ctx, rd, 0, nullptr, sw, html, mem, ctx.baseUrl);
    const std::string name = path.substr(path.rfind('/') + 1);  // npos + 1 is 0
    scan.SetShortcut(shortcut, name.size() > 4 ? name.substr(0, name.size() - 4) : std::string());
    scan.ShowProgress();
    long long resume = 0;
    // Whole file in one run: last is true, so there is no window end.
    scan.Run(0, true, resume);
  }
  close(fd);
  return 1;
}

int ExtractHtmlLinks(HtmlLinkContext& ctx, const HtmlPageBytes& page, CrawlEntry& entry,
                     int fromPage) {
  // Null data with bytes, or a negative size, gives 0; everything else gives 1, stopped or not.
  if (page.data == nullptr && page.size > 0) return 0;
  if (page.size < 0) return 0;
  // The first window of a page takes the context's switches and the page's html flag into the
  // entry; later windows keep what the scan changed, such as a binary switch-off.
  if (!entry.begun) {
    entry.begun = true;
    entry.stopped = false;
    entry.resumeAt = entry.windowStart;
    entry.switches = ctx.switches;
    entry.scanHtml = entry.html;
    if (!entry.html && !KeepsAttributes(entry.name)) entry.switches = {};
    if (ctx.skipFile) ctx.skipFile->store(false);
  }
  if (entry.stopped) return 1;
  ctx.list.pendingColumnText[0] = entry.name;
  // The resume position may lie before the bytes held; the scan then starts at the first held
  // byte.
  long long from = entry.resumeAt;
  if (from < page.base) from = page.base;
  const long long windowEnd = entry.windowStart + kHtmlWindow;
  ScanMemory mem;
  // The memory is swapped, not copied, into the scan and back out afterwards; innerRows is used in
  // place through the pointer.
  mem.last1.swap(entry.last1);
  mem.last2.swap(entry.last2);
  mem.last1HadTitle = entry.last1HadTitle;
  mem.innerRows = &entry.innerRows;
  PageSource src(page.data, page.size, page.base);
  src.Seek(from);
  long long resume = from;
  {
    HtmlScan<PageSource> scan(ctx, src, fromPage, &entry, entry.switches, entry.scanHtml, mem,
                              entry.baseUrl);
    // A false run (stop, skip, or mode 4 end) marks the page stopped so later windows return at
    // once.
    if (!scan.Run(windowEnd, entry.lastWindow, resume)) entry.stopped = true;
  }
  entry.resumeAt = resume;
  entry.last1.swap(mem.last1);
  entry.last2.swap(mem.last2);
  entry.last1HadTitle = mem.last1HadTitle;
  return 1;
}

void ExtractHtmlLinksFromPage(HtmlLinkContext& ctx, std::string_view page, CrawlEntry& entry,
                              int fromPage) {
  entry.BeginPage();
  // Windows of kHtmlWindow bytes over the whole page; a page no larger than one window, an empty
  // one included, is scanned in one call with lastWindow set.
  const auto size = static_cast<long long>(page.size());
  for (long long w = 0;; w += kHtmlWindow) {
    entry.windowStart = w;
    entry.lastWindow = w + kHtmlWindow >= size;
    ExtractHtmlLinks(ctx, HtmlPageBytes{page.data(), size, 0}, entry, fromPage);
    if (entry.lastWindow || entry.stopped) break;
    if (ctx.list.operationCode.load() == 0) break;
  }
}

void ExtractHtmlLinksFromStream(HtmlLinkContext& ctx, ByteStream& stream) {
  // kBehind is kept before the earlier of the window start and the resume position, since a
  // cut-off candidate resumes at its own start and the value and href checks peek backwards.
  constexpr long long kBehind = 4096;      // look-behind and candidates cut at the window end
  constexpr long long kAhead = 64 * 1024;  // link values and titles read past the window
  constexpr long long kSlack = 32 * 1024;  // dropped from the front in bulk
  ByteReader rd(stream);
  std::string buf;
  buf.reserve(static_cast<std::size_t>(kBehind + kSlack + kHtmlWindow + kAhead));
  long long base = 0;
  bool ended = false;
  // Appends stream bytes until the buffer reaches the absolute position upTo or the stream ends.
  const auto fill = [&](long long upTo) {
    while (!ended && base + static_cast<long long>(buf.size()) < upTo) {
      const std::string_view w = rd.Window();
      if (w.empty()) {
        ended = true;
        break;
      }
      const long long need = upTo - base - static_cast<long long>(buf.size());
      const auto n =
          static_cast<std::size_t>(std::min<long long>(need, static_cast<long long>(w.size())));
      buf.append(w.data(), n);
      rd.Advance(static_cast<long long>(n));
    }
  };
  CrawlEntry entry;
  entry.baseUrl = ctx.baseUrl;
  fill(kHtmlWindow);
  // The first window decides whether the stream is HTML.
  entry.html = LooksLikeHtml(buf);
  entry.htmlLinks = entry.html;
  entry.BeginPage();
  for (long long w = 0;; w += kHtmlWindow) {
    if (ctx.list.operationCode.load() == 0) break;
    const long long keepFrom = std::min(w, entry.begun ? entry.resumeAt : w) - kBehind;
    // The front is erased only once more than kSlack bytes can go, so the buffer moves in large
    // steps. Example: with resumeAt 90000 below w, keepFrom is 85904, and bytes before it go only
    // when base is below 53136.
    if (keepFrom - base > kSlack) {
      buf.erase(0, static_cast<std::size_t>(keepFrom - base));
      base = keepFrom;
    }
    fill(w + kHtmlWindow + kAhead);
    const long long end = base + static_cast<long long>(buf.size());
    // A window starting at or past the end stops the loop, except the first, so an empty stream is
    // still scanned once.
    if (ended && w >= end && w > 0) break;
    entry.windowStart = w;
    // lastWindow is set only once the stream has ended and this window reaches its end.
    entry.lastWindow = ended && w + kHtmlWindow >= end;
    ExtractHtmlLinks(ctx, HtmlPageBytes{buf.data(), static_cast<long long>(buf.size()), base},
                     entry, 2);
    if (entry.lastWindow || entry.stopped) break;
  }
}

bool ExtractLinkTitle(ByteReader& reader, const ScanSettings& s, std::string_view url,
                      std::string& title, long long& resumePosition) {
  // resumePosition is written only while still negative (see ReadTitle); the per-thread work
  // buffers are used.
  return ReadTitle(reader, s, url, title, &resumePosition, ThreadTitleWork());
}

bool ExtractLinkTitle(std::string_view page, long long& position, const ScanSettings& s,
                      std::string_view url, std::string& title) {
  title.clear();
  if (page.data() == nullptr) return false;
  PageSource src(page.data(), static_cast<long long>(page.size()), 0);
  // A negative position starts at 0. Afterwards position is where reading stopped, at most the
  // page size, since a read past the end moves the source beyond it.
  src.Seek(std::max(0LL, position));
  const bool ok = ReadTitle(src, s, url, title, nullptr, ThreadTitleWork());
  position = std::min<long long>(src.Tell(), static_cast<long long>(page.size()));
  return ok;
}

LinkTitleReader MakeLinkTitleReader() {
  // The title reader for the plain address scan: rebuilds the address just read from the reader's
  // bytes, reads its title, and reports through noteRestart the first prefix byte passed, if any.
  return [](ByteReader& rd, const ScanSettings& s, long long& noteRestart) {
    thread_local std::string url;
    UrlBehind(rd, url);
    std::string title;
    long long resume = -1;
    // A failed read gives an empty title; the restart point is kept either way.
    if (!ExtractLinkTitle(rd, s, url, title, resume)) title.clear();
    if (resume >= 0) noteRestart = resume;
    return title;
  };
}

std::string ResolveLink(std::string_view base, std::string_view link) {
  std::string out;
  ResolveInto(base, link, out);
  return out;
}

namespace {

struct EntityEntry {
  std::string_view name;
  std::string_view by;
};

// Searched in this order by DecodeEntities. "&nbsp;" comes before "&nbsp", so the semicolon is
// taken with it, and "&lt;" comes before "&amp;", so "&amp;lt;" becomes "&lt;" rather than "<".
constexpr EntityEntry kEntityTable[] = {
    {"&nbsp;", " "},      {"&quot;", "\""},     {"&gt;", ">"},        {"&lt;", "<"},
    {"&amp;", "&"},       {"&reg;", "\xAE"},    {"&copy;", "\xA9"},   {"&aacute;", "\xE1"},
    {"&Aacute;", "\xC1"}, {"&agrave;", "\xE0"}, {"&Agrave;", "\xC0"}, {"&acirc;", "\xE2"},
    {"&Acirc;", "\xC2"},  {"&aring;", "\xE5"},  {"&Aring;", "\xC5"},  {"&atilde;", "\xE3"},
    {"&Atilde;", "\xC3"}, {"&auml;", "\xE4"},   {"&Auml;", "\xC4"},   {"&eacute;", "\xE9"},
    {"&Eacute;", "\xC9"}, {"&egrave;", "\xE8"}, {"&Egrave;", "\xC8"}, {"&ecirc;", "\xEA"},
    {"&Ecirc;", "\xCA"},  {"&euml;", "\xEB"},   {"&Euml;", "\xCB"},   {"&iacute;", "\xED"},
    {"&Iacute;", "\xCD"}, {"&igrave;", "\xEC"}, {"&Igrave;", "\xCC"}, {"&icirc;", "\xEE"},
    {"&Icirc;", "\xCE"},  {"&iuml;", "\xEF"},   {"&Iuml;", "\xCF"},   {"&oacute;", "\xF3"},
    {"&Oacute;", "\xD3"}, {"&ocirc;", "\xF4"},  {"&Ocirc;", "\xD4"},  {"&ouml;", "\xF6"},
    {"&Ouml;", "\xD6"},   {"&oslash;", "\xF8"}, {"&Oslash;", "\xD8"}, {"&otilde;", "\xF5"},
    {"&Otilde;", "\xD5"}, {"&uacute;", "\xFA"}, {"&Uacute;", "\xDA"}, {"&ugrave;", "\xF9"},
    {"&Ugrave;", "\xD9"}, {"&ucirc;", "\xFB"},  {"&Ucirc;", "\xDB"},  {"&uuml;", "\xFC"},
    {"&Uuml;", "\xDC"},   {"&yacute;", "\xFD"}, {"&Yacute;", "\xDD"}, {"&yuml;", "\xFF"},
    {"&ccedil;", "\xE7"}, {"&Ccedil;", "\xC7"}, {"&ntilde;", "\xF1"}, {"&Ntilde;", "\xD1"},
    {"&szlig;", "\xDF"},  {"&eth;", "\xF0"},    {"&ETH;", "\xD0"},    {"&aelig;", "\xE6"},
    {"&AElig;", "\xC6"},  {"&THORN;", "\xDE"},  {"&thorn;", "\xFE"},  {"&acute;", "\xB4"},
    {"&laquo;", "\xAB"},  {"&raquo;", "\xBB"},  {"&micro;", "\xB5"},  {"&sup1;", "\xB9"},
    {"&sup2;", "\xB2"},   {"&sup3;", "\xB3"},   {"&iquest;", "\xBF"}, {"&iexcl;", "\xA1"},
    {"&pound;", "\xA3"},  {"&yen;", "\xA5"},    {"&frac12;", "\xBD"}, {"&frac14;", "\xBC"},
    {"&frac34;", "\xBE"}, {"&deg;", "\xB0"},    {"&times;", "\xD7"},  {"&divide;", "\xF7"},
    {"&cent;", "\xA2"},   {"&brvbar;", "\xA6"}, {"&cedil;", "\xB8"},  {"&Ograve;", "\xD2"},
    {"&ograve;", "\xF2"}, {"&para;", "\xB6"},   {"&nbsp", " "},       {"&tilde;", "~"},
    {"&ndash;", "`"},     {"&rsquo;", "\x92"},  {"&ldquo;", "\""},    {"&rdquo;", "\""},
    {"&hellip;", "..."},
};
// Guards the entry count against an accidental edit of the table.
static_assert(sizeof kEntityTable / sizeof kEntityTable[0] == 97);

bool MayHoldEntity(std::string_view t) {
  // Looks at the first 31 "&" only: true for "&nbsp" or a ";" 3 to 7 bytes after the "&". Example:
  // "&amp;" has its ";" 4 bytes on.
  std::size_t at = 0;
  for (int k = 0; k < 31; ++k) {
    at = t.find('&', at);
    if (at == std::string_view::npos) return false;
    if (t.compare(at, 5, "&nbsp") == 0) return true;
    for (std::size_t j = 3; j <= 7; ++j)
      if (at + j < t.size() && t[at + j] == ';') return true;
    ++at;
  }
  return false;
}

}  // namespace

void DecodeEntities(std::string& text) {
  // Numeric references are decoded first, before any named entity.
  DecodeNumericRefs(text);
  if (!MayHoldEntity(text)) return;
  for (const EntityEntry& e : kEntityTable) {
    bool replaced = false;
    // The search goes on behind the replacement, so replaced text is never read again as the start
    // of another entity.
    for (std::size_t at = text.find(e.name); at != std::string::npos;
         at = text.find(e.name, at + e.by.size())) {
      text.replace(at, e.name.size(), e.by);
      replaced = true;
    }
    // Once a replacement leaves nothing that looks like an entity, the remaining table entries are
    // not searched.
    if (replaced && !MayHoldEntity(text)) return;
  }
}

void FoldUtf8Punctuation(std::string& text) {
  // Compacts in place: w never passes i, since every replacement is at most as long as what it
  // replaces.
  std::size_t w = 0;
  const std::size_t n = text.size();
  const auto at = [&](std::size_t i) -> unsigned char {
    return i < n ? static_cast<unsigned char>(text[i]) : 0;
  };
  for (std::size_t i = 0; i < n;) {
    const unsigned char c = at(i);
    // A space is dropped when the last byte written and the byte before it in the input are both
    // spaces, so runs of spaces shrink to one.
    if (c == ' ' && w > 0 && text[w - 1] == ' ' && i > 0 && text[i - 1] == ' ') {
      ++i;
      continue;
    }
    std::string_view by;
    std::size_t len = 0;
    // The listed three-byte sequences starting E2 80, and two starting EF BC, become the ASCII
    // text beside them; other sequences are copied byte by byte.
    if (c == 0xE2 && at(i + 1) == 0x80) {
      switch (at(i + 2)) {
        case 0x9C:
        case 0x9D:
          by = "\"";
          break;
        case 0x98:
        case 0x99:
          by = "'";
          break;
        case 0xA6:
          by = "...";
          break;
        default:
          break;
      }
      if (!by.empty()) len = 3;
    } else if (c == 0xEF && at(i + 1) == 0xBC && (at(i + 2) == 0x9F || at(i + 2) == 0x81)) {
      by = at(i + 2) == 0x9F ? "?" : "!";
      len = 3;
    } else if (c == 0xC2 && (at(i + 1) == 0xB4 || at(i + 1) == 0xB5)) {
      by = at(i + 1) == 0xB4 ? "'" : "\xB5";
      len = 2;
    } else if (c == 0xC3) {
      const unsigned char d = at(i + 1);
      static constexpr unsigned char kLetters[] = {0xA7, 0xA0, 0xA1, 0xA2, 0xA3, 0xA8, 0xA9, 0xAA};
      for (unsigned char l : kLetters) {
        if (d == l) {
          len = 2;
          break;
        }
      }
      if (len) {
        // The listed C3 sequences become one byte, the second byte plus 0x40: C3 A9 gives E9.
        text[w++] = static_cast<char>(d + 0x40);
        i += 2;
        continue;
      }
    }
    if (len) {
      // Every replacement is no longer than its sequence.
      for (char ch : by) text[w++] = ch;
      i += len;
      continue;
    }
    text[w++] = static_cast<char>(c);
    ++i;
  }
  text.resize(w);
}

void DecodeHtmlUrlEntities(std::string& text, int mode, int searchForKind) {
  // Only mode 1 is handled here; every other mode goes to the URL decoder unchanged.
  if (mode != 1) {
    DecodeUrlEntities(text, mode, searchForKind);
    return;
  }
  if (text.size() > kMaxCellBytes) text.resize(kMaxCellBytes);
  DecodeEntities(text);
  FoldUtf8Punctuation(text);
}

// ---------------------------------------------------------------- page links

namespace {

int DestinationIndex(int destination) {
  // Counter slot of each destination that takes links (codes 1, 2, 3 and 8); -1 for the rest,
  // whose links are neither passed on nor counted.
  switch (destination) {
    case 1:
      return 0;
    case 2:
      return 1;
    case 3:
      return 2;
    case 8:
      return 3;
    default:
      return -1;
  }
}

bool IsBinaryForLinks(unsigned char b) {
  // Unlike IsBinaryForScan, 0x02 counts as binary here; both treat form feed as binary.
  return b < 0x20 && b != '\r' && b != '\n' && b != '\t' && b != 0x15 && b != 0x1B && b != 0;
}

bool AnyWordIn(std::string_view text, const std::vector<std::string>& words) {
  for (const std::string& w : words)
    if (!w.empty() && ContainsNoCase(text, w)) return true;
  return false;
}

}  // namespace

// Scans a whole buffer for absolute addresses and, when the entry's attribute links are on, for
// href, src, framesource and action values. In crawler mode each link that passes the follow
// filters becomes a crawl job one level deeper; otherwise it goes to the destination. Returns 0
// when none was taken, 1 when some were, and 2 once a destination's counter passes 7. The base
// destination instead stores its first link in baseText and returns 1.
int CollectPageLinks(PageLinkContext& ctx, std::string_view page, CrawlEntry* entry,
                     std::string_view base, long long windowEnd, bool lastWindow, int destination,
                     bool crawlerMode, bool dedupe) {
  if (page.data() == nullptr) return 0;
  if (crawlerMode && entry == nullptr) return 0;
  const auto size = static_cast<long long>(page.size());
  const auto* p = reinterpret_cast<const unsigned char*>(page.data());
  const auto at = [&](long long i) -> int { return i >= 0 && i < size ? p[i] : -1; };
  const auto startsAt = [&](long long i, std::string_view what) {
    if (i < 0 || i + static_cast<long long>(what.size()) > size) return false;
    return EqualsFolded(page.substr(static_cast<std::size_t>(i), what.size()), what);
  };
  const bool attributes = crawlerMode && entry->htmlLinks;
  // Non-last crawler windows look for starts only up to windowEnd; values may read on past it.
  const long long scanEnd = crawlerMode && !lastWindow ? std::min(windowEnd, size) : size;
  const CrawlerLinkOptions* co = ctx.crawler;
  const int destIndex = DestinationIndex(destination);
  std::string link, resolved, last1, last2, domain, baseDomain;
  const bool haveBaseDomain = UrlDomain(base, baseDomain);
  int result = 0;

  for (long long i = 0; i < scanEnd; ++i) {
    if (ctx.operationCode && ctx.operationCode->load(std::memory_order_relaxed) == 0) break;
    if (ctx.skipFile && ctx.skipFile->load(std::memory_order_relaxed)) break;
    const unsigned char raw = p[i];
    // A binary byte ends a crawler scan and marks the entry as not HTML.
    if (crawlerMode && IsBinaryForLinks(raw)) {
      entry->html = entry->htmlLinks = false;
      break;
    }
    const int c = FoldByte(raw);
    int code = 0;
    std::size_t patLen = 0;
    long long value = -1;
    bool quoted = false;
    if (c == 'h' && (startsAt(i, "http://") || startsAt(i, "https://"))) {
      code = 1;
      patLen = 7;
      value = i;
    } else if (c == 'f' && startsAt(i, "ftp://")) {
      code = 2;
      patLen = 6;
      value = i;
    } else if (attributes && c == 'h' && startsAt(i, "href") && at(i - 1) != '.') {
      code = 3;
      patLen = 4;
      long long q = i + 4;
      // The "=" must come within 8 bytes after "href"; "javascript:" values are refused here as
      // well as fragments, mail and news.
      if (CountEquals(at, q, i + 12) == 1) {
        const int v = at(q), next = at(q + 1);
        if (v == '"' && next != '\'') {
          ++q;
          quoted = true;
        } else if (v == '\'' && next != '"') {
          ++q;
        } else if (v == '\\') {
          q += next == '\'' ? 2 : 1;
        }
        if (!(at(q) == '#' || startsAt(q, "mailto") || startsAt(q, "news:") ||
              startsAt(q, "javascript:")))
          value = q;
      }
    } else if (attributes &&
               ((c == 's' && startsAt(i, "src")) || (c == 'f' && startsAt(i, "framesource")))) {
      code = c == 's' ? 4 : 6;
      patLen = c == 's' ? 3 : 11;
      // src and framesource need exactly one "=" and an opening quote followed by a non-quote
      // byte, all within 6 bytes after the name.
      int others = 0;
      for (long long q = i + static_cast<long long>(patLen);
           q < i + static_cast<long long>(patLen) + 6; ++q) {
        const int x = at(q);
        if (x < 0) break;
        if (IsBlank(x)) continue;
        if (x == '"' || x == '\'') {
          const int y = at(q + 1);
          if (others == 1 && y != '"' && y != '\'' && y >= 0) {
            value = q + 1;
            quoted = x == '"';
          }
          break;
        }
        if (x != '=' || ++others > 1) break;
      }
    } else if (attributes && c == 'a' && startsAt(i, "action")) {
      code = 5;
      patLen = 6;
      long long q = i + 6;
      const int eq = CountEquals(at, q, i + 14);
      if (q < i + 14) {
        const int x = at(q);
        if (x == '"' || x == '\'') {
          const int y = at(q + 1);
          if (y != '"' && y != '\'' && y >= 0 && eq == 1) {
            value = q + 1;
            quoted = x == '"';
          }
        }
      }
    }
    if (code == 0 || value < 0) continue;

    // The value.
    PageSource src(page.data(), size, 0);
    bool stoppedAtGt = false;
    CollectValue(src, value, quoted, true, link, stoppedAtGt);
    // Skips the value's bytes so they are not searched again; max keeps i from moving backwards.
    i = std::max(i, src.Tell() - 1);
    if (code >= 3) {
      ResolveInto(base, link, resolved);
      link.swap(resolved);
    }
    if (crawlerMode) {
      // Crawled links lose their fragment: the first "#" not right after "&" cuts the link, so
      // "a.html#top" becomes "a.html" while "&#" references stay.
      for (std::size_t h = link.find('#'); h != std::string::npos; h = link.find('#', h + 1)) {
        if (h > 0 && link[h - 1] == '&') continue;
        link.resize(h);
        break;
      }
    }
    const auto tooShort = [&](std::size_t n, std::size_t floor) {
      return n < floor || n < patLen + 4;
    };
    if (tooShort(link.size(), 5)) continue;
    DecodeUrlEntities(link, 0, 0);
    if (co && co->autoUnescape) PercentDecode(link);
    TrimUrlEnd(link);
    DecodeNumericRefs(link);
    if (tooShort(link.size(), 4)) continue;
    // Only the last two links taken are remembered, and only links that pass this check replace
    // them.
    if (dedupe && (link == last1 || link == last2)) continue;
    last2.swap(last1);
    last1 = link;

    if (crawlerMode) {
      if (co) {
        // Restricting to the base's domain applies only when the base itself has one.
        if (co->restrictToDomain && haveBaseDomain &&
            (!UrlDomain(link, domain) || !EqualsFolded(domain, baseDomain)))
          continue;
        if (co->followUrlFilter && !entry->filterText.empty() &&
            !ContainsNoCase(link, entry->filterText))
          continue;
        // A follow filter function replaces the must and must-not word lists entirely.
        if (co->followFilter) {
          if (!co->followFilter(link)) continue;
        } else {
          if (!co->followMustContain.empty() && !AnyWordIn(link, co->followMustContain)) continue;
          if (AnyWordIn(link, co->followMustNotContain)) continue;
        }
        if (co->collectDomains && ctx.list &&
            UrlDomain(link, domain, co->domainEndingsCheck, co->domainEndings)) {
          if (co->domainLowerCase) domain = ToLowerCopy(domain);
          if (co->domainStandardForm) StandardDomainForm(domain);
          if (FindListItem(ctx.list->domainView(), domain, -1) < 0)
            ctx.list->AddDomainItem(domain, 0);
        }
      }
      const std::string level = Format("%d", entry->level + 1);
      // Both lists get the same job.
      entry->jobs.push_back(CrawlJob{link, level, entry->parent});
      entry->jobView.push_back(CrawlJob{link, level, entry->parent});
      result = 1;
      continue;
    }
    if (destination == kLinkDestinationBase) {
      ctx.baseText = link;
      return 1;
    }
    if (destIndex < 0) continue;
    if (ctx.addLink) ctx.addLink(destination, link);
    result = 1;
    // The counters belong to the context, so the eighth link to one destination, counted over all
    // calls, returns 2 at once.
    if (++ctx.counters[static_cast<std::size_t>(destIndex)] > 7) return 2;
  }
  return result;
}

}  // namespace lt
