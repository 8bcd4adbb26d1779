#include "export/list_export.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <vector>

#include "engine/url_norm.h"
#include "platform/atomic_file.h"
#include "platform/text.h"

namespace lt {

namespace {

constexpr int kExportColumns = 9;
constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kNaturalOrder = "123456789";
// Above this many rows the clipboard copy shows the wait cursor.
constexpr int kWaitCursorRows = 400;

using Sink = std::function<void(std::string_view)>;
using Flags = std::array<bool, kExportColumns>;

// Which writer asks: the text file and the clipboard, or the CSV and HTML
// files (the batch download list adds its column 0 only to the latter).
enum class ExportUse { kText, kTable };

// Character k names the 1-based column at position k; all nine exactly once.
bool ValidOrder(std::string_view order) {
  if (order.size() < kNaturalOrder.size()) return false;
  bool seen[kExportColumns] = {};
  for (std::size_t k = 0; k < kNaturalOrder.size(); ++k) {
    const int c = order[k] - '1';
    if (c < 0 || c >= kExportColumns || seen[c]) return false;
    seen[c] = true;
  }
  return true;
}

// The number of columns the export looks at; the domain view has three.
int ListColumns(const ExportSource& src) {
  if (src.view == nullptr) return 0;
  if (src.domainView) return 3;
  return std::min(src.view->ColumnCount(), kExportColumns);
}

// The export flags with the columns the list windows always export.
Flags ExportFlags(const ExportSource& src, const ExportSettings& s, ExportUse use) {
  Flags f = s.columns;
  switch (src.listCode) {
    case kListCrawler:
      if (src.crawling)
        for (int c = 0; c <= 3; ++c) f[c] = true;
      break;
    case kListTestStatus:
      f[0] = f[1] = true;
      break;
    case kListBatchDownload:
      if (use == ExportUse::kTable) f[0] = true;
      break;
    case kListProxies:
      f.fill(false);
      f[0] = true;
      break;
    default:
      break;
  }
  return f;
}

// The exported columns present in the list, in column order.
std::vector<int> ExportedColumns(const ExportSource& src, const Flags& flags) {
  std::vector<int> cols;
  const int n = ListColumns(src);
  for (int c = 0; c < n; ++c)
    if (flags[c]) cols.push_back(c);
  return cols;
}

// Calls f(row) for every row, or for the selected rows only; the walk ends
// once as many rows were taken as the list has selected.
template <class F>
void ForEachRow(const ListView& v, bool selectedOnly, F&& f) {
  if (!selectedOnly) {
    const int rows = v.RowCount();
    for (int r = 0; r < rows; ++r) f(r);
    return;
  }
  const int want = v.SelectedCount();
  int taken = 0;
  for (int r = v.NextWithState(-1, kRowSelected); r >= 0 && taken < want;
       r = v.NextWithState(r, kRowSelected)) {
    f(r);
    ++taken;
  }
}

void Tell(UiPort& ui, const std::string& text, MsgIcon icon) {
  ui.MessageBox(text, kProgramName, icon, MsgButtons::kOk);
}

// "Can not open /x/y.txt !" with the system's reason on a second line.
void TellFileError(UiPort& ui, const char* what, const AtomicFile& f) {
  std::string text = Format("%s %s !", what, f.path().c_str());
  if (!f.error().empty()) text += "\n" + f.error();
  Tell(ui, text, MsgIcon::kError);
}

bool IsListKindWithDescription(int kind) {
  return kind == 0 || kind == 10 || kind == 11;
}

// ---------------------------------------------------------------- text

// The grouped text of the text file and the clipboard. Each row writes the
// text at position 0 of the order when it changed (every row when only one
// column is exported) and the changed texts of the other positions indented
// below it. Returns the number of rows that produced text.
int WriteListText(const ExportSource& src, const ExportSettings& s, bool selectedOnly,
                  int onlyColumn, const Sink& out) {
  if (src.view == nullptr) return 0;
  const ListView& v = *src.view;

  Flags flags{};
  std::string_view order = kNaturalOrder;
  if (onlyColumn >= 1 && onlyColumn < kExportColumns) {
    flags[onlyColumn] = true;
  } else {
    flags = ExportFlags(src, s, ExportUse::kText);
    if (src.listCode == kListMain && ValidOrder(s.order)) order = s.order;
  }

  const std::vector<int> cols = ExportedColumns(src, flags);
  const int n = static_cast<int>(cols.size());
  if (n == 0) return 0;
  std::array<std::string, kExportColumns> captions;
  for (int c : cols) captions[c] = v.ColumnCaption(c);

  // The column at each position, -1 where that column is not exported.
  std::array<int, kExportColumns> atPosition{};
  for (int k = 0; k < kExportColumns; ++k) {
    const int c = order[k] - '1';
    atPosition[k] = std::find(cols.begin(), cols.end(), c) != cols.end() ? c : -1;
  }

  std::array<std::string, kExportColumns> texts;
  std::array<std::string, kExportColumns> previous;
  std::string line;
  int rows = 0;
  ForEachRow(v, selectedOnly, [&](int r) {
    for (int c : cols) texts[c] = v.CellText(r, c);
    bool wroteFirst = false;
    bool wroteAny = false;
    for (int k = 0; k < kExportColumns; ++k) {
      const int c = atPosition[k];
      if (c < 0) continue;
      const std::string& text = texts[c];
      if (k == 0) {
        if (text.empty() && !src.firstColumnOption) continue;
        if (n != 1 && text == previous[c]) continue;
        line = text;
        wroteFirst = true;
      } else {
        if (text.empty()) continue;
        if (!wroteFirst && text == previous[c]) continue;
        if (n == 2)
          line = "  ";
        else if (n >= 3)
          line = "  " + captions[c] + ": ";
        else
          line.clear();
        line += text;
      }
      line += kCrLf;
      out(line);
      wroteAny = true;
    }
    if (n > 1)
      for (int c : cols) previous[c] = texts[c];
    if (wroteAny) ++rows;
  });
  return rows;
}

// ---------------------------------------------------------------- CSV

// A cell that holds the delimiter, a quote or a line end is quoted, with its
// quotes doubled, so that it reads back as one cell; other cells stay bare.
void AppendCsvCell(std::string& line, std::string_view text, char delimiter) {
  const bool quote =
      text.find_first_of(std::string{delimiter, '"', '\r', '\n'}) != std::string_view::npos;
  if (!quote) {
    line += text;
    return;
  }
  line += '"';
  for (char ch : text) {
    if (ch == '"') line += '"';
    line += ch;
  }
  line += '"';
}

// "1.234.567" (a size as the list shows it) becomes "1234567"; any other
// text stays.
void UngroupNumber(std::string& text) {
  if (!IsGroupedNumber(text)) return;
  text.erase(std::remove(text.begin(), text.end(), '.'), text.end());
}

// ---------------------------------------------------------------- HTML

void AppendEscaped(std::string& out, std::string_view text) {
  for (char ch : text) {
    switch (ch) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += ch;
    }
  }
}


bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// Addresses that would run script when followed. Browsers drop leading
// blanks and control characters and tabs and line ends inside the scheme,
// so the test does too.
bool ScriptScheme(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && static_cast<unsigned char>(text[i]) <= 0x20) ++i;
  std::string scheme;
  for (; i < text.size() && scheme.size() < 11; ++i) {
    const char ch = text[i];
    if (ch == '\t' || ch == '\r' || ch == '\n') continue;
    scheme += static_cast<char>(FoldByte(static_cast<unsigned char>(ch)));
    if (ch == ':') break;
  }
  return scheme == "javascript:" || scheme == "vbscript:" || scheme == "data:";
}

