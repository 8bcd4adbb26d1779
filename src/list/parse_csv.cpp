#include "list/parse_csv.h"

#include <sys/stat.h>

#include <algorithm>

#include "platform/text.h"

namespace lt {

// ---------------------------------------------------------------- line reader

BoundedLineReader::~BoundedLineReader() {
  Close();
}

bool BoundedLineReader::Open(const std::string& path) {
  Close();
  lines_ = 0;
  length_ = 0;
  file_ = std::fopen(path.c_str(), "rb");
  if (file_ == nullptr) return false;
  struct stat st {};
  if (fstat(fileno(file_), &st) == 0 && S_ISREG(st.st_mode)) length_ = st.st_size;
  return true;
}

void BoundedLineReader::Close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

bool BoundedLineReader::Next(std::string& line, long long binaryAfter) {
  line.clear();
  if (file_ == nullptr) return false;
  int c = EOF;
  bool any = false;
  // Read to the LF (or the cap); what follows a CR within the line is dropped.
  bool cut = false;
  std::size_t taken = 0;
  while (taken < kParseLineMax && (c = getc_unlocked(file_)) != EOF) {
    any = true;
    ++taken;
    if (c == '\n') break;
    if (c == '\r') cut = true;
    if (!cut) line.push_back(static_cast<char>(c));
  }
  if (!any) return false;
  ++lines_;
  // Many lines averaging under two bytes: a binary file.
  if (lines_ > binaryAfter && 2 * lines_ > length_) return false;
  return true;
}

// ---------------------------------------------------------------- splitting

std::vector<std::string_view> SplitCsvLine(std::string_view line, char delimiter, char marker) {
  std::vector<std::string_view> fields;
  const std::size_t n = line.size();
  std::size_t start = 0;
  while (start <= n) {
    std::size_t end = std::string_view::npos;  // one past the field
    if (start < n && line[start] == marker) {
      // A quoted field closes at a marker followed by the delimiter when that
      // marker ends an odd run of markers inside the field: an even run is
      // doubled (escaped) markers, so "a""" closes after the escaped one.
      std::size_t run = 0;
      for (std::size_t j = start + 1; j < n; ++j) {
        if (line[j] != marker) {
          run = 0;
          continue;
        }
        ++run;
        if (j + 1 < n && line[j + 1] == delimiter && run % 2 == 1) {
          end = j + 1;
          break;
        }
      }
    } else {
      const std::size_t d = line.find(delimiter, start);
      if (d != std::string_view::npos) end = d;
    }
    if (end == std::string_view::npos) {
      fields.push_back(line.substr(start));
      break;
    }
    fields.push_back(line.substr(start, end - start));
    start = end + 1;  // past the delimiter
  }
  return fields;
}

std::array<std::string, kListColumns> CsvColumnTexts(std::string_view line,
                                                     const CsvColumnsOptions& o) {
  std::array<std::string, kListColumns> texts;
  const std::vector<std::string_view> fields = SplitCsvLine(line, o.Delimiter(), o.marker);
  for (std::size_t n = 0; n < fields.size(); ++n) {
    // The first column asking for this field takes it; a second one stays empty.
    const auto it = std::find(o.fields.begin(), o.fields.end(), static_cast<int>(n) + 1);
    if (it == o.fields.end()) continue;
    std::string_view f = fields[n];
    std::string text;
    if (f.size() >= 2 && f.front() == o.marker && f.back() == o.marker) {
      // A quoted field: without its markers, and a doubled marker inside it
      // stands for one (the field "said ""hi""" gives: said "hi").
      f = f.substr(1, f.size() - 2);
      for (std::size_t i = 0; i < f.size(); ++i) {
        text.push_back(f[i]);
        if (f[i] == o.marker && i + 1 < f.size() && f[i + 1] == o.marker) ++i;
      }
    } else {
      text = f;
    }
    if (text.size() > kParseCellMax) text.resize(kParseCellMax);
    texts[static_cast<std::size_t>(it - o.fields.begin())] = std::move(text);
  }
  return texts;
}

// ---------------------------------------------------------------- the list

void PrepareParseList(MainList& list, int form) {
  if (list.ListKind != 18 || list.columnCount() != kListColumns)
    list.previousListKind = list.ListKind;
  list.ListKind = 18;
  list.forms.parseForm = form;
  list.pendingColumnText.fill({});
  list.ClearMainList(0);
}

int AddParseRow(MainList& list, const std::array<std::string, kListColumns>& texts) {
  std::array<std::string_view, 10> cells{};
  for (int c = 0; c < kListColumns; ++c) cells[static_cast<std::size_t>(c)] = texts[c];
  const std::uint32_t param = static_cast<std::uint32_t>(list.itemCounter + 1);
  const int row = AddViewRow(list.view(), cells, ICO_LINE, param, &list.itemCounter);
  if (row >= 0) {
    list.paramCounter = param;
    list.lastAddedRow = row;
  }
  return row;
}

// ---------------------------------------------------------------- the worker

int ExtractCsvColumns(MainList& list, const CsvColumnsOptions& o) {
  BoundedLineReader reader;
  if (!reader.Open(o.file)) {
    list.operationCode.store(0);
    list.ui().MessageBox(Format("%s %s !", "Can not open", o.file.c_str()), kProgramName,
                         MsgIcon::kError, MsgButtons::kOk);
    return -1;
  }
  int rows = 0;
  std::string line;
  while (list.operationCode.load() != 0 && reader.Next(line, 4000)) {
    const auto texts = CsvColumnTexts(line, o);
    if (std::none_of(texts.begin(), texts.end(), [](const std::string& t) { return !t.empty(); }))
      continue;
    if (AddParseRow(list, texts) >= 0) ++rows;
    list.ShowRowCount(list.view().RowCount());
  }
  reader.Close();
  const bool stopped = list.operationCode.load() == 0;
  list.SetStatusText(o.file, 0, 0);
  if (!stopped) list.SetStatusText("Done.", 1, 0);
  list.operationCode.store(0);
  list.ShowRowCount(-1);
  if (list.view().RowCount() > 0) list.SelectListRow(list.view(), 0, true);
  return rows;
}

bool StartCsvColumns(MainList& list, const CsvColumnsOptions& o) {
  if (list.operationCode.load() != 0) return false;
  PrepareParseList(list, kParseFormCsv);
  list.operationCode.store(kOpParseFile);
  CsvColumnsOptions copy = o;
  if (list.StartWorker([&list, copy] { ExtractCsvColumns(list, copy); })) return true;
  list.operationCode.store(0);
  return false;
}

}  // namespace lt
