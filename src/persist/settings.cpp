/*
 * Moves the program's settings between a Settings object and INI text: the main settings file,
 * search-settings, job, directory-dialog and fill-column files, and the settings snapshot inside
 * session files. Reading starts with SettingsFileType, which accepts or rejects a file.
 * ReadSettings then uses the purpose to pick which keys it takes, clamps each value to its range
 * and finally moves current values to the head of their histories. Writing renders each key from
 * the live state through the catalogue in KeyValue. PutKeys drives it with an ordered key list per
 * purpose, so the written order follows that list and not the catalogue. Window numbers, fonts,
 * the [INET] keys, the search-strings file and the Options dialog round trip use the same
 * ';'-field helpers.
 */
#include "persist/settings.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/restrictions.h"
#include "engine/search_kind.h"
#include "export/list_export.h"
#include "persist/session.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/text.h"
#include "search/file_filter.h"

namespace lt {

namespace {

// Section names of the INI text. Reading and writing both use these, so renaming one moves keys to
// another section for readers and writers alike.
constexpr const char* kDirs = "DIRS";
constexpr const char* kSearch = "SEARCH";
constexpr const char* kOptions = "OPTIONS";
constexpr const char* kMisc = "MISC";
constexpr const char* kBookmarks = "BOOKMARKS";
constexpr const char* kInet = "INET";
constexpr const char* kDirSearch = "DIRSEARCH";
constexpr const char* kWpos = "WPOS";
constexpr const char* kFillCols = "FillCols";

// The built-in entries of the file-type histories.
const std::vector<std::string>& DefaultTypePatterns() {
  static const std::vector<std::string> list = {
      "*.*",
      "*.htm; *.html; *.shtml; *.asp",
      "*.htm; *.html; *.shtml; *.asp; *.txt; *.doc; *.rtf; *.nfo; *.diz",
      "*.txt; *.doc; *.rtf; *.nfo; *.diz",
      "*.url; *.dat; *.hst; *.htm",
  };
  return list;
}
const std::vector<std::string>& DefaultExceptPatterns() {
  static const std::vector<std::string> list = {"*.exe; *.dll; *.zip; *.bmp; *.jpg; *.gif"};
  return list;
}

// Only the first 32 characters reach atoi. Text that does not start with a number gives 0, e.g.
// "abc" gives 0 and "12;5" gives 12.
int ToInt(std::string_view text) {
  const std::string s(text.substr(0, 32));
  return std::atoi(s.c_str());
}

// The value is read with a 64-character buffer. The fallback text goes through the same
// conversion, so a fallback of "2" yields 2.
int GetInt(const IniFile& ini, const char* section, std::string_view key, const char* fallback) {
  return ToInt(ini.Get(section, key, fallback, 64));
}

// The fields of a ";"-separated value.
std::vector<std::string> SplitFields(std::string_view text) {
  std::vector<std::string> out;
  std::size_t p = 0;
  // Splits on ';', keeping empty inner fields but dropping one trailing empty field: "a;;b;" gives
  // "a", "", "b", ";a" gives "", "a", and an empty text gives no fields.
  while (p <= text.size()) {
    const std::size_t e = text.find(';', p);
    if (e == std::string_view::npos) {
      if (p < text.size()) out.emplace_back(text.substr(p));
      break;
    }
    out.emplace_back(text.substr(p, e - p));
    p = e + 1;
  }
  return out;
}

// Fields of a "%d;%d;..." value into ints; a field starting with "x" (or a
// missing field) leaves its int as it is.
template <std::size_t N>
void ReadIntFields(std::string_view text, std::array<int, N>& values) {
  // Example: "x;5" applied to {6, 10} gives {6, 5}. Fields beyond N are ignored, and a non-numeric
  // field other than "x" becomes 0.
  const std::vector<std::string> fields = SplitFields(text);
  for (std::size_t k = 0; k < N && k < fields.size(); ++k) {
    if (!fields[k].empty() && fields[k][0] == 'x') continue;
    values[k] = ToInt(fields[k]);
  }
}

// A history of seven keys prefix0..prefix6; empty entries are dropped.
std::vector<std::string> ReadHistory(const IniFile& ini, const char* section, const char* prefix,
                                     std::size_t bufferSize = 1024) {
  std::vector<std::string> out;
  // Keys are read in order and empty ones skipped. If D0 and D2 are set and D1 is empty, the
  // result has two entries, with D2's text second.
  for (int i = 0; i < kSettingsHistory; ++i) {
    std::string v = ini.Get(section, Format("%s%d", prefix, i), "", bufferSize);
    if (!v.empty()) out.push_back(std::move(v));
  }
  return out;
}

void WriteHistory(IniFile& ini, const char* section, const char* prefix,
                  const std::vector<std::string>& list, std::size_t minLength = 0) {
  int k = 0;
  for (const std::string& entry : list) {
    if (k >= kSettingsHistory) break;
    // With minLength 8, an entry of eight characters or fewer is dropped. minLength 0 keeps every
    // entry. k counts only written keys, so the entries that remain close up.
    if (entry.size() <= minLength && minLength > 0) continue;
    ini.Set(section, Format("%s%d", prefix, k++), CutCell(entry));
  }
  // Keys from k to the end are set empty, which clears entries left over from a longer earlier
  // history.
  for (; k < kSettingsHistory; ++k) ini.Set(section, Format("%s%d", prefix, k), "");
}

bool IsOrderOf(std::string_view text, std::string_view digits) {
  // True when each digit of digits appears exactly once among the first digits.size() characters;
  // anything after them is ignored. Against "123", "213 " passes while "113" and "12" fail.
  if (text.size() < digits.size()) return false;
  for (char d : digits)
    if (std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(digits.size()), d) !=
        1)
      return false;
  return true;
}

std::string A7Text(const ExportSettings& e, std::size_t length) {
  // One character per export column, '1' when the column is ticked. Columns past length are left
  // out and absent columns stay '0'. Example: columns {true, false, true} with length 9 give
  // "101000000".
  std::string out(length, '0');
  for (std::size_t c = 0; c < e.columns.size() && c < length; ++c) out[c] = e.columns[c] ? '1' : '0';
  return out;
}

void ApplyA7(std::string_view a7, ExportSettings& e) {
  // Every column is set. A column whose character is missing or not '1' becomes unticked, so a
  // short A7 unticks the rest.
  for (std::size_t c = 0; c < e.columns.size(); ++c) e.columns[c] = c < a7.size() && a7[c] == '1';
}

void ApplyR15(std::string_view r15, ExportSettings& e) {
  // An invalid order leaves e.order as it was. A valid one keeps its first nine characters plus a
  // trailing blank, e.g. "213456789" becomes "213456789 ".
  if (IsOrderOf(r15, "123456789")) e.order = std::string(r15.substr(0, 9)) + ' ';
}

// A6: the multiple-cells digit, a separator, "-++-", the delimiter.
void ApplyA6(std::string_view a6, ExportSettings& e) {
  // The text is parsed first but applied only when its shape checks out: at least seven
  // characters, '0' or '1' first, and "-++-" at offset 2. Otherwise the current multiple-cells
  // flag and delimiter stay.
  const ExportSettings parsed = ExportSettings::FromStored("", "", a6);
  if (a6.size() >= 7 && (a6[0] == '0' || a6[0] == '1') && a6.substr(2, 4) == "-++-") {
    e.multipleCells = parsed.multipleCells;
    e.delimiter = parsed.delimiter;
  }
}

// A6 with the current multiple-cells flag and delimiter, keeping the
// trailing numbers of the stored text.
std::string A6Text(const Settings& s) {
  const ExportSettings& e = *s.exportSettings;
  std::string tail = ";";
  const std::string& old = s.csvSettings;
  // The stored csvSettings supplies the tail after the delimiter, which is three characters long
  // for "Tab" and one otherwise. Example: stored "1;-++-Tab;5;7" with multiple cells off and
  // delimiter ',' gives "0;-++-,;5;7". A stored text without the marker yields the tail ";".
  if (old.size() >= 7 && old.substr(2, 4) == "-++-") {
    const std::size_t after = old.compare(6, 3, "Tab") == 0 ? 9 : 7;
    if (after <= old.size()) tail = old.substr(after);
    if (tail.empty() || tail[0] != ';') tail = ";" + tail;
  }
  std::string out;
  out += e.multipleCells ? '1' : '0';
  out += ';';
  out += "-++-";
  if (e.delimiter == '\t')
    out += "Tab";
  else
    out += e.delimiter;
  out += tail;
  return out;
}

std::string R12Text(const Settings& s, int positions) {
  std::string out;
  // One '0' or '1' per position. positions must not exceed the size of r12; the only caller passes
  // 12 or kR12Count.
  for (int k = 0; k < positions; ++k) out += static_cast<char>('0' + (s.r12[k] ? 1 : 0));
  return out;
}

// The R12 flags the search options carry.
void SyncR12FromSearch(Settings& s) {
  // The four search flags are copied into r12 so that a written R12 reflects the live search
  // options. Without a search object, r12 is left as it is.
  if (!s.search) return;
  s.r12[kR12UrlLike] = s.search->urlLike;
  s.r12[kR12EntireLine] = s.search->entireLine;
  s.r12[kR12Hex] = s.search->hex;
  s.r12[kR12CutRight] = s.search->cutRight;
}

Settings R12Snapshot(const Settings& s) {
  // A throwaway copy holding only r12 and the shared search pointer. Callers with a const Settings
  // can see the synced flags without changing the original.
  Settings copy;
  copy.r12 = s.r12;
  copy.search = s.search;
  SyncR12FromSearch(copy);
  return copy;
}

std::string CurrentR12(const Settings& s, int positions) {
  return R12Text(R12Snapshot(s), positions);
}

std::string Number(long long v) { return std::to_string(v); }

// Creates every missing level. An error code is used instead of exceptions, and a folder that
// already exists counts as success.
bool MakeDirectories(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  return !ec;
}

bool FolderExists(const std::string& path) {
  FileInfo info;
  // An empty path is rejected without a lookup. Anything that is not a folder, such as a plain
  // file, gives false.
  return !path.empty() && StatPath(path, info, true) && (info.type == FileType::kDirectory);
}

// The nearest existing folder at or above path; empty when none.
std::string ExistingParent(std::string path) {
  // Walks up one '/' level at a time. "/a/b/c" with only "/a" present returns "/a". "/x" reaches
  // the root check and returns "/" when the root exists. A relative name without '/' that does not
  // exist gives empty.
  while (!path.empty()) {
    if (FolderExists(path)) return path;
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return {};
    if (slash == 0) return FolderExists("/") ? "/" : std::string();
    path.resize(slash);
  }
  return {};
}

std::string DirDatesText(const FileFilter& f) {
  // With the date filter off only the kinds are kept, e.g. "0;2;". With it on, both dates follow,
  // each cut to 31 characters to match what ReadDirSearch keeps.
  if (!f.dateFilter) return Format("0;%d;", f.dateKinds);
  return Format("1;%d;%s;%s;", f.dateKinds, f.firstDate.substr(0, 31).c_str(),
                f.secondDate.substr(0, 31).c_str());
}

void ReadDirSearch(const IniFile& ini, FileFilter& f) {
  // A missing key gives empty text and no fields, so the filter stays untouched.
  const std::vector<std::string> dates = SplitFields(ini.Get(kDirSearch, "DirDates", "", 256));
  if (!dates.empty()) {
    f.dateFilter = ToInt(dates[0]) != 0;
    // Only the three date-kind bits survive. If none remains, the filter is switched off and falls
    // back to the modified date, so a filter is never left without a kind.
    if (dates.size() > 1) f.dateKinds = ToInt(dates[1]) & (kDateCreated | kDateModified | kDateAccessed);
    if (f.dateKinds == 0) {
      f.dateFilter = false;
      f.dateKinds = kDateModified;
    }
    if (dates.size() > 2) f.firstDate = dates[2].substr(0, 31);
    if (dates.size() > 3) f.secondDate = dates[3].substr(0, 31);
  }
  const std::vector<std::string> sizes = SplitFields(ini.Get(kDirSearch, "DirSizes", "", 256));
  // Sizes are taken only when all four fields are present. Negative numbers are raised to 0.
  if (sizes.size() >= 4) {
    f.minSizeOn = ToInt(sizes[0]) != 0;
    f.maxSizeOn = ToInt(sizes[1]) != 0;
    f.minSize = std::max(0.0, std::atof(sizes[2].c_str()));
    f.maxSize = std::max(0.0, std::atof(sizes[3].c_str()));
  }
}

void ReadFillCols(const IniFile& ini, FillColsSettings& fc) {
  // The list is rebuilt from FCFF0 upward. It stops at the first missing key or at 64 entries, so
  // keys after a gap are not read.
  fc.fields.clear();
  for (int i = 0; i < 64; ++i) {
    const std::string key = Format("FCFF%d", i);
    if (!ini.Has(kFillCols, key)) break;
    fc.fields.push_back(ini.Get(kFillCols, key, ""));
  }
  fc.spaces = ini.Get(kFillCols, "FCSPACES", "11111111111111", 64);
  fc.lines = ini.Get(kFillCols, "FCLINES", "00000000000000", 64);
  fc.startEnd = ini.Get(kFillCols, "FCSTEND", "0;0;1;", 64);
  fc.file = ini.Get(kFillCols, "FCFILE", "", 260);
  fc.switchLine = ini.Get(kFillCols, "FCSWLINE", "", 120);
}

void WriteFillCols(IniFile& ini, const FillColsSettings& fc) {
  for (std::size_t i = 0; i < fc.fields.size(); ++i)
    ini.Set(kFillCols, Format("FCFF%zu", i), fc.fields[i]);
  ini.Set(kFillCols, "FCSPACES", fc.spaces);
  ini.Set(kFillCols, "FCLINES", fc.lines);
  ini.Set(kFillCols, "FCSTEND", fc.startEnd);
  ini.Set(kFillCols, "FCFILE", fc.file);
  // The switch line is cut to 119 characters to fit the 120-character buffer that ReadFillCols
  // reads it with.
  ini.Set(kFillCols, "FCSWLINE", fc.switchLine.substr(0, 119));
}

std::array<int, 9> CurrentColumnWidths(const Settings& s) {
  // A live width source, when set, wins over the stored array, so a save records the widths
  // currently on screen.
  return s.currentColumnWidths ? s.currentColumnWidths() : s.columnWidths;
}

}  // namespace