bool LooksLikeUrl(std::string_view text) {
  if (StartsWith(text, "www.")) return true;
  std::string domain;
  return UrlDomain(text, domain);
}

// A cell's content: "&nbsp;" when empty, a link when asked for (and the
// address is not a script), else the escaped text.
void AppendCellContent(std::string& out, std::string_view text, bool link) {
  if (text.empty()) {
    out += "&#160;";  // a non-breaking space, also in XML
    return;
  }
  if (link && !ScriptScheme(text)) {
    out += "<a href=\"";
    if (StartsWith(text, "www.")) out += "http://";
    AppendEscaped(out, text);
    out += "\">";
    AppendEscaped(out, text);
    out += "</a>";
    return;
  }
  AppendEscaped(out, text);
}

// "Sat Dec 12 15:47:47 2026" becomes "Sat, Dec 12, 15:47, 2026".
std::string ReportDate(std::time_t now) {
  char buf[64];
  if (ctime_r(&now, buf) == nullptr) return {};
  std::vector<std::string_view> parts;
  std::string_view rest(buf);
  while (!rest.empty()) {
    const std::size_t start = rest.find_first_not_of(" \n");
    if (start == std::string_view::npos) break;
    rest.remove_prefix(start);
    const std::size_t end = std::min(rest.find_first_of(" \n"), rest.size());
    parts.push_back(rest.substr(0, end));
    rest.remove_prefix(end);
  }
  if (parts.size() != 5) {
    std::string whole(buf);
    if (!whole.empty() && whole.back() == '\n') whole.pop_back();
    return whole;
  }
  std::string out;
  out.append(parts[0]).append(", ").append(parts[1]).append(" ").append(parts[2]);
  out.append(", ").append(parts[3].substr(0, 5)).append(", ").append(parts[4]);
  return out;
}

