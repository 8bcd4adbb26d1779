/*
 * Saves a list view to a session file and loads one back into the main, domain, proxy or crawler
 * lists. A file is an INI head (identification section, captions, settings snapshot) followed by
 * "[ROWS]" and the "[NLBR]", "[NLBV]" and "[NLBC]" sections. Each row is a run of lines whose
 * first two characters name the cell. SaveSession writes everything through an AtomicFile
 * committed at the end. LoadSession reads the head on the calling thread, may hand a crawler
 * session to the crawler window, then starts a worker whose Loader streams the rows through
 * LineReader and ends in Finish. The commands refuse to start while operationCode is set or a
 * worker runs.
 */
#include "persist/session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "list/list_kinds.h"
#include "platform/atomic_file.h"
#include "platform/ini.h"
#include "platform/text.h"

namespace lt {

namespace {

// Written first on save; a file is recognised by its U0 key, not by this line.
constexpr std::string_view kHeaderLine = "[Linktrawl Session file]\r\n";
constexpr std::size_t kHeadLimit = 16u << 20;  // the INI part never comes near this
constexpr std::size_t kReadBuffer = 1u << 20;

void Tell(UiPort& ui, const std::string& text, MsgIcon icon = MsgIcon::kInformation) {
  ui.MessageBox(text, kProgramName, icon, MsgButtons::kOk);
}

// The test is case-folded, so "a.RPT" counts, and so does ".rpt" on its own.
bool EndsWithRpt(std::string_view path) {
  return path.size() > 3 && EqualsFolded(path.substr(path.size() - 4), ".rpt");
}

std::string Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return std::string(s);
}

// Reads a file line by line through one buffer, without the LF and one CR
// before it. A line longer than kLineKeep bytes comes cut to that length (its
// rest is read past), so that a file without line breaks cannot fill the
// memory; no cell or value of a session is that long.
class LineReader {
 public:
  ~LineReader() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Open(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return false;
    buffer_.resize(kReadBuffer);
    return true;
  }
  // The view handed out points into buffer_ or carry_ and holds only until the next call.
  bool Next(std::string_view& line) {
    carry_.clear();
    for (;;) {
      if (pos_ < end_) {
        const char* start = buffer_.data() + pos_;
        const void* lf = std::memchr(start, '\n', end_ - pos_);
        if (lf) {
          const std::size_t n = static_cast<const char*>(lf) - start;
          pos_ += n + 1;
          // The whole line lay in the buffer with nothing carried over, so it is handed out in
          // place, cut to kLineKeep.
          if (carry_.empty() && !cut_) {
            line = std::string_view(start, std::min(n, kLineKeep));
          } else {
            Keep(start, n);
            line = carry_;
          }
          cut_ = false;
          if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
          return true;
        }
        // There is no line break in the rest of the buffer, so that part is kept and the buffer is
        // refilled.
        Keep(start, end_ - pos_);
        pos_ = end_;
      }
      if (eof_) break;
      const ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
      if (got < 0 && errno == EINTR) continue;
      // End of file and a read error both end reading; error() tells them apart.
      if (got <= 0) {
        eof_ = true;
        error_ = got < 0;
        continue;
      }
      pos_ = 0;
      end_ = static_cast<std::size_t>(got);
    }
    // A last line without a line break is still returned; an empty carry means the file is done.
    if (carry_.empty()) return false;
    cut_ = false;
    line = carry_;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return true;
  }
  bool error() const { return error_; }

  static constexpr std::size_t kLineKeep = 1 << 16;

 private:
  // Once the carry is full, room is 0 and the rest is dropped. With 65530 bytes kept and 10 more
  // coming, 6 are taken and the line is marked cut.
  void Keep(const char* p, std::size_t n) {
    const std::size_t room = kLineKeep - std::min(kLineKeep, carry_.size());
    if (n > room) cut_ = true;
    carry_.append(p, std::min(n, room));
  }

  int fd_ = -1;
  std::vector<char> buffer_;
  std::size_t pos_ = 0, end_ = 0;
  std::string carry_;
  bool cut_ = false;  // the current line has passed kLineKeep
  bool eof_ = false;
  bool error_ = false;
};

// The INI part of a session: everything before its "[ROWS]" line.
bool ReadSessionHead(const std::string& path, IniFile& ini) {
  // The head's lines are joined again with CR LF and parsed in one go. Reading stops at "[ROWS]"
  // or once the text passes kHeadLimit bytes.
  LineReader reader;
  if (!reader.Open(path)) return false;
  std::string text;
  std::string_view line;
  while (reader.Next(line)) {
    if (line == "[ROWS]" || text.size() > kHeadLimit) break;
    text.append(line);
    text.append("\r\n");
  }
  // A read error rejects the head even when some text was read.
  if (reader.error()) return false;
  ini.Parse(text);
  return true;
}

// The identification section, or nullptr when the file is no session.
const char* IdentSection(const IniFile& ini) {
  // LTSfile is tried first. RPLFile is tried only when LTSfile's U0 is missing or "0". U0=3 names
  // LTSfile, while U0=abc names nothing.
  const std::string u0 = ini.Get("LTSfile", "U0", "0", 4);
  if (u0 != "0") return std::atoi(u0.c_str()) != 0 ? "LTSfile" : nullptr;
  return std::atoi(ini.Get("RPLFile", "U0", "0", 4).c_str()) != 0 ? "RPLFile" : nullptr;
}

// Only line breaks call for the "E" form, so a backslash in an unescaped cell is written and read
// back as it stands.
bool NeedsEscape(std::string_view s) {
  return s.find_first_of("\r\n") != std::string_view::npos;
}

// Backslashes are doubled so that a written backslash followed by n cannot be read back as a line
// break.
void AppendEscaped(std::string& out, std::string_view s) {
  for (char c : s) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\\') {
      out += "\\\\";
    } else {
      out += c;
    }
  }
}