// ---------------------------------------------------------------- state

Settings::Settings() { r12 = R12Defaults(); }

// Thirteen built-in R12 values, shared by the constructor and passed to ApplyFlagString in
// ReadSettings alongside the parsed flags.
const std::array<int, kR12Count>& Settings::R12Defaults() {
  static const std::array<int, kR12Count> defaults{0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 0, 1};
  return defaults;
}

// Empty when programDir is unknown. The save functions test programDir first and refuse to save.
std::string Settings::SettingsPath() const {
  return programDir.empty() ? std::string() : JoinPath(programDir, kSettingsFileName);
}

// ---------------------------------------------------------------- reading

int SettingsFileType(const IniFile& ini, int purpose) {
  // The file kind is the number at LTSfile/U0. A file without it is accepted as kind 100 only when
  // RPLFile/U0 is non-zero; otherwise it is not a settings file and the result is -1.
  int type = ToInt(ini.Get("LTSfile", "U0", "0", 16));
  if (type == 0) {
    if (ToInt(ini.Get("RPLFile", "U0", "0", 16)) == 0) return -1;
    type = 100;
  }
  // A job load accepts kind 4 only. Other purposes accept any non-zero kind.
  if (purpose == kPurposeJobLoad && type != 4) return -1;
  return type;
}

int SettingsFileTypeOf(const std::string& path) {
  std::string head;
  // Only the first 64 KiB are parsed, which is enough to find the identification keys without
  // reading the whole of a large file.
  if (path.empty() || !ReadFileHead(path, head, 64 * 1024)) return -1;
  IniFile ini;
  ini.Parse(head);
  return SettingsFileType(ini, kPurposeSearchSettingsLoad);
}