const char* ReportTitle(int listCode) {
  switch (listCode) {
    case kListCrawler:
      return "Read Internet file";
    case kListBatchDownload:
      return "Batch Download";
    case kListTestStatus:
      return "Test Url Status";
    default:
      return "Linktrawl Results";
  }
}

// The number in a hits cell; thousands separators are passed over.
long long CellNumber(std::string_view text) {
  long long n = 0;
  bool digits = false;
  for (char ch : text) {
    if (ch >= '0' && ch <= '9') {
      n = n * 10 + (ch - '0');
      digits = true;
      if (n > (1LL << 52)) break;
    } else if (digits && (ch == '.' || ch == ',')) {
      continue;
    } else if (digits || ch != ' ') {
      break;
    }
  }
  return n;
}

// The report's look: the page, link, header and row colours of the
// original layout, as CSS.
constexpr std::string_view kReportStyle =
    "<style>\r\n"
    "body { background-color: #fff8dc; }\r\n"
    "a:link { color: #0000ff; text-decoration: none; }\r\n"
    "a:visited { color: #c000c0; text-decoration: none; }\r\n"
    "a:hover { color: #000000; text-decoration: none; }\r\n"
    "table { border-collapse: collapse; }\r\n"
    "th, td { border: 1px solid #808080; padding: 1px; text-align: left; }\r\n"
    "th { color: #ffffff; font-size: large; font-weight: normal; }\r\n"
    "tr.head { background-color: #8fbc8f; }\r\n"
    "tr.odd { background-color: #c0dcc0; }\r\n"
    "tr.even { background-color: #ffffd0; }\r\n"
    ".domain { width: 84%; }\r\n"
    ".hits { width: 16%; text-align: right; }\r\n"
    "td.hits { font-weight: bold; }\r\n"
    "p.count { font-size: smaller; font-style: italic; }\r\n"
    "</style>\r\n";

// ---------------------------------------------------------------- the dialogs

std::atomic<bool> saveAsOpen{false};

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// The file dialog, for text files the "Replace"/"Append" question, then
// the writer of the format.
int AskAndSave(const ExportSource& src, const ExportSettings& s, SaveFormat format,
               bool selectedOnly, UiPort& ui, const SessionSaver& saveSession) {
  if (format == SaveFormat::kSession) {
    if (!saveSession) {
      Tell(ui, "Sessions are not available !", MsgIcon::kInformation);
      return -1;
    }
  } else if (src.listCode == kListMain && !CheckExportColumns(src, s, ui)) {
    return -1;
  }

  SaveFileOptions file;
  file.format = format;
  if (src.listCode == kListProxies) file.path = "proxies.txt";
  if (!ui.AskDialog(kSaveFileDialog, file) || file.path.empty()) return -1;

  SaveTarget target{file.path, false, selectedOnly};
  switch (format) {
    case SaveFormat::kSession:
      saveSession(selectedOnly, file.path);
      return 0;
    case SaveFormat::kText:
      if (target.path != "-" && FileExists(target.path)) {
        ReplaceAppendOptions how;
        if (!ui.AskDialog(kReplaceAppendDialog, how)) return -1;
        target.append = how.append;
      }
      return SaveListText(src, s, target, ui);
    case SaveFormat::kCsv:
      return SaveListCsv(src, s, target, ui);
    case SaveFormat::kHtml:
      return SaveListHtml(src, s, target, ui);
    case SaveFormat::kSettings:
      break;  // not a list format
  }
  return -1;
}

bool ListIsEmpty(const ExportSource& src) {
  return src.view == nullptr || src.view->RowCount() == 0 || src.view->ColumnCount() == 0;
}

}  // namespace

std::string Escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendEscaped(out, text);
  return out;
}