// Only backslash-r, backslash-n and a doubled backslash are decoded. Any other backslash is kept,
// including a lone one at the end, and the output stops at kMaxCellBytes.
void Unescape(std::string& out, std::string_view s) {
  out.clear();
  for (std::size_t i = 0; i < s.size() && out.size() < kMaxCellBytes; ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      const char n = s[i + 1];
      if (n == 'r' || n == 'n' || n == '\\') {
        out += n == 'r' ? '\r' : n == 'n' ? '\n' : '\\';
        ++i;
        continue;
      }
    }
    out += s[i];
  }
}

// The row dump's cell: a CR LF pair becomes one blank, a lone CR or LF too.
void AppendCleaned(std::string& out, std::string_view s) {
  // A CR LF pair gives one blank, not two: "a", CR, LF, "b" becomes "a b".
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
      out += ' ';
      ++i;
    } else {
      out += (s[i] == '\r' || s[i] == '\n') ? ' ' : s[i];
    }
  }
}

// Saved codes 1, 2, 3, 8 and 9 replace the list kind with a fixed kind; any other code keeps the
// kind. So "5;2" gives 22 and "5;4" gives 5.
int MapListCode(int kind, int code) {
  switch (code) {
    case 1:
      return 21;
    case 2:
      return 22;
    case 3:
      return 23;
    case 8:
      return 24;
    case 9:
      return 20;
    default:
      return kind;
  }
}

// Visit reports a section with an empty key, which writes the section header; every other entry
// writes key=value.
void WriteIniText(const IniFile& ini, AtomicFile* file) {
  ini.Visit([file](std::string_view section, std::string_view key, std::string_view value) {
    if (key.empty())
      WriteIniLine(section, {}, {}, file);
    else
      WriteIniLine({}, key, value, file);
  });
}

// ---------------------------------------------------------------- loader

struct LoadPlan {
  std::string path;  // the file read: ctx.sessionPath when the load began
  // Parsed on the calling thread before the worker starts.
  IniFile head;
  int captionCount = 0;
  std::array<std::string, kListColumns> captions;
};

// One Loader serves one load and runs on the load worker. cells_ gathers one row's cells until the
// next "01" or "E1" line, a section header or the end flushes them through AddPending.
class Loader {
 public:
  Loader(SessionContext& ctx, std::shared_ptr<LoadPlan> plan) : ctx_(ctx), plan_(std::move(plan)) {
    for (auto& c : cells_) c.reserve(kMaxCellBytes + 1);
  }
  void Run();

 private:
  MainList& list() { return ctx_.list; }
  bool MainTarget() const { return target_ == &ctx_.list.view(); }
  void PrepareMainList();
  // Reads cell lines until a section header or the end; returns the header.
  std::string ReadRows(LineReader& reader);
  void AddPending();
  void Finish(bool stopped);

  SessionContext& ctx_;
  std::shared_ptr<LoadPlan> plan_;
  // The list receiving rows. A crawler restore moves it from the main list to each crawler list in
  // turn.
  ListView* target_ = nullptr;
  std::array<std::string, kListColumns> cells_;
  // Tracks whether column 0 stayed in case-folded ascending order across the added rows; the
  // result goes into sortedByColumn0 at the end.
  std::string lastKey_;
  bool inOrder_ = true;
  int added_ = 0;
  int sinceCount_ = 0;
  // The mode at the start. A crawler restore changes ctx_.loadMode while reading, and Finish needs
  // the first mode.
  int firstMode_ = 0;
  bool opened_ = false;
};