int ReadSettings(const IniFile& ini, int purpose, Settings& s) {
  // A rejected file changes nothing in s. A session check stops here with 1 after only identifying
  // the file.
  if (SettingsFileType(ini, purpose) < 0) return -1;
  if (purpose == kPurposeSessionCheck) return 1;
  // These flags decide which blocks below run. Job, directory-dialog, startup, search-load and
  // session loads each skip keys they do not own.
  const bool job = purpose == kPurposeJobLoad;
  const bool dirDialog = purpose == kPurposeDirDialogLoad || purpose == kPurposeDirDialogLoadReduced;
  const bool reduced = purpose == kPurposeDirDialogLoadReduced;
  const bool startup = purpose == kPurposeStartupLoad;
  const bool searchLoad = purpose == kPurposeSearchSettingsLoad;
  const bool session = purpose == kPurposeSessionLoad;
  SearchOptions& o = *s.search;
  SearchRestrictions& r = *s.restrictions;
  FileFilter& f = *s.filter;

  // [DIRS]
  if (!job) {
    s.openDir = ini.Get(kDirs, "OPEN", "", 260);
    const std::string temp = ini.Get(kDirs, "TEMPO", "", 260);
    s.tempDir = temp;
    // A folder named in a file is used when it exists; reading a file never
    // creates folders (the Options dialog makes the one the user types).
    if (FolderExists(temp)) s.temporaryDir = temp;
    s.initDir = ini.Get(kDirs, "INIT", "", 260);
    // INIT, when set, overrides OPEN, and OPEN falls back to the newest recent directory. Example:
    // with OPEN and INIT empty and D0 "/data", openDir becomes "/data".
    if (!s.initDir.empty()) s.openDir = s.initDir;
    f.recentDirectories = ReadHistory(ini, kDirs, "D", 260);
    if (s.openDir.empty() && !f.recentDirectories.empty()) s.openDir = f.recentDirectories[0];
    f.recentExcludedFolders = ReadHistory(ini, kDirs, "DX");
    // The newest excluded-folder entry becomes the active exclusion.
    if (!f.recentExcludedFolders.empty()) f.excludedFolders = f.recentExcludedFolders[0];
  }
  // SAVE is read for every purpose, including jobs and the directory dialog.
  s.saveDir = ini.Get(kDirs, "SAVE", "", 260);
  if (!job && !dirDialog) {
    s.indexFile = ini.Get(kDirs, "INDEX", "", 260);
    s.cookieDir = ini.Get(kDirs, "CK", s.cookieDir, 260);
    s.firefoxFile = ini.Get(kDirs, "FFOX", "", 260);
  }
  // Paths read above may no longer exist. FixDirectories walks them up to existing folders before
  // anything uses them.
  FixDirectories(s);

  // [OPTIONS] R0
  std::array<int, 3> r0{r.active ? 1 : 0, s.restrictionsSecond, f.includeSubdirectories ? 1 : 0};
  const std::array<int, 3> r0Before = r0;
  // R0 starts from the current state, so an "x" field keeps that state. At start-up and in the
  // reduced directory dialog the first two fields are read but not applied. Subdirectories come
  // from R0 only for the directory dialog and search-settings loads.
  ReadIntFields(ini.Get(kOptions, "R0", "0;0;0;", 64), r0);
  if (!startup && !reduced) {
    r.active = r0[0] != 0;
    s.restrictionsSecond = r0[1];
  }
  if (dirDialog || searchLoad) f.includeSubdirectories = r0[2] != 0;
  (void)r0Before;

  // The restrictions.
  if (!reduced && (!job || r.active)) {
    // A job takes the restriction texts only when R0 turned restrictions on, and the reduced
    // dialog never takes them. Histories are left alone in a job.
    r.mustText = ini.Get(kOptions, "R1", "");
    r.mustNotText = ini.Get(kOptions, "R2", "");
    if (!job) {
      r.mustHistory = ReadHistory(ini, kSearch, "RM");
      r.mustNotHistory = ReadHistory(ini, kSearch, "RMN");
    }
    r.mustAll = GetInt(ini, kSearch, "AWM1", "0") != 0;
    r.mustNotAll = GetInt(ini, kSearch, "AWM2", "0") != 0;
    r.mustWords = SplitRestrictionWords(r.mustText);
    r.mustNotWords = SplitRestrictionWords(r.mustNotText);
    // Restrictions without any text cannot be active, whatever R0 said.
    if (r.mustText.empty() && r.mustNotText.empty()) r.active = false;
  }
  if (!reduced) {
    const int ot = GetInt(ini, kSearch, "OT", "2");
    // An OT value outside 0..2 falls back to kMaskNonBinary.
    f.maskMode = ot >= 0 && ot <= 2 ? ot : kMaskNonBinary;
  }
  if (startup || purpose == kPurposeDirDialogLoad || searchLoad || session) {
    // The include and exclude masks come from R3/R4 only for these four purposes. The reduced
    // dialog and jobs keep the current masks.
    f.includeMasks = ini.Get(kOptions, "R3", "", 1020);
    f.excludeMasks = ini.Get(kOptions, "R4", "", 1020);
  }
  if (!reduced) {
    int kind = GetInt(ini, kOptions, "R6", "0");
    // Kinds outside 0..7 become 0, and duplicate modes outside 0..4 become 1. These are the same
    // ranges ApplyOptionsDialog enforces.
    if (kind < 0 || kind > 7) kind = 0;
    o.searchForKind = kind;
    int dup = GetInt(ini, kOptions, "R8", "1");
    if (dup < 0 || dup > 4) dup = 1;
    o.duplicateMode = dup;
    o.caseSensitive = GetInt(ini, kOptions, "R10", "1") != 0;
    std::array<int, 2> r11{6, 10};
    ReadIntFields(ini.Get(kOptions, "R11", "6;10", 64), r11);
    // Example: R11 "0;2000" gives a minimal length of 1 and an IP sum of 1020.
    o.minimalLength = std::max(1, r11[0]);
    o.ipSum = std::min(1020, r11[1]);
    // R12: positions 0, 1 and 4 only for kind 4 in a job; 6 only for a
    // session; 9, 11 and 12 only at start-up.
    SyncR12FromSearch(s);
    // The search flags are synced into r12 first, so positions skipped below keep the live values.
    // The file's R12 is parsed into a copy and then taken position by position.
    std::array<int, kR12Count> flags = s.r12;
    ApplyFlagString(ini.Get(kOptions, "R12", "0000010110001", 64), flags, Settings::R12Defaults());
    for (int k = 0; k < kR12Count; ++k) {
      const bool searchFlag = k == kR12UrlLike || k == kR12EntireLine || k == kR12Hex;
      if (searchFlag && job && o.searchForKind != 4) continue;
      if (k == kR12SessionFlag && !session) continue;
      if ((k == kR12HeaderAdjusts || k == kR12InfoTips || k == kR12OtherUsers) && !startup)
        continue;
      s.r12[k] = flags[k];
    }
    // The search options are then reset from r12, so both agree whichever positions were taken.
    o.urlLike = s.r12[kR12UrlLike] != 0;
    o.entireLine = s.r12[kR12EntireLine] != 0;
    o.hex = s.r12[kR12Hex] != 0;
    o.cutRight = s.r12[kR12CutRight] != 0;
  }
  if (!job && !dirDialog && !searchLoad) {
    // A row colour is kept only when ParseColour accepts it. An invalid text leaves the current
    // colour.
    const std::string colour = ini.Get(kOptions, "RColor", "", 64);
    std::uint32_t rgb = 0;
    if (!colour.empty() && ParseColour(colour, rgb)) s.rowColour = colour;
  }
  if (!dirDialog) o.onlyDomain = GetInt(ini, kOptions, "R16", "0") != 0;
  // R15 goes through ApplyR15, so an export order that is not a permutation of 1..9 is ignored.
  if (!dirDialog && !searchLoad) ApplyR15(ini.Get(kOptions, "R15", "1", 16), *s.exportSettings);
  if (!reduced && (!job || o.searchForKind == 4)) {
    // R9's first field is the prefix flag. A session writes "prefix;csize;w0;...;w8;", which gives
    // at least eleven fields.
    const std::vector<std::string> r9 = SplitFields(ini.Get(kOptions, "R9", "0", 256));
    if (purpose != kPurposeDirDialogLoad) o.prefix = !r9.empty() && ToInt(r9[0]) != 0;
    s.userStrings = ReadHistory(ini, kOptions, "SU");
    o.userString = s.userStrings.empty() ? std::string() : s.userStrings[0];
    if (session && r9.size() >= 11 && r9[1] == "csize") {
      for (int c = 0; c < 9; ++c) {
        const int w = ToInt(r9[2 + static_cast<std::size_t>(c)]);
        // Widths outside 41..1899 are stored as 0. Example: "1;csize;120;30;..." keeps 120 and
        // turns the 30 into 0.
        s.columnWidths[c] = w > 40 && w < 1900 ? w : 0;
      }
    }
  }
  // Kind 4 needs a user string. When none was read, the kind falls back to 0.
  if (!reduced && o.searchForKind == 4 && s.userStrings.empty()) o.searchForKind = 0;
  // Only a session takes its own export columns from A7 here. A missing key ticks the first column
  // only.
  if (session) ApplyA7(ini.Get(kOptions, "A7", "10000000000000", 64), *s.exportSettings);
  if (startup) {
    s.cmi5 = ini.Get(kSearch, "CMI5", "");
    s.cmi6 = ini.Get(kSearch, "CMI6", "");
  }
  if (!job) {
    f.recentIncludeMasks = ReadHistory(ini, kSearch, "SF", 1020);
    f.recentExcludeMasks = ReadHistory(ini, kSearch, "SNF", 1020);
  }
  if (!dirDialog && !searchLoad) {
    *s.baseUrls = ReadHistory(ini, kSearch, "BU");
    *s.recentFiles = ReadHistory(ini, kSearch, "RF", 260);
  }
  if (!job && !dirDialog && !searchLoad) {
    s.directorySuffix = ini.Get(kMisc, "CMI1", "_files; _archivos");
    s.newFileName = ini.Get(kMisc, "CMI2", "_index.htm");
    s.cmi3 = ini.Get(kMisc, "CMI3", "");
    s.unpackCommand = ini.Get(kMisc, "CMI4", "winrar.exe x $FN0 $DIR\\$FN2");
  }
  if (!job && !dirDialog) ReadFillCols(ini, s.fillCols);
  // A search-settings load takes the crawler's follow filters. The must-not fallback is the
  // current value, so an absent key changes nothing.
  if (searchLoad) {
    s.inet.followMust = ini.Get(kInet, "RI3", "");
    s.inet.followMustNot = ini.Get(kInet, "RI4", s.inet.followMustNot);
  }
  // The directory dialog reads its window numbers and the [DIRSEARCH] date and size filters.
  if (dirDialog) {
    ReadWindowNumbers(ini, "WPS05", 12, s);
    ReadDirSearch(ini, f);
  }

  // The current values head their histories.
  if (!reduced && (!job || r.active)) {
    // Each current value is pushed to the head of its history so the next write lists it first.
    PushHistory(r.mustHistory, r.mustText);
    PushHistory(r.mustNotHistory, r.mustNotText);
  }
  // The full directory dialog instead takes the newest mask history entry as its include mask.
  // Start-up leaves the mask histories as read.
  if (purpose == kPurposeDirDialogLoad) {
    if (!f.recentIncludeMasks.empty()) f.includeMasks = f.recentIncludeMasks[0];
  } else if (!startup) {
    PushHistory(f.recentIncludeMasks, f.includeMasks);
    PushHistory(f.recentExcludeMasks, f.excludeMasks);
  }
  return 1;
}

int ReadSettingsFile(const std::string& path, int purpose, Settings& s) {
  // Any failure, including a path that names a folder, gives -1 before ReadSettings sees anything,
  // so s is unchanged.
  if (path.empty()) return -1;
  FileInfo info;
  if (!StatPath(path, info, true) || (info.type == FileType::kDirectory)) return -1;
  IniFile ini;
  if (!ini.Load(path)) return -1;
  return ReadSettings(ini, purpose, s);
}