// ---------------------------------------------------------------- settings

ExportSettings ExportSettings::FromStored(std::string_view a7, std::string_view r15,
                                          std::string_view a6) {
  ExportSettings s;
  for (int c = 0; c < kExportColumns; ++c)
    s.columns[c] = static_cast<std::size_t>(c) < a7.size() && a7[c] == '1';
  if (ValidOrder(r15)) s.order = std::string(r15.substr(0, kNaturalOrder.size())) + ' ';

  // "1;-++-;;": the multiple-cells digit, a separator, the quote mark
  // "-++-", the delimiter ("Tab" for a tab), then ";" and numbers of no
  // interest here. Anything else leaves the defaults.
  if (a6.size() >= 7 && (a6[0] == '0' || a6[0] == '1') && a6.substr(2, 4) == "-++-") {
    const char delimiter = a6.substr(6, 3) == "Tab" ? '\t' : a6[6];
    if (delimiter != '"' && delimiter != '\r' && delimiter != '\n' && delimiter != '\0') {
      s.multipleCells = a6[0] == '1';
      s.delimiter = delimiter;
    }
  }
  return s;
}

// ---------------------------------------------------------------- commands

bool CheckExportColumns(const ExportSource& src, const ExportSettings& s, UiPort& ui) {
  if (!ExportedColumns(src, ExportFlags(src, s, ExportUse::kTable)).empty()) return true;
  Tell(ui, "Please check Columns to export (see Options) !", MsgIcon::kWarning);
  return false;
}

std::string BuildListText(const ExportSource& src, const ExportSettings& s, bool selectedOnly,
                          int onlyColumn, int* rowsWritten) {
  std::string text;
  const int rows = WriteListText(src, s, selectedOnly, onlyColumn,
                                 [&text](std::string_view line) { text += line; });
  if (rowsWritten != nullptr) *rowsWritten = rows;
  return text;
}

// Opens the target of a save; false after saying why (`verb`: "Can not
// open" for the text file, "Can not create" for the others).
static bool OpenTarget(AtomicFile& file, const SaveTarget& t, bool append, const char* verb,
                       UiPort& ui) {
  if (file.Open(t.path, append)) return true;
  TellFileError(ui, verb, file);
  return false;
}

// Completes a save: the file replaces the target, then the count is told
// (verb "saved" or "copied"; none for an empty or selected-only save).
// Returns the rows, or -1 after saying why the file was not written.
static int FinishSave(AtomicFile& file, int rows, const SaveTarget& t, const char* verb,
                      UiPort& ui) {
  if (!file.Commit()) {
    TellFileError(ui, "Can not write", file);
    return -1;
  }
  if (verb != nullptr && rows > 0 && !t.selectedOnly)
    Tell(ui, Format("%d Item(s) %s !", rows, verb), MsgIcon::kInformation);
  return rows;
}

int SaveListText(const ExportSource& src, const ExportSettings& s, const SaveTarget& t,
                 UiPort& ui) {
  if (src.listCode == kListMain && !CheckExportColumns(src, s, ui)) return -1;
  AtomicFile file;
  if (!OpenTarget(file, t, t.append, "Can not open", ui)) return -1;
  if (t.append) file.Write(kCrLf);
  if (src.listCode == kListMain && IsListKindWithDescription(src.listKind) &&
      !src.description.empty()) {
    file.Write(src.description);
    file.Write("\r\n\r\n");
  }
  const int rows = WriteListText(src, s, t.selectedOnly, 0,
                                 [&file](std::string_view line) { file.Write(line); });
  return FinishSave(file, rows, t, "saved", ui);
}