void Loader::PrepareMainList() {
  MainList& l = list();
  const IniFile& ini = plan_->head;
  // The list kind and the code of the list window that saved it.
  const std::string r14 = Trim(ini.Get("OPTIONS", "R14", "0;0", 8));
  // R14 is "kind;code". "3;0" keeps kind 3, "3;9" gives 20 before the range check, and a kind out
  // of range becomes 0.
  int kind = std::atoi(r14.c_str());
  const std::size_t semi = r14.find(';');
  if (semi != std::string::npos) kind = MapListCode(kind, std::atoi(r14.c_str() + semi + 1));
  if (kind < 0 || kind >= kListKindCount) kind = 0;
  // The widths: "flag;csize;w0;...;w8;".
  l.sessionWidths.fill(0);
  const std::string r9 = ini.Get("OPTIONS", "R9", "", 256);
  // The numbers after ";csize;" are widths in column order. "1;csize;120;80;" gives 120 and 80 and
  // leaves the rest at 0.
  const std::size_t cs = r9.find(";csize;");
  if (cs != std::string::npos) {
    const char* p = r9.c_str() + cs + 7;
    for (int c = 0; c < kListColumns && *p; ++c) {
      l.sessionWidths[c] = std::atoi(p);
      const char* next = std::strchr(p, ';');
      if (!next) break;
      p = next + 1;
    }
  }
  l.sessionColumnCount = plan_->captionCount;

  // The status text is read before the list is cleared, so a transfer file can show it again
  // below.
  const std::string part1 = l.savedStatus(1);
  l.ListKind = kind;
  l.ClearMainList(0);
  l.ApplyListKind(1, l.searchForKind);
  // The saved captions; when they differ from the kind's own, the columns
  // are rebuilt once more from the captions so that types and menus follow.
  const int n = std::min(l.columnCount(), plan_->captionCount);
  bool differ = false;
  for (int c = 0; c < n; ++c) {
    if (l.view().ColumnCaption(c) != plan_->captions[c]) {
      l.view().SetColumnCaption(c, plan_->captions[c]);
      differ = true;
    }
  }
  if (differ) {
    // previousListKind is saved around the second ApplyListKind, so the kind recorded before the
    // load survives the kDeletedColumn detour.
    const int previous = l.previousListKind;
    l.ListKind = kind::kDeletedColumn;
    l.ApplyListKind(1, l.searchForKind);
    l.ListKind = kind;
    l.previousListKind = previous;
  }
  ctx_.listSettingsChanged = true;
  ctx_.fileCount = std::atoi(ini.Get("LTSfile", "U6", "2", 16).c_str());
  if (!ctx_.transferFile) {
    l.SetStatusText(ctx_.sessionPath, 0, 0);
    l.SetStatusText(ctx_.sessionFromText, 1, 0);
  } else if (!part1.empty()) {
    l.SetStatusText(part1, 1, 0);
  }
  // A Status column the session had but its captions lost comes back.
  const int sc = ctx_.restoreStatusColumn;
  // Only columns 1 to 8 are restored, and only when the caption there is not already "Status" in
  // any case.
  if (sc >= 1 && sc <= 8 && !EqualsFolded(l.view().ColumnCaption(sc), "Status")) {
    if (l.view().InsertColumn(sc, "Status", 100) >= 0) {
      l.DeriveColumnTypes();
      ctx_.statusColumn = sc;
    }
  }
}

void Loader::AddPending() {
  MainList& l = list();
  const int mode = ctx_.loadMode;
  // Only cells the list has count: a row whose text all lies beyond the
  // main list's columns would be added blank (and not saved again).
  const bool mainList = mode == kLoadReplace || mode == kLoadAppend;
  const std::size_t counted =
      mainList ? std::min<std::size_t>(cells_.size(), std::max(l.columnCount(), 1)) : cells_.size();
  bool any = false;
  for (std::size_t i = 0; i < counted; ++i) any = any || !cells_[i].empty();
  if (!any) {
    for (auto& c : cells_) c.clear();
    return;
  }
  if (mode == kLoadReplace || mode == kLoadAppend) {
    for (int i = 0; i < 7; ++i) l.pendingColumnText[i].assign(cells_[i + 2]);
    if (l.AddListItem(cells_[0], cells_[1], 0) >= 0) {
      ++added_;
      // A single key below the one before clears inOrder_ for good.
      if (inOrder_ && !lastKey_.empty() && CompareFolded(lastKey_, cells_[0]) > 0) inOrder_ = false;
      lastKey_.assign(cells_[0]);
      // The row count shown is refreshed on every 49th added row.
      if (++sinceCount_ == 49) {
        sinceCount_ = 0;
        l.ShowRowCount(-1);
      }
    }
  } else if (mode == kLoadRemoveOther) {
    if (l.AddDomainItem(cells_[0], 0) >= 0) ++added_;
  } else if (target_) {
    // The proxy list hands out row ids of its own, which a counted param
    // could meet: its rows come without one.
    if (mode == kLoadProxyList) ctx_.smallParamCounter = 0;
    // Small lists take four cells here; the fifth and sixth cells are set after.
    const int row =
        AddSmallRow(*target_, cells_[0], cells_[1], cells_[2], cells_[3], false,
                    &ctx_.smallItemCounter, &ctx_.smallParamCounter, target_->ColumnCount());
    if (row >= 0) {
      ++added_;
      if (!cells_[4].empty()) target_->SetCellText(row, 4, cells_[4]);
      if (!cells_[5].empty()) target_->SetCellText(row, 5, cells_[5]);
    }
  }
  for (auto& c : cells_) c.clear();
}

