// Saving a list: the text file (grouped and indented), the CSV file, the
// HTML report and the clipboard text, with the column choice of the export
// settings, and the "S&ave List as" command that asks for format and file.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "platform/list_view.h"
#include "platform/ui.h"

namespace lt {

// The export settings of the Options dialog (keys A7, R15, A6).
struct ExportSettings {
  // "Export the following List Columns" 1..9 (A7); by default column 0 only.
  std::array<bool, 9> columns{true, false, false, false, false, false, false, false, false};
  // "Export List Columns by the following order (only for text files)" (R15):
  // character k is the 1-based column written at position k.
  std::string order = "123456789 ";
  bool multipleCells = true;  // "Use multiple cells per row" (HTML)
  char delimiter = ';';       // CSV delimiter; "Tab" is '\t'
  // CSV: every column of the list, after a header row of the captions,
  // instead of the ticked columns alone (OPTIONS CsvAll). A new settings
  // file starts with it on; one written before the key existed keeps off.
  bool csvAllColumns = false;

  // From the stored texts: A7 ("1"/"0" per column), R15 (taken only when it
  // is a valid order of the nine digits) and A6 ("1;-++-;;" form).
  static ExportSettings FromStored(std::string_view a7, std::string_view r15, std::string_view a6);
};

// Codes of the lists that can be exported (0 the main list).
enum ListCode : int {
  kListMain = 0,
  kListCrawler = 1,
  kListBatchDownload = 2,
  kListTestStatus = 3,
  kListProxies = 4,
};

// What is exported.
struct ExportSource {
  const ListView* view = nullptr;
  int listCode = kListMain;
  int listKind = 0;                // the main list's kind
  bool domainView = false;         // the domain view is exported (it counts as 3 columns)
  bool crawling = false;           // the crawler list while it crawls
  std::string description;         // the search description (status part 0)
  std::string searchString;        // the user search string of kind 4, else empty
  bool firstColumnOption = false;  // list kind 18: position 0 written even when empty
  // The size columns: their grouped numbers ("1.234") go into a CSV file
  // bare ("1234"), as a spreadsheet reads them.
  std::array<bool, 9> sizeColumns{};
};

struct SaveTarget {
  std::string path;  // "-": standard output
  bool append = false;
  bool selectedOnly = false;
};

// True when the list has a flagged export column; otherwise shows "Please
// check Columns to export (see Options) !".
// A text for HTML: & < > " and ' as entities.
std::string Escaped(std::string_view text);

bool CheckExportColumns(const ExportSource& src, const ExportSettings& s, UiPort& ui);

// The text of the text file and the clipboard. onlyColumn 1..8 takes that
// column alone (0: the export settings). rowsWritten receives the number of
// rows that produced text.
std::string BuildListText(const ExportSource& src, const ExportSettings& s, bool selectedOnly,
                          int onlyColumn, int* rowsWritten);

// The writers. Each returns the number of rows written, or -1 after showing
// why nothing was saved; the target is replaced (or appended to) only when
// the whole file was written.
int SaveListText(const ExportSource& src, const ExportSettings& s, const SaveTarget& t, UiPort& ui);
int SaveListCsv(const ExportSource& src, const ExportSettings& s, const SaveTarget& t, UiPort& ui);
int SaveListHtml(const ExportSource& src, const ExportSettings& s, const SaveTarget& t, UiPort& ui);
// mode 0 all rows, 1 the selected rows; column "1".."8" as onlyColumn.
int CopyListToClipboard(const ExportSource& src, const ExportSettings& s, int mode, int column,
                        UiPort& ui);

// ---- "S&ave List as": the dialogs it asks for through the UI port.
enum class SaveFormat { kText, kHtml, kCsv, kSession, kSettings };
// SAVEASDLG: "&Text file", "&Html file", "&CSV file", "&Session", "Selected items".
struct SaveAsOptions : DialogOptions {
  SaveFormat format = SaveFormat::kText;
  bool selectedOnly = false;
};
// The save-file dialog ("SAVEFILE"): the chosen path for the format.
struct SaveFileOptions : DialogOptions {
  SaveFormat format = SaveFormat::kText;
  std::string path;
};
// SAVEDLG ("Save as"): "Replace" or "Append"; cancelled = "Cancel".
struct ReplaceAppendOptions : DialogOptions {
  bool append = false;
};
inline constexpr const char* kSaveAsDialog = "SAVEASDLG";
inline constexpr const char* kSaveFileDialog = "SAVEFILE";
inline constexpr const char* kReplaceAppendDialog = "SAVEDLG";

// The session writer of the session files (selectedOnly, path); unset: the
// "&Session" choice says that sessions are not available.
using SessionSaver = std::function<void(bool selectedOnly, const std::string& path)>;

// The command: "List is empty !" for an empty list, else the dialogs, then
// the writer of the chosen format. Returns the rows written or -1.
int SaveListAs(const ExportSource& src, const ExportSettings& s, UiPort& ui,
               const SessionSaver& saveSession = {});
// The save commands of one format (the toolbar's CSV and HTML buttons):
// the file dialog, then the writer.
int SaveListAsFormat(const ExportSource& src, const ExportSettings& s, SaveFormat format,
                     UiPort& ui);

}  // namespace lt