int SaveListCsv(const ExportSource& src, const ExportSettings& s, const SaveTarget& t, UiPort& ui) {
  // The proxy list stays one column of addresses (a proxy file).
  const bool all = s.csvAllColumns && src.listCode != kListProxies;
  if (src.listCode == kListMain && !all && !CheckExportColumns(src, s, ui)) return -1;
  AtomicFile file;
  if (!OpenTarget(file, t, false, "Can not create", ui)) return -1;
  std::vector<int> cols;
  if (all) {
    for (int c = 0; c < ListColumns(src); ++c) cols.push_back(c);
  } else {
    cols = ExportedColumns(src, ExportFlags(src, s, ExportUse::kTable));
  }
  int lines = 0;
  std::string line;
  std::string text;
  if (src.view != nullptr && !cols.empty()) {
    const ListView& v = *src.view;
    if (all) {
      for (std::size_t i = 0; i < cols.size(); ++i) {
        AppendCsvCell(line, v.ColumnCaption(cols[i]), s.delimiter);
        if (i + 1 < cols.size()) line += s.delimiter;
      }
      line += kCrLf;
      file.Write(line);
    }
    ForEachRow(v, t.selectedOnly, [&](int r) {
      line.clear();
      bool empty = true;
      for (std::size_t i = 0; i < cols.size(); ++i) {
        text = v.CellText(r, cols[i]);
        if (!text.empty()) empty = false;
        if (static_cast<std::size_t>(cols[i]) < src.sizeColumns.size() &&
            src.sizeColumns[static_cast<std::size_t>(cols[i])])
          UngroupNumber(text);
        // A spreadsheet reads the file as UTF-8: a cell in windows-1252
        // bytes goes as the characters the window shows.
        AppendCsvCell(line, CellAsUtf8(text), s.delimiter);
        if (i + 1 < cols.size()) line += s.delimiter;
      }
      if (empty) return;
      line += kCrLf;
      file.Write(line);
      ++lines;
    });
  }
  return FinishSave(file, lines, t, "copied", ui);
}

int SaveListHtml(const ExportSource& src, const ExportSettings& s, const SaveTarget& t,
                 UiPort& ui) {
  if (src.listCode == kListMain && !CheckExportColumns(src, s, ui)) return -1;
  AtomicFile file;
  if (!OpenTarget(file, t, false, "Can not create", ui)) return -1;

  const std::vector<int> cols = ExportedColumns(src, ExportFlags(src, s, ExportUse::kTable));
  const int ncols = static_cast<int>(cols.size());
  std::vector<std::string> captions;
  for (int c : cols) captions.push_back(src.view->ColumnCaption(c));
  const bool multi = s.multipleCells || src.domainView;
  const bool withHead = src.listCode == kListMain && !t.selectedOnly;
  const bool withFiles =
      withHead && IsListKindWithDescription(src.listKind) && !src.description.empty();
  const bool withSearch = withHead && src.listKind == 0 && !src.searchString.empty();

  // The charset line comes first, so every exported text is checked before
  // anything is written: UTF-8 when all of it is valid UTF-8.
  bool utf8 = (!withFiles || IsValidUtf8(src.description)) &&
              (!withSearch || IsValidUtf8(src.searchString));
  for (const std::string& caption : captions) utf8 = utf8 && IsValidUtf8(caption);
  if (utf8 && ncols > 0) {
    const ListView& v = *src.view;
    ForEachRow(v, t.selectedOnly, [&](int r) {
      for (int c : cols) {
        if (!utf8) return;
        v.WithCell(r, c, [&utf8](std::string_view text) { utf8 = IsValidUtf8(text); });
      }
    });
  }

  // Well-formed HTML (also readable as XML): every element closed, the
  // look of the report in one style sheet.
  std::string out;
  out += "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n";
  out += utf8 ? "<meta charset=\"utf-8\" />\r\n"
              : "<meta http-equiv=\"content-type\" "
                "content=\"text/html; charset=iso-8859-1\" />\r\n";
  out += "<meta name=\"generator\" content=\"Linktrawl " LT_VERSION "\" />\r\n";
  out += "<title>";
  AppendEscaped(out, ReportTitle(src.listCode));
  out += "</title>\r\n";
  out += kReportStyle;
  out += "</head>\r\n<body>\r\n";
  if (withHead) {
    out += "<p><b>Date: " + Escaped(ReportDate(std::time(nullptr))) + "</b><br />\r\n";
    if (withFiles) out += "<b>File(s): " + Escaped(src.description) + "</b><br />\r\n";
    if (withSearch)
      out += "<b>Search string: \"" + Escaped(src.searchString) + "\"</b><br />\r\n";
    out += "</p>\r\n";
  }
  out += Format("<table style=\"width: %s\">\r\n",
                ncols > 1 && !src.domainView ? "100%" : "80%");
  file.Write(out);

  auto isHits = [&captions](int i) { return StartsWith(captions[i], "H"); };
  const bool leadIsUrl = ncols > 0 && StartsWith(captions[0], "U");
  const int hitsColumn =
      src.domainView ? static_cast<int>(std::find(cols.begin(), cols.end(), 1) - cols.begin())
                     : ncols;
  const char* firstCell = src.domainView ? "<td class=\"domain\">" : "<td>";
  long long hits = 0;
  int rows = 0;
  std::vector<std::string> texts(cols.size());
  if (ncols > 0) {
    const ListView& v = *src.view;
    ForEachRow(v, t.selectedOnly, [&](int r) {
      bool empty = true;
      for (int i = 0; i < ncols; ++i) {
        texts[i] = v.CellText(r, cols[i]);
        if (!texts[i].empty()) empty = false;
      }
      if (empty) return;
      out.clear();
      if (rows == 0) {
        out += "<tr class=\"head\">\r\n";
        out += src.domainView ? "<th class=\"domain\">" : "<th>";
        AppendEscaped(out, captions[0]);
        out += "</th>\r\n";
        if (multi) {
          for (int i = 1; i < ncols; ++i) {
            out += isHits(i) ? "<th class=\"hits\">" : "<th>";
            AppendEscaped(out, captions[i]);
            out += "</th>\r\n";
          }
        }
        out += "</tr>\r\n";
      }
      ++rows;
      out += rows % 2 == 1 ? "<tr class=\"odd\">\r\n" : "<tr class=\"even\">\r\n";
      out += firstCell;
      AppendCellContent(out, texts[0], leadIsUrl || LooksLikeUrl(texts[0]));
      if (multi) {
        out += "</td>\r\n";
        for (int i = 1; i < ncols; ++i) {
          if (isHits(i)) {
            out += "<td class=\"hits\">";
            AppendCellContent(out, texts[i], false);
          } else {
            out += "<td>";
            AppendCellContent(out, texts[i], LooksLikeUrl(texts[i]));
          }
          out += "</td>\r\n";
        }
      } else {
        out += "<br />\r\n";
        for (int i = 1; i < ncols; ++i) {
          AppendEscaped(out, texts[i]);
          out += "<br />\r\n";
        }
        out += "</td>\r\n";
      }
      out += "</tr>\r\n";
      if (hitsColumn < ncols) hits += CellNumber(texts[hitsColumn]);
      file.Write(out);
    });
  }

  out = "</table>\r\n<hr />\r\n";
  out += Format("<p class=\"count\">Number of Items: %d", rows);
  if (hits > 0) out += Format("<br />\r\nTotal number of hits: %lld", hits);
  out += "</p>\r\n</body>\r\n</html>\r\n";
  file.Write(out);
  return FinishSave(file, rows, t, nullptr, ui);
}