// Reads row lines until a section header, the end or a cancel. Returns the header's first 15
// characters, or an empty string in the other cases.
std::string Loader::ReadRows(LineReader& reader) {
  for (auto& c : cells_) c.clear();
  std::string_view line;
  for (;;) {
    if (list().operationCode.load() == 0 || ctx_.stopRequest.load()) return {};
    if (ctx_.loadMode == kLoadCrawlPages && !ctx_.crawlPageView) return {};
    if (!reader.Next(line)) return {};
    int n = 0;
    bool escapedLine = false;
    if (line.size() >= 2 && line[1] >= '0' && line[1] <= '9') {
      if (line[0] >= '0' && line[0] <= '9') {
        n = (line[0] - '0') * 10 + (line[1] - '0');
      } else if (line[0] == 'E') {
        n = line[1] - '0';
        escapedLine = true;
      }
    }
    if (n < 1 || n > 9) {
      if (!line.empty() && line[0] == '[') return std::string(line.substr(0, 15));
      continue;
    }
    // A "01" line begins a new row, so the cells gathered so far are added first.
    if (n == 1) AddPending();
    std::string& cell = cells_[n - 1];
    // A bare "0n" or "En" clears that cell.
    if (line.size() < 3) {
      cell.clear();
    } else if (escapedLine) {
      Unescape(cell, line.substr(2));
    } else {
      cell.assign(CutCell(line.substr(2)));
    }
  }
}

void Loader::Run() {
  MainList& l = list();
  const int mode = ctx_.loadMode;
  firstMode_ = mode;
  if (mode == kLoadProxyList) {
    target_ = ctx_.proxyView;
  } else if (mode == kLoadRemoveOther) {
    target_ = &l.domainView();
  } else {
    target_ = &l.view();
  }
  // A proxy load with no proxy list goes straight to Finish.
  if (!target_) {
    Finish(false);
    return;
  }
  // The file is opened before anything changes: a file that went away
  // leaves the list as it was.
  LineReader reader;
  if (!reader.Open(plan_->path)) {
    if (!ctx_.transferFile)
      Tell(l.ui(), Format("Can not open %s !", plan_->path.c_str()), MsgIcon::kError);
    Finish(true);
    return;
  }
  opened_ = true;
  if (!ctx_.transferFile && mode < 2) target_->SetAutoSort(AutoSort::kOff);
  // Only a replace load keeps a Status column to restore.
  if (mode != kLoadReplace) ctx_.restoreStatusColumn = -1;
  if (mode == kLoadReplace) PrepareMainList();
  if (mode == kLoadAppend) {
    // Appended rows follow the present ones.
    l.itemCounter = l.view().RowCount() - 1;
    if (l.itemCounter >= 0) lastKey_ = l.view().CellText(l.itemCounter, 0);
  }
  std::string_view line;
  bool found = false;
  // Head lines are read past. A file without "[ROWS]" adds no row but still ends in Finish.
  while (!ctx_.stopRequest.load() && reader.Next(line)) {
    if (line == "[ROWS]") {
      found = true;
      break;
    }
  }
  if (found) {
    std::string section = ReadRows(reader);
    // The crawler's lists follow the main rows when the crawler restores.
    if (ctx_.crawlerRestore) {
      while (!section.empty()) {
        // The last main row is added before the target changes; otherwise it would land in the
        // crawler list.
        AddPending();
        const int at = ctx_.loadMode;
        ListView* next = nullptr;
        // Sections are taken only in the order pages, jobs, base URLs, and only when ctx_ holds a
        // row count for that list. Any other header ends the restore.
        if (at < kLoadCrawlPages && ctx_.crawlPageRows > 0 && section == "[NLBR]") {
          ctx_.loadMode = kLoadCrawlPages;
          next = ctx_.crawlPageView;
        } else if (at < kLoadCrawlJobs && ctx_.crawlJobRows > 0 && section == "[NLBV]") {
          ctx_.loadMode = kLoadCrawlJobs;
          next = ctx_.crawlJobView;
        } else if (at < kLoadBaseUrls && ctx_.baseUrlView && ctx_.collectBaseUrls &&
                   ctx_.baseUrlRows >= 1 && section == "[NLBC]") {
          ctx_.loadMode = kLoadBaseUrls;
          next = ctx_.baseUrlView;
        }
        if (!next) break;
        target_ = next;
        ctx_.smallItemCounter = -1;
        ctx_.smallParamCounter = 0;
        section = ReadRows(reader);
      }
    }
  }
  // The final row of the file has no "01" line after it, so it is added here.
  AddPending();
  if (!ctx_.transferFile && MainTarget() && mode < 2) ctx_.sessionLoaded = true;
  Finish(ctx_.stopRequest.load());
}