void FixDirectories(Settings& s) {
  // The open and save folders fall back to each other when no parent exists. The open folder is
  // fixed first, so the save folder can fall back to the already corrected open folder.
  if (!s.openDir.empty() && !FolderExists(s.openDir)) {
    s.openDir = ExistingParent(s.openDir);
    if (s.openDir.empty() && FolderExists(s.saveDir)) s.openDir = s.saveDir;
  }
  if (!s.saveDir.empty() && !FolderExists(s.saveDir)) {
    s.saveDir = ExistingParent(s.saveDir);
    if (s.saveDir.empty() && FolderExists(s.openDir)) s.saveDir = s.openDir;
  }
  // The first save dialog opens in the home folder (else the temporary
  // one), never in the hidden settings folder.
  if (s.saveDir.empty()) s.saveDir = s.fallbackDir.empty() ? s.programDir : s.fallbackDir;
}

void ApplyHistoryDefaults(Settings& s, const std::vector<std::string>& defaultDirectories) {
  // Only a history shorter than kSettingsHistory is filled. Built-ins it lacks, compared without
  // case, are appended until it is full; entries already present keep their place.
  const auto fill = [](std::vector<std::string>& history, const std::vector<std::string>& builtIn) {
    if (history.size() >= static_cast<std::size_t>(kSettingsHistory)) return;
    for (const std::string& entry : builtIn) {
      if (history.size() >= static_cast<std::size_t>(kSettingsHistory)) break;
      const bool present = std::any_of(history.begin(), history.end(), [&](const std::string& h) {
        return EqualsFolded(h, entry);
      });
      if (!present) history.push_back(entry);
    }
  };
  fill(s.filter->recentIncludeMasks, DefaultTypePatterns());
  fill(s.filter->recentExcludeMasks, DefaultExceptPatterns());
  fill(s.filter->recentDirectories, defaultDirectories);
}

void ReadStartupSettings(const IniFile& ini, Settings& s,
                         const std::vector<std::string>& defaultDirectories, bool textPaneOnly) {
  // The text pane only refreshes its folders, font, window place and StdOpen. It then returns
  // before the main settings and the history defaults.
  if (SettingsFileType(ini, kPurposeStartupLoad) >= 0) {
    if (textPaneOnly) {
      s.openDir = ini.Get(kDirs, "OPEN", "", 260);
      s.saveDir = ini.Get(kDirs, "SAVE", "", 260);
      s.initDir = ini.Get(kDirs, "INIT", "", 260);
      s.tempDir = ini.Get(kDirs, "TEMPO", "", 260);
      if (!s.initDir.empty()) s.openDir = s.initDir;
      FixDirectories(s);
      // The text pane's own font and window place.
      ReadFontRecord(ini, "ReFont", s.font);
      ReadWindowNumbers(ini, "WPS10", 6, s);
      ReadIntFields(ini.Get(kOptions, "StdOpen", "1;1;1;", 64), s.stdOpen);
      return;
    }
    s.textWindow = GetInt(ini, kOptions, "TextWin", "0") != 0;
    s.rasAutodialMenu = GetInt(ini, kOptions, "RasMenu", "1") != 0;
    s.opera = ini.Get(kBookmarks, "Opera", "", 260);
    s.netscape = ini.Get(kBookmarks, "Netscape", "", 260);
    s.msie = ini.Get(kBookmarks, "MSIE", "", 260);
    s.htmlTags = ini.Get(kBookmarks, "HTAGS", "table tr td ol ul blockquote font");
    // ReadSettings runs here as a startup load. This applies the R12 positions that only a startup
    // may set and reads the mask texts without pushing them into their histories.
    ReadSettings(ini, kPurposeStartupLoad, s);
    for (const char* key : {"WPS06", "WPS05", "WPS01", "WPS02", "WPS03", "WPS04", "WPS07",
                            "WPS08", "WPS09"})
      ReadWindowNumbers(ini, key, 12, s);
    // The count fixes how many five-digit fields are parsed: WPS20 holds 28 numbers and WPS10
    // holds six.
    ReadWindowNumbers(ini, "WPS20", 28, s);
    ReadWindowNumbers(ini, "WPS10", 6, s);
    ApplyA7(ini.Get(kOptions, "A7", "10000000000000", 64), *s.exportSettings);
    // R5 is remembered as read, so WriteExitSettings writes it only when the rebuild flag has
    // changed.
    s.rebuildDomainsAtStart = GetInt(ini, kOptions, "R5", "0") != 0;
    *s.rebuildDomains = s.rebuildDomainsAtStart != 0;
    s.browserProgram = ini.Get(kOptions, "A4", "", 260);
    // An empty browser program forces the standard browser.
    s.standardBrowser = GetInt(ini, kOptions, "A3", "0") != 0 || s.browserProgram.empty();
    s.viewOrder = ini.Get(kOptions, "A5", "123 ", 16);
    // A5 must be a permutation of "123". It is cut to three characters plus a blank, e.g. "312abc"
    // becomes "312 "; anything else resets to "123 ".
    if (!IsOrderOf(s.viewOrder, "123")) s.viewOrder = "123 ";
    s.viewOrder = s.viewOrder.substr(0, 3) + ' ';
    // The raw A6 text is kept in csvSettings so that A6Text can reuse its tail.
    s.csvSettings = ini.Get(kOptions, "A6", "1;-++-;;", 256);
    ApplyA6(s.csvSettings, *s.exportSettings);
    s.exportSettings->csvAllColumns = GetInt(ini, kOptions, "CsvAll", "0") != 0;
    for (int i = 0; i < 4; ++i)
      s.printing[i] = ini.Get(kOptions, Format("P%d", i + 1), i < 3 ? "0" : "", 256);
    ReadIntFields(ini.Get(kOptions, "StdOpen", "1;1;1;", 64), s.stdOpen);
    ReadInetSettings(ini, false, s.inet);
    s.replaceText = ini.Get("REPLACETEXT", "Reptext", "", 128);
    s.replaceWith = ini.Get("REPLACETEXT", "Repwith", "", 128);
    s.replaceOptions1 = ini.Get("REPLACETEXT", "Repopt1", "", 64);
    s.replaceOptions2 = ini.Get("REPLACETEXT", "Repopt2", "", 64);
    ReadFontRecord(ini, "ReFont", s.font);
  }
  // History defaults run even when the file was not recognised, so a first start still gets the
  // built-in patterns and directories.
  if (!textPaneOnly) ApplyHistoryDefaults(s, defaultDirectories);
}

// ---------------------------------------------------------------- [INET]