int CopyListToClipboard(const ExportSource& src, const ExportSettings& s, int mode, int column,
                        UiPort& ui) {
  if (ListIsEmpty(src)) {
    Tell(ui, "List is empty !", MsgIcon::kInformation);
    return -1;
  }
  if (column == 0 && src.listCode == kListMain && !CheckExportColumns(src, s, ui)) return -1;
  const bool wait = src.view->RowCount() > kWaitCursorRows;
  if (wait) ui.SetWaitCursor(true);
  int rows = 0;
  const std::string text = BuildListText(src, s, mode == 1, column, &rows);
  if (wait) ui.SetWaitCursor(false);
  if (!ui.SetClipboardText(text)) {
    ui.MessageBox("Not enough memory available!", "Error", MsgIcon::kError, MsgButtons::kOk);
    return -1;
  }
  Tell(ui, Format("%d Item(s) copied !", rows), MsgIcon::kInformation);
  return rows;
}

int SaveListAs(const ExportSource& src, const ExportSettings& s, UiPort& ui,
               const SessionSaver& saveSession) {
  if (ListIsEmpty(src)) {
    Tell(ui, "List is empty !", MsgIcon::kInformation);
    return -1;
  }
  // One "Save List as" at a time.
  bool expected = false;
  if (!saveAsOpen.compare_exchange_strong(expected, true)) return -1;
  struct Release {
    ~Release() { saveAsOpen.store(false); }
  } release;

  SaveAsOptions as;
  if (!ui.AskDialog(kSaveAsDialog, as)) return -1;
  return AskAndSave(src, s, as.format, as.selectedOnly, ui, saveSession);
}

int SaveListAsFormat(const ExportSource& src, const ExportSettings& s, SaveFormat format,
                     UiPort& ui) {
  if (ListIsEmpty(src)) {
    Tell(ui, "List is empty !", MsgIcon::kInformation);
    return -1;
  }
  return AskAndSave(src, s, format, false, ui, {});
}

}  // namespace lt