// Runs at every end of a load, including one that could not start. It reports the result, restores
// auto-sort and clears the per-load state.
void Loader::Finish(bool stopped) {
  MainList& l = list();
  const int mode = firstMode_;
  const bool crawled = ctx_.crawlPageRows > 0 || ctx_.crawlJobRows > 0 || ctx_.baseUrlRows > 0;
  ListView* shown = mode == kLoadProxyList     ? ctx_.proxyView
                    : mode == kLoadRemoveOther ? &l.domainView()
                                               : &l.view();
  if (mode == kLoadRemoveOther) {
    if (l.domainView().RowCount() > 0) {
      if (ctx_.removeDomainRows) {
        ctx_.removeDomainRows();
      } else {
        ListView& v = l.view();
        // Without a removeDomainRows hook, rows whose column-0 text is found in the domain list
        // are deleted, from the bottom up.
        for (int r = v.RowCount() - 1; r >= 0; --r) {
          if (FindListItem(l.domainView(), v.CellText(r, 0), -1) >= 0) v.DeleteRow(r);
        }
        l.itemCounter = v.RowCount() - 1;
        l.ShowRowCount(-1);
      }
    }
  } else {
    if (shown && shown->RowCount() > 0) l.SelectListRow(*shown, 0, true);
    if (!crawled && !ctx_.crawlerRestore && !stopped && !ctx_.transferFile) {
      if (mode == kLoadReplace || mode == kLoadAppend) {
        if (ctx_.reportResult) {
          ctx_.reportResult(added_, mode);
        } else {
          const char* noun = (l.searchForKind >= 4 || l.ListKind != 0) ? "Item" : "Url";
          // For URL lists, one replaced row gives "1 Url found !", three appended rows give "3
          // Urls added.", and none gives "No Urls found !".
          std::string text = added_ >= 1 ? Format("%d %s%s", added_, noun, added_ > 1 ? "s" : "")
                                         : Format("No %ss", noun);
          text += mode == kLoadAppend ? " added." : " found !";
          Tell(l.ui(), text);
        }
      } else if (mode == kLoadProxyList) {
        // Told below, also when stopped.
      } else {
        Tell(l.ui(), "Session has been loaded !");
      }
    }
    if (opened_ && (mode == kLoadReplace || mode == kLoadAppend)) {
      l.itemCounter = l.view().RowCount() - 1;
      l.ShowRowCount(-1);
      // The sorted flag survives only if every added key was in order and, for an append, the list
      // was already sorted.
      l.sortedByColumn0 = inOrder_ && (mode == kLoadReplace || l.sortedByColumn0);
    }
  }
  // A transfer file is deleted once read, and its path is forgotten.
  if (ctx_.transferFile) {
    ::unlink(ctx_.sessionPath.c_str());
    ctx_.sessionPath.clear();
  }
  // Auto-sort comes back for the shown list and for a crawler list that received the last rows.
  if (shown) shown->SetAutoSort(AutoSort::kAscending);
  if (target_ && target_ != shown) target_->SetAutoSort(AutoSort::kAscending);
  if (ctx_.commandLineTask && ctx_.continueCommandLine) ctx_.continueCommandLine();
  // The proxy list window waits for the end of its load, whatever it was.
  if (mode == kLoadProxyList && ctx_.reportProxyResult)
    ctx_.reportProxyResult(stopped || !opened_ ? -1 : added_);
  // Clearing operationCode is what lets the next load or save start.
  l.operationCode.store(0);
  ctx_.transferFile = false;
  ctx_.crawlerRestore = false;
  ctx_.crawlPageRows = ctx_.crawlJobRows = ctx_.baseUrlRows = 0;
}

}  // namespace

// ---------------------------------------------------------------- writing

int WriteIniLine(std::string_view section, std::string_view key, std::string_view value,
                 AtomicFile* file) {
  // Each line is written with its line break in front and none after, so each line ends with the
  // next write. ("LTSfile", "U0", "3") gives CR LF CR LF "[LTSfile]" CR LF CR LF "U0=3".
  if (!file) return 0;
  std::string out;
  if (!section.empty()) {
    out += "\r\n\r\n[";
    out += section;
    out += "]\r\n";
  }
  if (!key.empty()) {
    out += "\r\n";
    out += key;
    out += '=';
  }
  out += value;
  file->Write(out);
  return 1;
}

int WriteSessionHeader(SessionContext& ctx, const ListView& view, const std::string& path,
                       AtomicFile* file, int listCode) {
  if (!file) return 0;
  MainList& l = ctx.list;
  file->Write(kHeaderLine);
  // Both identification values are non-zero, which IdentSection needs to accept the file.
  if (EndsWithRpt(path)) {
    WriteIniLine("RPLfile", "U0", "100", file);
  } else {
    WriteIniLine("LTSfile", "U0", "3", file);
  }
  const std::time_t now = std::time(nullptr);
  // The trailing line break of ctime's text is cut off.
  std::string when = std::ctime(&now) ? std::ctime(&now) : "";
  when = when.substr(0, when.find_first_of("\r\n"));
  const int columns = view.ColumnCount();
  WriteIniLine({}, "U1", when, file);
  // U2, U3, U6 and U7 are read back as the caption count, the Status column, the file count and
  // the crawler list counts.
  WriteIniLine({}, "U2", std::to_string(columns), file);
  WriteIniLine({}, "U3", std::to_string(ctx.statusColumn), file);
  WriteIniLine({}, "U4", ctx.listSettingsChanged ? "1" : "0", file);
  WriteIniLine({}, "U5", "020703", file);
  WriteIniLine({}, "U6", std::to_string(ctx.fileCount), file);
  WriteIniLine({}, "U7",
               Format("%d;%d;%d;%d;", ctx.crawlPageRows, ctx.crawlJobRows, ctx.baseUrlRows,
                      ctx.crawlPageColumns),
               file);
  for (int i = 0; i < columns && i < kListColumns; ++i)
    WriteIniLine({}, Format("H%d", i), view.ColumnCaption(i), file);

  // The settings snapshot, then the list's own keys.
  IniFile snapshot;
  if (ctx.writeSettings) ctx.writeSettings(snapshot);
  // A one-column list saved with code 1 is written as code 9.
  if (listCode == 1 && columns == 1) listCode = 9;
  snapshot.Set("OPTIONS", "R14", Format("%d;%d", l.ListKind, listCode));
  // A width list is built only when the settings hook wrote none, in the "1;csize;w0;...;" form
  // that PrepareMainList reads.
  if (!snapshot.Has("OPTIONS", "R9")) {
    std::string r9 = "1;csize;";
    for (int c = 0; c < kListColumns; ++c)
      r9 += Format("%d;", c < l.columnCount() ? l.view().ColumnWidth(c) : 0);
    snapshot.Set("OPTIONS", "R9", r9);
  }
  const bool crawlerLists = ctx.crawlPageRows > 0 || ctx.baseUrlRows > 0;
  for (const char* resv : {"RESV1", "RESV2"}) snapshot.AddSection(resv);
  if (crawlerLists && ctx.writeInetSettings) ctx.writeInetSettings(snapshot);
  WriteIniText(snapshot, file);
  return 1;
}