void ReadInetSettings(const IniFile& ini, bool withJobKeys, InetSettings& n) {
  // withJobKeys selects the job variant. It skips the URL and file histories, the proxy keys and
  // the download keys, and reads RI0, RI7, RI8 and RI15 instead.
  if (!withJobKeys) {
    n.startUrls = ReadHistory(ini, kInet, "IU");
    n.fileHistory = ReadHistory(ini, kInet, "IF", 260);
  }
  n.textPaneUrls = ReadHistory(ini, kInet, "IRE");
  if (withJobKeys) n.saveFiles = GetInt(ini, kInet, "RI0", "0");
  ReadIntFields(ini.Get(kInet, "RI1", "0;0;0;0;0;0;0;0;", 128), n.follow);
  n.followMust = ini.Get(kInet, "RI3", "");
  n.followMustNot = ini.Get(kInet, "RI4", kDefaultFollowMustNot);
  std::array<int, 2> ri5{0, 0};
  ReadIntFields(ini.Get(kInet, "RI5", "0;0;", 64), ri5);
  n.enumerativeNames = ri5[0];
  // Negative delays read as 0. Timeouts below 1 are ignored and keep the current value.
  n.delaySeconds = std::max(0, ri5[1]);
  n.baseFileName = ini.Get(kInet, "RI6", "", 260);
  if (withJobKeys) {
    n.saveDirectory = ini.Get(kInet, "RI7", "", 260);
    n.startUrl = ini.Get(kInet, "RI8", "");
  }
  n.saveMust = ini.Get(kInet, "RI9", "");
  n.saveMustNot = ini.Get(kInet, "RI10", "");
  n.saveOnly = ini.Get(kInet, "RI11", "", 16);
  const int timeout = GetInt(ini, kInet, "RI12", "30");
  if (timeout >= 1) n.timeoutSeconds = timeout;
  std::array<int, 2> ri14{0, 0};
  ReadIntFields(ini.Get(kInet, "RI14", "0;0;", 64), ri14);
  n.urlsFromTextFile = ri14[0];
  n.autoUnescape = ri14[1];
  if (withJobKeys) {
    n.urlTextFile = ini.Get(kInet, "RI15", "", 260);
    // Text-file URLs are switched off when no file is named.
    if (n.urlTextFile.empty()) n.urlsFromTextFile = 0;
  }
  if (!withJobKeys) {
    n.useProxy = GetInt(ini, kInet, "RI16", "0");
    n.proxyHistory.clear();
    // Up to seven non-empty proxies are kept, in file order.
    for (const std::string& p : SplitFields(ini.Get(kInet, "RI17", "", 2048)))
      if (!p.empty() && n.proxyHistory.size() < 7) n.proxyHistory.push_back(p);
  }
  const std::vector<std::string> ri18 = SplitFields(ini.Get(kInet, "RI18", "0;0;0;0", 1024));
  // Missing RI18 numbers read as 0. The list file defaults to "proxies.txt" when the fifth field
  // is missing or empty.
  for (std::size_t k = 0; k < 4; ++k) n.proxyList[k] = k < ri18.size() ? ToInt(ri18[k]) : 0;
  n.proxyListFile = ri18.size() > 4 && !ri18[4].empty() ? ri18[4] : "proxies.txt";
  n.proxyListText = ri18.size() > 5 ? ri18[5] : std::string();
  n.baseUrlTypes = ini.Get(kInet, "RI19", "");
  n.followMustAll = GetInt(ini, kInet, "AWL1", "1");
  n.followMustNotAll = GetInt(ini, kInet, "AWL2", "0");
  n.saveMustAll = GetInt(ini, kInet, "AWS1", "1");
  n.saveMustNotAll = GetInt(ini, kInet, "AWS2", "0");
  // Parallel tests are held to the range 1..32.
  n.parallelTests = std::clamp(GetInt(ini, kInet, "ParallelTests", "8"), 1, 32);
  n.proxyTestPage = ini.Get(kInet, "ProxyTestPage", "http://www.example.com/", 1024);
  n.proxySource1 = ini.Get(kInet, "ProxySource1", "", 1024);
  n.proxySource2 = ini.Get(kInet, "ProxySource2", "", 1024);
  {
    const std::vector<std::string> cr = SplitFields(ini.Get(kInet, "CRAWL", "1;0;0;", 128));
    // An absent or empty field takes its default, and values are clamped. Example: CRAWL "150;1;"
    // gives level 99, robots on and a host delay of 0.
    auto field = [&](std::size_t k, long long def) {
      return k < cr.size() && !cr[k].empty() ? std::atoll(cr[k].c_str()) : def;
    };
    n.crawlLevel = static_cast<int>(std::clamp(field(0, 1), 0LL, 99LL));
    n.crawlRobots = field(1, 0) != 0;
    n.crawlHostDelayMs = static_cast<int>(std::clamp(field(2, 0), 0LL, 600'000LL));
  }
  if (!withJobKeys) {
    n.downloadDirectory = ini.Get(kInet, "DL1", "", 1024);
    const std::vector<std::string> dl = SplitFields(ini.Get(kInet, "DL2", "1;0;0;0;0;0;", 256));
    auto field = [&](std::size_t k, long long def) {
      return k < dl.size() && !dl[k].empty() ? std::atoll(dl[k].c_str()) : def;
    };
    n.downloadCloseWhenFinished = field(0, 1) != 0;
    n.downloadLogUrl = field(1, 0) != 0;
    n.downloadReflectPaths = field(2, 0) != 0;
    // The maximum download size is clamped to 0..999999999 and kept as a long long, matching the
    // %lld used when writing.
    n.downloadMaxSizeKb = std::clamp(field(3, 0), 0LL, 999'999'999LL);
    n.downloadRetries = static_cast<int>(std::clamp(field(4, 0), 0LL, 99LL));
    n.downloadDelaySeconds = static_cast<int>(std::clamp(field(5, 0), 0LL, 86'400LL));
  }
}

void WriteInetSettings(IniFile& ini, bool withJobKeys, const InetSettings& n) {
  // Start URLs of eight characters or fewer and text-pane URLs of five or fewer are not written.
  if (!withJobKeys) WriteHistory(ini, kInet, "IU", n.startUrls, 8);
  WriteHistory(ini, kInet, "IRE", n.textPaneUrls, 5);
  if (!withJobKeys) {
    std::vector<std::string> cut;
    // File history entries are cut to 259 characters, one below the 260-character buffer used when
    // reading.
    for (const std::string& e : n.fileHistory) cut.push_back(e.substr(0, 259));
    WriteHistory(ini, kInet, "IF", cut);
  }
  if (withJobKeys) ini.Set(kInet, "RI0", Number(n.saveFiles));
  std::string ri1;
  for (int v : n.follow) ri1 += Format("%d;", v);
  ini.Set(kInet, "RI1", ri1);
  ini.Set(kInet, "RI3", n.followMust);
  ini.Set(kInet, "RI4", n.followMustNot);
  ini.Set(kInet, "RI5", Format("%d;%d;", n.enumerativeNames, n.delaySeconds));
  ini.Set(kInet, "RI6", n.baseFileName);
  if (withJobKeys) {
    ini.Set(kInet, "RI7", n.saveDirectory);
    ini.Set(kInet, "RI8", n.startUrl);
  }
  ini.Set(kInet, "RI9", n.saveMust);
  ini.Set(kInet, "RI10", n.saveMustNot);
  ini.Set(kInet, "RI11", n.saveOnly);
  ini.Set(kInet, "RI12", Number(n.timeoutSeconds));
  ini.Set(kInet, "RI14", Format("%d;%d;", n.urlsFromTextFile, n.autoUnescape));
  if (withJobKeys) ini.Set(kInet, "RI15", n.urlTextFile);
  if (!withJobKeys) {
    ini.Set(kInet, "RI16", Number(n.useProxy));
    std::string ri17;
    int count = 0;
    // Each entry considered counts toward the seven, so a skipped entry containing ';' still uses
    // a slot. The text also stops before it would pass 2047 characters, one below the read buffer.
    for (const std::string& p : n.proxyHistory) {
      if (count++ >= 7) break;
      if (p.empty() || p.find(';') != std::string::npos) continue;
      if (ri17.size() + p.size() + 1 > 2047) break;
      ri17 += p + ";";
    }
    ini.Set(kInet, "RI17", ri17);
  }
  // The field order matches ReadInetSettings: four numbers, then the list file, then the text.
  ini.Set(kInet, "RI18",
          Format("%d;%d;%d;%d;%s;%s", n.proxyList[0], n.proxyList[1], n.proxyList[2],
                 n.proxyList[3], n.proxyListFile.c_str(), n.proxyListText.c_str()));
  ini.Set(kInet, "RI19", n.baseUrlTypes);
  ini.Set(kInet, "AWL1", Number(n.followMustAll));
  ini.Set(kInet, "AWL2", Number(n.followMustNotAll));
  ini.Set(kInet, "AWS1", Number(n.saveMustAll));
  ini.Set(kInet, "AWS2", Number(n.saveMustNotAll));
  ini.Set(kInet, "ParallelTests", Number(n.parallelTests));
  ini.Set(kInet, "ProxyTestPage", n.proxyTestPage);
  ini.Set(kInet, "ProxySource1", n.proxySource1);
  ini.Set(kInet, "ProxySource2", n.proxySource2);
  ini.Set(kInet, "CRAWL", Format("%d;%d;%d;", n.crawlLevel, n.crawlRobots, n.crawlHostDelayMs));
  if (!withJobKeys) {
    ini.Set(kInet, "DL1", n.downloadDirectory);
    ini.Set(kInet, "DL2", Format("%d;%d;%d;%lld;%d;%d;", n.downloadCloseWhenFinished,
                                 n.downloadLogUrl, n.downloadReflectPaths, n.downloadMaxSizeKb,
                                 n.downloadRetries, n.downloadDelaySeconds));
  }
}

bool ReadInetSettingsFile(const std::string& path, bool withJobKeys, Settings& s) {
  IniFile ini;
  if (path.empty() || !ini.Load(path)) return false;
  ReadInetSettings(ini, withJobKeys, s.inet);
  return true;
}

int WriteInetSettingsFile(const std::string& path, bool withJobKeys, const Settings& s) {
  // Returns 0 without touching the file for an empty path or a command-line job. -1 means the file
  // could not be loaded or saved.
  if (path.empty() || s.commandLineJob) return 0;
  IniFile ini;
  if (!ini.LoadForSave(path)) return -1;
  WriteInetSettings(ini, withJobKeys, s.inet);
  return ini.Save(path) ? 0 : -1;
}

bool ReadFillColsFile(const std::string& path, FillColsSettings& fc) {
  IniFile ini;
  // Only a file marked as kind 5 at LTSfile/U0 counts as a fill-columns file. Anything else leaves
  // fc as it was.
  if (path.empty() || !ini.Load(path) || ToInt(ini.Get("LTSfile", "U0", "0", 16)) != 5)
    return false;
  ReadFillCols(ini, fc);
  return true;
}

bool WriteFillColsFile(const std::string& path, const FillColsSettings& fc) {
  IniFile ini;
  if (path.empty() || !ini.LoadForSave(path)) return false;
  // The kind mark is written so that ReadFillColsFile accepts the file later.
  ini.Set("LTSfile", "U0", "5");
  WriteFillCols(ini, fc);
  return ini.Save(path);
}

// ---------------------------------------------------------------- [WPOS], fonts

void ReadWindowNumbers(const IniFile& ini, const std::string& key, std::size_t count,
                       Settings& s) {
  // The entry is created and zeroed even when the key is absent, so later lookups find count
  // numbers.
  WindowNumbers& w = s.windows[key];
  w.numbers.assign(count, 0);
  if (!ini.Has(kWpos, key)) return;
  // The text is split into fixed five-character fields, as WriteWindowNumbers writes them with
  // %05d. A short text fills only the whole fields present, e.g. "0012000340" with count 12 gives
  // 120, 340 and ten zeros. Values outside 0..30000 become 0.
  const std::string text = ini.Get(kWpos, key, "", count * 5 + 1);
  long long sum = 0;
  for (std::size_t i = 0; i < count && (i + 1) * 5 <= text.size(); ++i) {
    const int v = ToInt(std::string_view(text).substr(i * 5, 5));
    w.numbers[i] = v >= 0 && v <= 30000 ? v : 0;
    sum += w.numbers[i];
  }
  // The sum is remembered so that a save can tell whether the numbers moved.
  w.readSum = sum;
}

void WriteWindowNumbers(IniFile& ini, const std::string& key, const Settings& s) {
  const auto it = s.windows.find(key);
  if (it == s.windows.end() || it->second.numbers.empty()) return;
  std::string text;
  long long sum = 0;
  for (int v : it->second.numbers) {
    if (v < 0 || v > 30000) v = 0;
    text += Format("%05d", v);
    sum += v;
  }
  // When the sum equals the one read, the key is left as it stands in the file.
  if (sum == it->second.readSum) return;
  ini.Set(kWpos, key, text);
}

void ReadFontRecord(const IniFile& ini, std::string_view section, FontRecord& font) {
  font.face = ini.Get(section, "FT1", "", 64);
  // A missing face falls back to "Courier New". FT2 needs ten fields; with fewer, all numbers
  // reset to FontRecord's defaults.
  if (font.face.empty()) font.face = "Courier New";
  const std::vector<std::string> fields =
      SplitFields(ini.Get(section, "FT2", "-12;0;400;0;0;3;2;1;49;0;", 128));
  if (fields.size() < 10) {
    font.numbers = FontRecord().numbers;
    return;
  }
  for (std::size_t k = 0; k < 10; ++k) font.numbers[k] = ToInt(fields[k]);
}

void WriteFontRecord(IniFile& ini, std::string_view section, const FontRecord& font) {
  ini.Set(section, "FT1", font.face);
  std::string ft2;
  for (int v : font.numbers) ft2 += Format("%d;", v);
  ini.Set(section, "FT2", ft2);
}

// ---------------------------------------------------------------- writing

namespace {

// Variants of a key's written form.
enum PutForm : int {
  kPlain = 0,
  kSessionForm = 1,  // R3/R4 from the heads of their histories, R9 with the
                     // column widths, R12 with "x" at positions 9 and 11
  kAllR12 = 2,       // R12 with all thirteen positions (else twelve)
  kSkipEmpty = 4,    // an empty value is not written
};

// Ties a history prefix to its section and to the list it is written from, so that PutKeys can
// expand "prefix*".
struct HistoryKey {
  const char* section;
  const char* prefix;
  const std::vector<std::string>& (*list)(const Settings&);
};

// Each prefix appears once. PutKeys compares the whole prefix, so "D*" and "DX*" stay distinct.
const HistoryKey kHistoryKeys[] = {
    {kDirs, "D", [](const Settings& s) -> const auto& { return s.filter->recentDirectories; }},
    {kDirs, "DX", [](const Settings& s) -> const auto& { return s.filter->recentExcludedFolders; }},
    {kSearch, "SF", [](const Settings& s) -> const auto& { return s.filter->recentIncludeMasks; }},
    {kSearch, "SNF", [](const Settings& s) -> const auto& { return s.filter->recentExcludeMasks; }},
    {kSearch, "BU", [](const Settings& s) -> const auto& { return *s.baseUrls; }},
    {kSearch, "RF", [](const Settings& s) -> const auto& { return *s.recentFiles; }},
    {kSearch, "RM", [](const Settings& s) -> const auto& { return s.restrictions->mustHistory; }},
    {kSearch, "RMN", [](const Settings& s) -> const auto& { return s.restrictions->mustNotHistory; }},
    {kOptions, "SU", [](const Settings& s) -> const auto& { return s.userStrings; }},
};

// The section and the current text of one key of the catalogue; false for
// a key this writer does not know.
bool KeyValue(const Settings& s, std::string_view key, int form, const char*& section,
              std::string& value) {
  const SearchOptions& o = *s.search;
  const SearchRestrictions& r = *s.restrictions;
  const FileFilter& f = *s.filter;
  const bool session = (form & kSessionForm) != 0;
  struct Text {
    const char* section;
    const char* key;
    std::string value;
  };
  const auto head = [](const std::vector<std::string>& list, const std::string& current) {
    return list.empty() ? current : list[0];
  };
  // Derived values are built before the table. In session form R9 gains ";csize;" and nine widths,
  // e.g. "1;csize;120;80;...;".
  std::string r9 = Number(o.prefix);
  if (session) {
    r9 += ";csize;";
    for (int w : CurrentColumnWidths(s)) r9 += Format("%d;", w);
  }
  // The session and all-R12 forms give thirteen positions; the plain form gives twelve.
  std::string r12 = CurrentR12(s, (form & (kAllR12 | kSessionForm)) ? kR12Count : 12);
  // In session form positions 9 and 11 become "x" and position 12 is dropped, leaving twelve
  // characters.
  if (session) r12 = r12.substr(0, 9) + "x" + r12.substr(10, 1) + "x";
  std::string widths;
  // WPS05 is nine five-digit widths padded with three zero numbers to twelve, the count
  // ReadWindowNumbers reads for that key.
  for (int w : CurrentColumnWidths(s)) widths += Format("%05d", w >= 0 && w <= 30000 ? w : 0);
  widths += "000000000000000";  // twelve numbers, three unused
  // Every value is rendered on each call, even though only one key is looked up. The table order
  // does not affect the write order, which comes from the caller's key list.
  const Text texts[] = {
      {kDirs, "SAVE", s.saveDir},
      {kDirs, "OPEN", s.openDir},
      {kDirs, "INIT", s.initDir},
      {kDirs, "TEMPO", s.tempDir},
      {kDirs, "CK", s.cookieDir},
      {kDirs, "INDEX", s.indexFile},
      {kDirs, "FFOX", s.firefoxFile},
      {kSearch, "AWM1", Number(r.mustAll)},
      {kSearch, "OT", Number(f.maskMode)},
      {kSearch, "AWM2", Number(r.mustNotAll)},
      {kSearch, "CMI5", s.cmi5},
      {kSearch, "CMI6", s.cmi6},
      {kInet, "RI3", s.inet.followMust},
      {kInet, "RI4", s.inet.followMustNot},
      {kOptions, "R0",
       Format("%d;%d;%d;", r.active ? 1 : 0, s.restrictionsSecond, f.includeSubdirectories ? 1 : 0)},
      {kOptions, "R1", r.mustText},
      {kOptions, "R2", r.mustNotText},
      {kOptions, "R3", session ? head(f.recentIncludeMasks, f.includeMasks) : f.includeMasks},
      {kOptions, "R4", session ? head(f.recentExcludeMasks, f.excludeMasks) : f.excludeMasks},
      {kOptions, "R5", Number(*s.rebuildDomains)},
      {kOptions, "R6", Number(o.searchForKind)},
      {kOptions, "R8", Number(o.duplicateMode)},
      {kOptions, "R9", r9},
      {kOptions, "R10", Number(o.caseSensitive)},
      {kOptions, "R11", Format("%d;%d", o.minimalLength, o.ipSum)},
      {kOptions, "R12", r12},
      {kOptions, "RColor", s.rowColour},
      {kOptions, "R14", Format("%d;0", s.listKind ? *s.listKind : 0)},
      {kOptions, "R15", s.exportSettings->order},
      {kOptions, "R16", Number(o.onlyDomain)},
      {kOptions, "A3", Number(s.standardBrowser)},
      {kOptions, "A4", s.browserProgram},
      {kOptions, "A5", s.viewOrder},
      {kOptions, "A6", A6Text(s)},
      {kOptions, "A7", A7Text(*s.exportSettings, 9)},
      {kOptions, "P1", s.printing[0]},
      {kOptions, "P2", s.printing[1]},
      {kOptions, "P3", s.printing[2]},
      {kOptions, "P4", s.printing[3]},
      {kOptions, "StdOpen", Format("%d;%d;%d;", s.stdOpen[0], s.stdOpen[1], s.stdOpen[2])},
      {kOptions, "TextWin", Number(s.textWindow)},
      {kOptions, "RasMenu", Number(s.rasAutodialMenu)},
      {kOptions, "CsvAll", Number(s.exportSettings->csvAllColumns)},
      {kDirSearch, "DirDates", DirDatesText(f)},
      {kDirSearch, "DirSizes",
       Format("%d;%d;%.0f;%.0f", f.minSizeOn ? 1 : 0, f.maxSizeOn ? 1 : 0, f.minSize, f.maxSize)},
      {kWpos, "WPS05", widths},
      {kMisc, "CMI1", s.directorySuffix},
      {kMisc, "CMI2", s.newFileName},
      {kMisc, "CMI3", s.cmi3},
      {kMisc, "CMI4", s.unpackCommand},
      {kBookmarks, "Netscape", s.netscape},
      {kBookmarks, "MSIE", s.msie},
      {kBookmarks, "Opera", s.opera},
  };
  // The first entry with a matching key wins. An unknown key returns false, and PutKeys skips it.
  for (const Text& t : texts) {
    if (key != t.key) continue;
    section = t.section;
    value = t.value;
    return true;
  }
  return false;
}

// Writes keys of the catalogue from the state, in the order given. "D*"
// names a history (its seven keys).
void PutKeys(IniFile& ini, const Settings& s, std::initializer_list<std::string_view> keys,
             int form = kPlain) {
  for (std::string_view key : keys) {
    // A trailing '*' expands to the whole history with exactly that prefix.
    if (!key.empty() && key.back() == '*') {
      const std::string_view prefix = key.substr(0, key.size() - 1);
      for (const HistoryKey& h : kHistoryKeys)
        if (prefix == h.prefix) WriteHistory(ini, h.section, h.prefix, h.list(s));
      continue;
    }
    const char* section = nullptr;
    std::string value;
    if (!KeyValue(s, key, form, section, value)) continue;
    if ((form & kSkipEmpty) != 0 && value.empty()) continue;
    ini.Set(section, key, value);
  }
}

// CsvAll is kept only when on: a settings file without it (one written
// before the choice existed) exports the ticked columns as it always did.
void PutCsvAll(IniFile& ini, const Settings& s) {
  // Remove is repeated until it finds no more, so every copy of the key is removed.
  if (s.exportSettings->csvAllColumns)
    PutKeys(ini, s, {"CsvAll"});
  else
    while (ini.Remove(kOptions, "CsvAll")) {
    }
}

}  // namespace

void WriteSettings(IniFile& ini, int purpose, const Settings& s) {
  const bool job = purpose == kPurposeJobSave;
  const bool dirDialog = purpose == kPurposeDirDialogSave || purpose == kPurposeDirDialogSaveReduced;

  // A session snapshot sets no LTSfile/U0 code here and returns early. Its key order differs from
  // the settings file's order.
  if (purpose == kPurposeSessionSave) {
    // The snapshot of a session file, in its own order.
    PutKeys(ini, s,
            {"SAVE", "OPEN", "INIT", "CK", "TEMPO", "D*", "DX*", "AWM1", "OT", "AWM2", "SF*",
             "SNF*", "RM*", "RMN*", "BU*", "RF*", "RI3", "RI4", "R0", "R1", "R2", "R3", "R4", "R5",
             "R6", "R8", "R10", "A7", "R11", "R12", "R16", "R14", "R15", "R9", "SU*"},
            kSessionForm);
    return;
  }

  const char* code = nullptr;
  // Later checks override earlier ones. For a purpose that matches none of them, U0 is not set.
  if (purpose == kPurposeSettingsSave || purpose == kPurposeSearchSettingsSaveAs) code = "1";
  if (purpose == kPurpose45) code = "2";
  if (job) code = "4";
  if (dirDialog) code = "6";
  if (code) ini.Set("LTSfile", "U0", code);

  // Each block is guarded by purpose, so jobs and the directory dialog write only their own keys,
  // in a fixed order.
  if (!dirDialog) PutKeys(ini, s, {"SAVE"});
  if (!job && !dirDialog) PutKeys(ini, s, {"OPEN", "INIT", "TEMPO", "CK", "RI3", "RI4"});
  if (!job) PutKeys(ini, s, {"D*", "DX*"});
  PutKeys(ini, s, {"AWM1", "OT", "AWM2"});
  if (!job) PutKeys(ini, s, {"SF*", "SNF*"});
  if (!job && !dirDialog) PutKeys(ini, s, {"BU*", "RF*"});
  PutKeys(ini, s, {"RM*", "RMN*", "R0", "R1", "R2"});
  if (!job) PutKeys(ini, s, {"R3", "R4", "R5"});
  PutKeys(ini, s,
          {"R6", "R8", "R10", "R11", "R9", "R12", "RColor", "R16", "R14", "R15", "SU*", "DirDates",
           "DirSizes", "WPS05"});
}

int WriteSettingsFile(const std::string& path, int purpose, const Settings& s) {
  // Only this purpose is refused when settings are not writable. The others depend only on
  // LoadForSave and Save succeeding.
  if (purpose == kPurpose45 && !s.settingsWritable) return -1;
  if (path.empty()) return -1;
  IniFile ini;
  if (!ini.LoadForSave(path)) return -1;
  WriteSettings(ini, purpose, s);
  return ini.Save(path) ? 0 : -1;
}

void WriteOptionsBlock(IniFile& ini, const Settings& s) {
  PutKeys(ini, s, {"A7", "A3"});
  PutKeys(ini, s, {"A4"}, kSkipEmpty);
  PutKeys(ini, s, {"A5", "SU*", "R6", "R8", "R9", "R10", "R11"});
  PutKeys(ini, s, {"R12"}, kAllR12);
  PutKeys(ini, s, {"RColor", "R14", "R15", "R16", "StdOpen"});
  PutCsvAll(ini, s);
  // Only the choice that differs from the default is kept.
  if (s.rasAutodialMenu)
    while (ini.Remove(kOptions, "RasMenu")) {
    }
  else
    PutKeys(ini, s, {"RasMenu"});
}

void WriteExitSettings(IniFile& ini, const Settings& s) {
  // Nothing is written when settings cannot be written. Otherwise the file is marked as kind 1.
  if (!s.settingsWritable) return;
  ini.Set("LTSfile", "U0", "1");
  PutKeys(ini, s, {"R12"}, kAllR12);
  PutKeys(ini, s, {"SAVE", "OPEN", "INDEX", "FFOX"}, kSkipEmpty);
  PutKeys(ini, s, {"CK", "D*", "DX*", "SF*", "SNF*", "RM*", "RMN*", "BU*", "RF*", "OT"});
  PutKeys(ini, s, {"CMI5", "CMI6"}, kSkipEmpty);
  // R5 is written only when the rebuild flag differs from its value at start.
  if ((*s.rebuildDomains ? 1 : 0) != s.rebuildDomainsAtStart) PutKeys(ini, s, {"R5"});
  WriteInetSettings(ini, false, s.inet);
  if (s.fillCols.used) WriteFillCols(ini, s.fillCols);
  // The Options-dialog folders and the bookmark paths are written only after the dialog has
  // changed options.
  if (s.optionsChanged) PutKeys(ini, s, {"INIT", "TEMPO", "Netscape", "MSIE", "Opera"});
  PutKeys(ini, s, {"CMI1", "CMI2", "CMI3"});
  // A new settings file keeps the CSV choice it started with.
  PutCsvAll(ini, s);
  PutKeys(ini, s, {"CMI4"}, kSkipEmpty);
  // Window numbers are written only for keys whose sum has moved since they were read.
  for (const char* key : {"WPS01", "WPS02", "WPS03", "WPS04", "WPS07", "WPS08", "WPS09",
                          "WPS20", "WPS06", "WPS05"})
    WriteWindowNumbers(ini, key, s);
  PutKeys(ini, s, {"A6", "P1", "P2", "P3", "P4", "TextWin", "R1", "R2", "R3", "R4", "INIT", "TEMPO"});
  if (s.optionsChanged) WriteOptionsBlock(ini, s);
}

void WriteTextPaneExitSettings(IniFile& ini, const Settings& s) {
  if (!s.settingsWritable) return;
  if (!s.saveDir.empty()) ini.Set(kDirs, "SAVE", s.saveDir);
  if (!s.openDir.empty()) ini.Set(kDirs, "OPEN", s.openDir);
  WriteWindowNumbers(ini, "WPS10", s);
}

bool SaveExitSettings(const Settings& s, bool textPaneOnly) {
  if (!s.settingsWritable || s.programDir.empty()) return false;
  const std::string path = s.SettingsPath();
  IniFile ini;
  if (!ini.LoadForSave(path)) return false;
  if (textPaneOnly) {
    WriteTextPaneExitSettings(ini, s);
    return ini.Save(path);
  }
  WriteExitSettings(ini, s);
  bool ok = ini.Save(path);
  // The recent-sessions list is written even when saving the settings failed, because
  // WriteRecentSessions is evaluated before ok. Either failure makes the result false.
  if (s.recentSessions)
    ok = WriteRecentSessions(JoinPath(s.programDir, kRecentSessionsFile), *s.recentSessions) && ok;
  return ok;
}

bool SaveOptionsBlock(const Settings& s) {
  if (!s.settingsWritable || s.programDir.empty()) return false;
  const std::string path = s.SettingsPath();
  IniFile ini;
  if (!ini.LoadForSave(path)) return false;
  WriteOptionsBlock(ini, s);
  return ini.Save(path);
}

bool IsReadOnlyFolder(const std::string& folder) {
  struct statvfs fs {};
  // A read-only mount counts directly. Otherwise only an access failure with EROFS counts, so a
  // folder refused by permissions is not reported as read-only.
  if (::statvfs(folder.c_str(), &fs) == 0 && (fs.f_flag & ST_RDONLY) != 0) return true;
  return ::access(folder.c_str(), W_OK) != 0 && errno == EROFS;
}

// ---------------------------------------------------------------- lntrawl.txt

std::vector<std::string> ReadSearchStrings(const std::string& path, bool keepBlanks) {
  std::vector<std::string> out;
  std::string text;
  FileInfo info;
  // A missing file is created holding just the header line, which is then parsed as the file's
  // content.
  if (!StatPath(path, info, true)) {
    AtomicFile file;
    const std::string header = std::string(kSearchStringsHeader) + "\r\n";
    if (!file.Open(path, false) || !file.Write(header) || !file.Commit()) return out;
    text = header;
  } else if (!ReadFileHead(path, text, 64u * 1026u)) {
    return out;
  }
  std::size_t p = 0;
  // At most 64 lines are examined, skipped ones included. Each line is cut at its first CR or LF
  // and at 1023 characters.
  for (int n = 0; n < 64 && p < text.size(); ++n) {
    std::size_t e = text.find('\n', p);
    const std::size_t next = e == std::string::npos ? text.size() : e + 1;
    std::string_view line = std::string_view(text).substr(p, next - p);
    p = next;
    line = line.substr(0, line.find_first_of("\r\n"));
    line = line.substr(0, 1023);
    std::string entry(keepBlanks ? line : TrimBlanks(line));
    if (entry.empty()) continue;
    // Only a repeat of the previous kept entry is dropped, compared without case. An equal entry
    // further back stays.
    if (!out.empty() && EqualsFolded(out.back(), entry)) continue;
    out.push_back(std::move(entry));
  }
  return out;
}

// ---------------------------------------------------------------- Options dialog

bool ParseColour(std::string_view text, std::uint32_t& value) {
  std::string t(TrimBlanks(text.substr(0, 32)));
  int base = 10;
  bool webOrder = false;
  // Three forms are accepted: "0x" hex and plain decimal keep their value, while "#" hex swaps the
  // outer bytes.
  if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    t = t.substr(2);
    base = 16;
  } else if (!t.empty() && t[0] == '#') {
    t = t.substr(1);
    base = 16;
    webOrder = true;
  }
  // Signs, more than eight digits, trailing characters and values above 0xFFFFFF are rejected, and
  // value is left unchanged.
  if (t.empty() || t.size() > 8 || t[0] == '-' || t[0] == '+') return false;
  char* end = nullptr;
  const unsigned long v = std::strtoul(t.c_str(), &end, base);
  if (end == nullptr || *end != '\0' || v > 0xFFFFFFul) return false;
  // Example: "#FF8000" parses to 0xFF8000 and swaps to 0x0080FF. This is the same layout
  // ColourSetting writes, with red in the low byte.
  value = static_cast<std::uint32_t>(v);
  if (webOrder)  // #RRGGBB
    value = ((value & 0xFF) << 16) | (value & 0xFF00) | ((value >> 16) & 0xFF);
  return true;
}

std::string ColourSetting(int red, int green, int blue) {
  // Red lands in the low byte: red 0x12, green 0x34 and blue 0x56 give "0x563412".
  return Format("0x%06X", ((blue & 0xFF) << 16) | ((green & 0xFF) << 8) | (red & 0xFF));
}

OptionsDialogOptions OptionsDialogFrom(const Settings& s) {
  OptionsDialogOptions d;
  const SearchOptions& o = *s.search;
  // The snapshot lets the dialog see the R12 flags with the live search options synced in, without
  // changing s.
  const Settings snap = R12Snapshot(s);
  d.searchForKind = o.searchForKind;
  d.onlyDomain = o.onlyDomain;
  d.urlLike = o.urlLike;
  d.prefix = o.prefix;
  d.entireLine = o.entireLine;
  d.cutRight = o.cutRight;
  d.hex = o.hex;
  d.caseSensitive = o.caseSensitive;
  d.minimalLength = o.minimalLength;
  d.ipSum = o.ipSum;
  d.duplicateMode = o.duplicateMode;
  d.userString = o.userString;
  d.userStrings = s.userStrings;
  d.initDir = s.initDir;
  d.tempDir = s.tempDir;
  d.parseOtherUsers = snap.r12[kR12OtherUsers] != 0;
  d.multipleCells = s.exportSettings->multipleCells;
  d.csvAllColumns = s.exportSettings->csvAllColumns;
  // A tab delimiter is shown as "Tab", the form ApplyOptionsDialog turns back into '\t'.
  d.delimiter = s.exportSettings->delimiter == '\t' ? std::string("Tab")
                                                     : std::string(1, s.exportSettings->delimiter);
  for (std::size_t c = 0; c < 9; ++c) d.exportColumns[c] = s.exportSettings->columns[c];
  d.exportOrder = s.exportSettings->order;
  d.standardOpenDialogs = s.stdOpen[0] != 0;
  d.textWindow = s.textWindow != 0;
  d.alternateRows = snap.r12[kR12AlternateRows] != 0;
  d.rowColour = s.rowColour;
  d.optionsPane = snap.r12[kR12OptionsPane] != 0;
  d.headerAdjusts = snap.r12[kR12HeaderAdjusts] != 0;
  d.infoTips = snap.r12[kR12InfoTips] != 0;
  d.windowPosition = s.stdOpen[2] != 0;
  d.rasAutodialMenu = s.rasAutodialMenu;
  d.standardBrowser = s.standardBrowser != 0;
  d.browserProgram = s.browserProgram;
  d.useProxy = s.inet.useProxy != 0;
  d.proxy = s.inet.proxyHistory.empty() ? std::string() : s.inet.proxyHistory[0];
  d.proxyHistory = s.inet.proxyHistory;
  d.timeoutSeconds = s.inet.timeoutSeconds;
  d.directorySuffix = s.directorySuffix;
  d.newFileName = s.newFileName;
  return d;
}

namespace {

bool IsHexText(std::string_view text) {
  // Blanks are skipped and any other non-hex character fails. The digit count must be non-zero and
  // even, e.g. "4A 0b" passes and "ABC" fails.
  std::size_t digits = 0;
  for (char c : text) {
    if (c == ' ') continue;
    if (HexValue(static_cast<unsigned char>(c)) < 0) return false;
    ++digits;
  }
  return digits > 0 && digits % 2 == 0;
}

}  // namespace

bool ApplyOptionsDialog(OptionsDialogOptions& d, Settings& s, UiPort& ui) {
  // d is normalised in place before anything reaches s. A failed hex check returns before s
  // changes, with the problem text and tab set for the dialog.
  d.problem.clear();
  // Search for.
  if (d.minimalLength < 1) d.minimalLength = 1;
  if (d.ipSum > 1020) d.ipSum = 1020;
  // Prefix or URL-like rules out entire line, and any of the three rules out cut right.
  if (d.prefix || d.urlLike) d.entireLine = false;
  if (d.prefix || d.urlLike || d.entireLine) d.cutRight = false;
  if (d.hex && !IsHexText(d.userString)) {
    ui.MessageBox("Invalid Hex String !", kProgramName, MsgIcon::kWarning, MsgButtons::kOk);
    d.problem = "Invalid Hex String !";
    d.problemTab = 0;
    return false;
  }
  SearchOptions& o = *s.search;
  o.searchForKind = d.searchForKind >= 0 && d.searchForKind <= 7 ? d.searchForKind : 0;
  o.onlyDomain = d.onlyDomain;
  o.urlLike = d.urlLike;
  o.prefix = d.prefix;
  o.entireLine = d.entireLine;
  o.cutRight = d.cutRight;
  o.hex = d.hex;
  o.caseSensitive = d.caseSensitive;
  o.minimalLength = d.minimalLength;
  o.ipSum = d.ipSum;
  o.duplicateMode = d.duplicateMode >= 0 && d.duplicateMode <= 4 ? d.duplicateMode : 1;
  o.userString = CutCell(d.userString);
  PushHistory(s.userStrings, o.userString);
  // Kind 4 needs a user string, as in ReadSettings.
  if (o.searchForKind == 4 && o.userString.empty()) o.searchForKind = 0;
  SyncR12FromSearch(s);
  // Directories.
  s.initDir = d.initDir;
  // The temporary folder is created when missing. temporaryDir changes only if the folder exists
  // afterwards, while tempDir always keeps the typed text.
  if (!d.tempDir.empty() && (FolderExists(d.tempDir) || MakeDirectories(d.tempDir)))
    s.temporaryDir = d.tempDir;
  s.tempDir = d.tempDir;
  s.r12[kR12OtherUsers] = d.parseOtherUsers;
  // Export.
  ExportSettings& e = *s.exportSettings;
  e.multipleCells = d.multipleCells;
  e.csvAllColumns = d.csvAllColumns;
  // A quote, CR or LF cannot be the delimiter and leaves the current one in place; an empty entry
  // also keeps it.
  if (d.delimiter == "Tab")
    e.delimiter = '\t';
  else if (!d.delimiter.empty() && d.delimiter[0] != '"' && d.delimiter[0] != '\r' &&
           d.delimiter[0] != '\n')
    e.delimiter = d.delimiter[0];
  for (std::size_t c = 0; c < 9; ++c) e.columns[c] = d.exportColumns[c];
  ApplyR15(d.exportOrder, e);
  // A6 is rebuilt after the export fields change, so the tail from the old text is kept.
  s.csvSettings = A6Text(s);
  // View.
  s.stdOpen[0] = d.standardOpenDialogs;
  s.textWindow = d.textWindow;
  s.r12[kR12AlternateRows] = d.alternateRows;
  std::uint32_t rgb = 0;
  // An accepted colour is stored normalised as "0x" plus six hex digits. An invalid one keeps the
  // old colour.
  if (ParseColour(d.rowColour, rgb)) s.rowColour = Format("0x%06X", rgb);
  s.r12[kR12OptionsPane] = d.optionsPane;
  s.r12[kR12HeaderAdjusts] = d.headerAdjusts;
  s.r12[kR12InfoTips] = d.infoTips;
  // Misc.
  s.stdOpen[2] = d.windowPosition;
  s.rasAutodialMenu = d.rasAutodialMenu;
  s.browserProgram = d.browserProgram;
  s.standardBrowser = d.standardBrowser || d.browserProgram.empty();
  s.inet.useProxy = d.useProxy;
  // Proxies are cut to 255 characters and skipped when they contain ';', the separator of RI17.
  const std::string proxy(CutCell(d.proxy).substr(0, 255));
  if (!proxy.empty() && proxy.find(';') == std::string::npos) PushHistory(s.inet.proxyHistory, proxy);
  if (d.timeoutSeconds >= 1) s.inet.timeoutSeconds = d.timeoutSeconds;
  s.directorySuffix = d.directorySuffix;
  s.newFileName = d.newFileName;
  // optionsChanged makes the exit save include the options block. When settings are writable, the
  // block is also saved right away.
  s.optionsChanged = true;
  if (s.settingsWritable) SaveOptionsBlock(s);
  return true;
}

}  // namespace lt
