// Runs the text tools on the input; the first byte picks the tool and its
// switches, the rest is the file or text:
//   0 "Load Text File" into the list,
//   1 CSV columns (delimiter, tab and marker from the switches),
//   2 the text parser, whose markers are the input's first line split at TAB,
//   3 the parser's own settings file and the date pattern file with its
//     formatting, the search-box lines and the date text reader,
//   4 the HTML tools: reduction, tag counts, tag ranges and page relinking.
// Checks: no crash; every cell fits a list cell; loaded lines hold no line
// break and no more than a line's bytes; tag ranges lie in the text, in
// order; a reduced page is never longer than the page.
#include <unistd.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "export/join_downloads.h"
#include "export/reduce_html.h"
#include "fuzz_check.h"
#include "list/date_patterns.h"
#include "list/html_tags.h"
#include "list/load_text.h"
#include "list/parse_csv.h"
#include "list/parse_text.h"
#include "platform/ui_headless.h"
#include "support/scratch_dir.h"

namespace {

const std::string& ScratchDir() {
  static const lt::testing::ScratchDir dir{"lt_text_fuzz"};
  return dir.dir();
}

std::string WriteInput(const std::string& name, std::string_view bytes) {
  const std::string path = ScratchDir() + "/" + name;
  lt::testing::WriteFile(path, std::string(bytes));
  return path;
}

void CheckCells(const lt::MainList& list) {
  const lt::ListView& v = list.view();
  for (int r = 0; r < v.RowCount(); ++r)
    for (int c = 0; c < v.ColumnCount(); ++c) LT_CHECK(v.CellText(r, c).size() <= lt::kMaxCellBytes);
}

void LoadText(lt::MainList& list, std::string_view bytes) {
  const std::string path = WriteInput("lines.txt", bytes);
  const int rows = lt::LoadTextFile(list, path);
  LT_CHECK(rows == list.view().RowCount());
  for (int r = 0; r < list.view().RowCount(); ++r) {
    const std::string line = list.view().CellText(r, 0);
    LT_CHECK(!line.empty() && line.size() <= lt::kTextLineMax);
    LT_CHECK(line.find('\n') == std::string::npos);
  }
}

void Csv(lt::MainList& list, uint8_t flags, std::string_view bytes) {
  lt::CsvColumnsOptions o;
  o.file = WriteInput("in.csv", bytes);
  o.delimiter = (flags & 8) ? ',' : ';';
  o.tab = flags & 16;
  o.marker = (flags & 32) ? '\'' : '"';
  if (flags & 64) o.fields = {3, 0, 1, 9, 2, 2, 0, 5, 4};
  lt::PrepareParseList(list, lt::kParseFormCsv);
  list.operationCode.store(lt::kOpParseFile);
  LT_CHECK(lt::ExtractCsvColumns(list, o) == list.view().RowCount());
  CheckCells(list);
  // Single lines straight through the splitter.
  std::size_t p = 0;
  for (int n = 0; n < 64 && p < bytes.size(); ++n) {
    std::size_t e = bytes.find('\n', p);
    if (e == std::string_view::npos) e = bytes.size();
    const std::string_view line = bytes.substr(p, e - p);
    for (std::string_view f : lt::SplitCsvLine(line, o.Delimiter(), o.marker))
      LT_CHECK(f.data() >= line.data() && f.data() + f.size() <= line.data() + line.size());
    for (const std::string& t : lt::CsvColumnTexts(line, o)) LT_CHECK(t.size() <= lt::kParseCellMax);
    p = e + 1;
  }
}

void ParseText(lt::MainList& list, uint8_t flags, std::string_view bytes) {
  const std::size_t eol = bytes.find('\n');
  const std::string_view head = bytes.substr(0, eol == std::string_view::npos ? bytes.size() : eol);
  const std::string_view body = eol == std::string_view::npos ? std::string_view() : bytes.substr(eol + 1);
  lt::ParseTextOptions o;
  std::size_t p = 0;
  for (int c = 0; c < lt::kParseColumns && p <= head.size(); ++c) {
    std::size_t t = head.find('\t', p);
    if (t == std::string_view::npos) t = head.size();
    o.startsAfter[c] = std::string(head.substr(p, std::min<std::size_t>(t - p, lt::kParseMarkerMax)));
    o.spaces[c] = (flags >> (c % 3 + 3)) & 1;
    o.entireLine[c] = c == 5 && (flags & 0x40);
    p = t + 1;
  }
  o.oneRecordPerLine = !(flags & 0x80);
  if (flags & 0x20) o.cutOffAt[0] = ";";
  const std::string path = WriteInput("parse.txt", body);
  lt::PrepareParseList(list, lt::kParseFormText);
  list.operationCode.store(lt::kOpParseFile);
  lt::TextParser parser(list, o, false);
  parser.ParseFile(path);
  parser.Finish();
  CheckCells(list);
}

void SettingsAndDates(std::string_view bytes) {
  lt::ParseTextOptions o;
  lt::LoadParseTextFile(WriteInput("parse.ltx", bytes), o);
  for (const std::string& s : o.startsAfter) LT_CHECK(s.size() <= lt::kParseMarkerMax);
  LT_CHECK(o.startText.size() <= lt::kParseLineTextMax && o.stopText.size() <= lt::kParseLineTextMax);

  WriteInput("ldate.txt", bytes);
  const std::string patterns = lt::LoadDatePatterns(ScratchDir());
  const lt::DateFields d = lt::NormaliseDate(lt::ParseDateText(bytes));
  const std::string results = lt::FormatDatePatterns(d, patterns.substr(0, 4096));
  const std::vector<std::string> lines = lt::SearchBoxLines(results);
  LT_CHECK(lines.size() <= 128);
  for (const std::string& l : lines) LT_CHECK(!l.empty() && l.size() <= 1024);
  lt::StepDate(d, 604800, true);
}

void HtmlTools(uint8_t flags, std::string_view bytes) {
  const std::string_view tags = (flags & 8) ? bytes.substr(0, 200) : lt::kDefaultHtmlTags;
  const std::vector<std::string> names = lt::SplitTagList(tags);
  LT_CHECK(names.size() <= lt::kMaxTags);
  for (const std::string& n : names) LT_CHECK(!n.empty() && n.size() <= lt::kMaxTagName);
  LT_CHECK(lt::ReduceHtml(bytes, (flags & 16) ? tags : std::string_view()).size() <= bytes.size());
  lt::CountHtmlTags(bytes, tags);
  for (const std::string& n : names) {
    std::size_t last = 0;
    for (const auto& [first, second] : lt::FindTagRanges(bytes, n)) {
      LT_CHECK(first >= last && first < second && second <= bytes.size());
      last = second;
    }
  }
  std::string page(bytes);
  lt::RelinkPage(page, (flags & 32) ? "/home/u/page_files" : "page_files");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::ostringstream sink;
  lt::HeadlessUi ui(sink);
  lt::MainList list(ui);
  list.ClearMainList(0);
  switch (flags % 5) {
    case 0: LoadText(list, bytes); break;
    case 1: Csv(list, flags, bytes); break;
    case 2: ParseText(list, flags, bytes); break;
    case 3: SettingsAndDates(bytes); break;
    default: HtmlTools(flags, bytes); break;
  }
  return 0;
}