void WriteSessionRows(const ListView& view, int mode, std::string& line, AtomicFile& file) {
  const int columns = view.ColumnCount();
  const int rows = view.RowCount();
  if (columns < 1 || columns > kListColumns || rows < 1) return;
  // The selected rows are counted first, and the walk stops once that many are written.
  const int selected = mode == kSaveSelected ? view.SelectedCount() : 0;
  if (mode == kSaveSelected && selected < 1) return;
  RowData data;
  int met = 0;
  int row = mode == kSaveSelected ? view.NextWithState(-1, kRowSelected) : 0;
  while (row >= 0 && row < rows) {
    data = view.GetRow(row);
    line.clear();
    for (int c = 0; c < columns; ++c) {
      const std::string_view text =
          c < static_cast<int>(data.cells.size()) ? CutCell(data.cells[c]) : std::string_view();
      // Empty cells after the first are left out. The first cell is always written, because its
      // line starts the row on reading.
      if (c > 0 && text.empty()) continue;
      if (mode == kSaveRowDump) {
        line += static_cast<char>('0');
        line += static_cast<char>('1' + c);
        AppendCleaned(line, text);
      } else if (NeedsEscape(text)) {
        line += 'E';
        line += static_cast<char>('1' + c);
        AppendEscaped(line, text);
      } else {
        line += '0';
        line += static_cast<char>('1' + c);
        line += text;
      }
      line += "\r\n";
    }
    // The row dump adds a "99" line holding the image and the param cut to 32 bits.
    if (mode == kSaveRowDump)
      line += Format("99%d;%ld\r\n", data.image,
                     static_cast<long>(static_cast<std::int32_t>(data.param)));
    file.Write(line);
    if (mode == kSaveSelected) {
      if (++met >= selected) break;
      row = view.NextWithState(row, kRowSelected);
    } else {
      ++row;
    }
  }
}

// Returns 0 when there is nothing to save, -1 when the file could not be written, and otherwise
// the number of rows saved.
int SaveSession(SessionContext& ctx, const ListView& view, const std::string& path, int mode,
                int listCode) {
  const int columns = view.ColumnCount();
  if (columns < 1 || columns > kListColumns) return 0;
  const int rows = view.RowCount();
  if (rows < 1) return 0;
  const int selected = mode == kSaveSelected ? view.SelectedCount() : rows;
  if (selected < 1) return 0;

  MainList& l = ctx.list;
  ctx.crawlPageRows = ctx.crawlJobRows = ctx.baseUrlRows = ctx.crawlPageColumns = 0;
  // Only a full save of the main list with code 0 carries the crawler lists, whose counts go into
  // the head's U7.
  const bool mainSave = &view == &l.view() && mode == kSaveFull && listCode == 0;
  if (mainSave) {
    if (ctx.crawlPageView) {
      ctx.crawlPageRows = ctx.crawlPageView->RowCount();
      ctx.crawlPageColumns = ctx.crawlPageView->ColumnCount();
    }
    if (ctx.crawlJobView) ctx.crawlJobRows = ctx.crawlJobView->RowCount();
    if (ctx.baseUrlView) ctx.baseUrlRows = ctx.baseUrlView->RowCount();
  }

  AtomicFile file;
  auto fail = [&] {
    Tell(l.ui(), Format("%s %s !", "Can not create", path.c_str()), MsgIcon::kError);
    ctx.crawlPageRows = ctx.crawlJobRows = ctx.baseUrlRows = ctx.crawlPageColumns = 0;
    return -1;
  };
  if (!file.Open(path, false)) return fail();
  if (mode != kSaveRowDump && !WriteSessionHeader(ctx, view, path, &file, listCode)) return -1;

  std::string line;
  line.reserve(11524);
  // A row dump has no head and no "[ROWS]" line.
  if (mode != kSaveRowDump) file.Write("\r\n\r\n[ROWS]\r\n");
  WriteSessionRows(view, mode, line, file);
  // The three crawler headers are always written, empty or not.
  file.Write("\r\n\r\n[NLBR]\r\n");
  if (mainSave && ctx.crawlPageRows > 0 && ctx.crawlPageView)
    WriteSessionRows(*ctx.crawlPageView, kSaveFull, line, file);
  file.Write("\r\n\r\n[NLBV]\r\n");
  if (mainSave && ctx.crawlJobRows > 0 && ctx.crawlJobView)
    WriteSessionRows(*ctx.crawlJobView, kSaveFull, line, file);
  file.Write("\r\n\r\n[NLBC]\r\n");
  if (mainSave && ctx.baseUrlRows > 0 && ctx.baseUrlView)
    WriteSessionRows(*ctx.baseUrlView, kSaveFull, line, file);
  if (!file.Commit()) return fail();
  ctx.crawlPageRows = ctx.crawlJobRows = ctx.baseUrlRows = ctx.crawlPageColumns = 0;
  if (ctx.writeRowColour && mode != kSaveRowDump) ctx.writeRowColour();
  return mode == kSaveSelected ? selected : rows;
}

// ---------------------------------------------------------------- reading

bool IsSessionFile(const std::string& path) {
  IniFile ini;
  return ReadSessionHead(path, ini) && IdentSection(ini) != nullptr;
}

// operationCode is set at once and set back to 0 on every early return, so it marks only a load
// under way.
bool LoadSession(SessionContext& ctx, int mode, bool remember) {
  MainList& l = ctx.list;
  if (l.WorkerRunning()) return false;
  ctx.loadMode = mode;
  l.operationCode.store(5);
  ctx.stopRequest.store(false);
  if (mode == kLoadReplace || mode == kLoadAppend) {
    ctx.previousSearchForKind = l.searchForKind;
    l.previousListKind = l.ListKind;
  }
  auto plan = std::make_shared<LoadPlan>();
  plan->path = ctx.sessionPath;
  if (!ReadSessionHead(plan->path, plan->head)) {
    if (!ctx.transferFile)
      Tell(l.ui(), Format("Can not open %s !", ctx.sessionPath.c_str()), MsgIcon::kError);
    l.operationCode.store(0);
    return false;
  }
  const IniFile& ini = plan->head;

  // A session with crawler lists is loaded from the crawler window.
  if (mode == kLoadReplace && !ctx.crawlerRestore && ctx.openCrawlerForSession) {
    // U7 holds four counts: "3;0;1;4;" gives 3 page rows, 0 job rows, 1 base URL row and 4 page
    // columns.
    const std::string u7 = ini.Get("LTSfile", "U7", "0;0;0", 64);
    int v[4] = {0, 0, 0, 0};
    const char* p = u7.c_str();
    for (int i = 0; i < 4 && p; ++i) {
      v[i] = std::atoi(p);
      p = std::strchr(p, ';');
      if (p) ++p;
    }
    ctx.crawlPageRows = v[0];
    ctx.crawlJobRows = v[1];
    ctx.baseUrlRows = v[2];
    ctx.crawlPageColumns = v[3];
    if (ctx.crawlPageRows > 0 || ctx.baseUrlRows >= 1) {
      l.operationCode.store(0);
      ctx.openCrawlerForSession();
      return true;
    }
    // Counts that do not send the load to the crawler are cleared again.
    ctx.crawlPageRows = ctx.crawlJobRows = ctx.baseUrlRows = ctx.crawlPageColumns = 0;
  }

  if (mode == kLoadReplace || mode == kLoadAppend) {
    const char* ident = IdentSection(ini);
    if (!ident) {
      l.operationCode.store(0);
      return false;
    }
    if (mode == kLoadReplace) {
      ctx.sessionFromText = Format("Session from %s", ini.Get(ident, "U1", "", 256).c_str());
      if (!ctx.transferFile) l.SetStatusText(ctx.sessionFromText, 1, 0);
      plan->captionCount = std::atoi(ini.Get(ident, "U2", "0", 16).c_str());
      // The caption count is kept to 0 through 9: 12 becomes 9, and -3 becomes 0.
      if (plan->captionCount > 8) plan->captionCount = 9;
      if (plan->captionCount < 0) plan->captionCount = 0;
      ctx.restoreStatusColumn = std::atoi(ini.Get(ident, "U3", "-1", 16).c_str());
      for (int i = 0; i < plan->captionCount; ++i)
        plan->captions[i] = ini.Get(ident, Format("H%d", i), " ", 32);
      if (ctx.readSettings) ctx.readSettings(plan->head);
    }
    l.SetStatusText("", 0, 0);
  }
  if (mode == kLoadReplace && remember) {
    PushRecentPath(ctx.recentSessions, ctx.sessionPath, kRecentSessionCount);
    if (ctx.recentSessionsChanged) ctx.recentSessionsChanged();
  }
  // The worker shares the plan by value and ctx by reference, so ctx must outlive the load.
  if (l.StartWorker([&ctx, plan] { Loader(ctx, plan).Run(); })) return true;
  l.operationCode.store(0);
  return false;
}

bool LoadProxySession(SessionContext& ctx, ListView& proxies, const std::string& path) {
  if (ctx.list.operationCode.load() != 0) return false;
  ctx.proxyView = &proxies;
  // The rows go behind those the list holds.
  ctx.smallItemCounter = proxies.RowCount();
  ctx.smallParamCounter = 0;
  // The loader reads the path it was started with; the main list's session
  // (which "Save changes" writes back to) stays the one it was.
  std::string kept = std::move(ctx.sessionPath);
  // LoadSession copies the path into its plan before returning, so ctx.sessionPath can be put back
  // right away.
  ctx.sessionPath = path;
  const bool started = LoadSession(ctx, kLoadProxyList, false);
  ctx.sessionPath = std::move(kept);
  return started;
}

// ---------------------------------------------------------------- recent sessions

void PushRecentPath(std::vector<std::string>& list, std::string_view path, std::size_t limit) {
  // A case-folded match moves the stored entry to the front and keeps its spelling: pushing "B"
  // onto a, b, c gives b, a, c.
  for (std::size_t k = 0; k < list.size(); ++k) {
    if (EqualsFolded(list[k], path)) {
      if (k == 0) return;
      std::rotate(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(k),
                  list.begin() + static_cast<std::ptrdiff_t>(k) + 1);
      return;
    }
  }
  list.insert(list.begin(), std::string(path));
  // A new path goes first, and the oldest entries beyond the limit fall off.
  if (list.size() > limit) list.resize(limit);
}

std::vector<std::string> ReadRecentSessions(const std::string& file) {
  IniFile ini;
  std::vector<std::string> out;
  if (!ini.Load(file)) return out;
  // Empty keys are skipped, so gaps between RSFn keys close up.
  for (int i = 0; i < kRecentSessionCount; ++i) {
    std::string v = ini.Get("SESSIONS", Format("RSF%d", i), "", 260);
    if (!v.empty()) out.push_back(std::move(v));
  }
  return out;
}

bool WriteRecentSessions(const std::string& file, const std::vector<std::string>& list) {
  IniFile ini;
  ini.LoadForSave(file);
  for (int i = 0; i < kRecentSessionCount; ++i) {
    const std::string key = Format("RSF%d", i);
    if (i < static_cast<int>(list.size())) {
      ini.Set("SESSIONS", key, list[static_cast<std::size_t>(i)]);
    } else {
      // Removing repeats while it succeeds, so every copy of a surplus key goes.
      while (ini.Remove("SESSIONS", key)) {
      }
    }
  }
  return ini.Save(file);
}

// ---------------------------------------------------------------- commands

bool SaveSessionCommand(SessionContext& ctx, const SaveSessionOptions& options) {
  MainList& l = ctx.list;
  if (l.operationCode.load() != 0 || l.WorkerRunning()) return false;
  // Code 0 lets a full save of the main list carry the crawler lists.
  const int r =
      SaveSession(ctx, l.view(), options.path, options.selectedOnly ? kSaveSelected : kSaveFull, 0);
  if (r < 0) {
    Tell(l.ui(), "Could not save Session to File !");
    return false;
  }
  // Only a session that was saved becomes the current one and enters the recent list.
  ctx.sessionPath = options.path;
  Tell(l.ui(), "Session saved !");
  PushRecentPath(ctx.recentSessions, options.path, kRecentSessionCount);
  if (ctx.recentSessionsChanged) ctx.recentSessionsChanged();
  l.SetStatusText(options.path, 0, 0);
  return true;
}

bool LoadSessionCommand(SessionContext& ctx, const LoadSessionOptions& options) {
  MainList& l = ctx.list;
  if (l.operationCode.load() != 0 || l.WorkerRunning()) return false;
  ctx.sessionPath = options.path;
  ctx.transferFile = false;
  // Remove-other empties the domain list first and is never remembered.
  if (options.mode == kLoadRemoveOther) {
    l.domainView().DeleteAllRows();
    l.SetStatusText("Reading Session ...", 0, 0);
    l.domainCounter = -1;
    if (LoadSession(ctx, kLoadRemoveOther, false)) return true;
    Tell(l.ui(), "Could not read session !");
    return false;
  }
  // Any mode other than append loads as replace, and only replace is remembered.
  const int mode = options.mode == kLoadAppend ? kLoadAppend : kLoadReplace;
  if (LoadSession(ctx, mode, mode == kLoadReplace)) return true;
  Tell(l.ui(), "Could not load session from file !");
  return false;
}

bool RecentSessionCommand(SessionContext& ctx, int command) {
  MainList& l = ctx.list;
  const int index = command - kCmdRecentSessionFirst;
  if (index < 0 || index >= static_cast<int>(ctx.recentSessions.size())) return false;
  if (l.operationCode.load() != 0 || l.WorkerRunning()) return false;
  const std::string path = ctx.recentSessions[static_cast<std::size_t>(index)];
  struct stat st {};
  // A missing file gets its own message before any load starts.
  if (::stat(path.c_str(), &st) != 0) {
    Tell(l.ui(), "File not found !");
    return false;
  }
  ctx.sessionPath = path;
  ctx.transferFile = false;
  if (LoadSession(ctx, kLoadReplace, true)) return true;
  Tell(l.ui(), "Could not load session from file !");
  return false;
}

}  // namespace lt
