// "Parse &CSV Files": chosen fields of every line of a delimited text file go
// into the columns A to I of the main list (list kind 18, CSV form). Also the
// pieces the text-file tools share: the bounded line reader, the switch of the
// list to kind 18 and the row insertion.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "list/main_list.h"
#include "platform/ui.h"

namespace lt {

// operationCode of the text-file tools' workers.
inline constexpr int kOpParseFile = 3;
// A line longer than this is handed out in pieces of this size.
inline constexpr std::size_t kParseLineMax = 165536;
// Text kept per column.
inline constexpr std::size_t kParseCellMax = 1023;
// The kind-18 forms (MainList::forms.parseForm).
inline constexpr int kParseFormText = 0;
inline constexpr int kParseFormFiles = 1;
inline constexpr int kParseFormCsv = 2;

// FILLCSV ("Extract Columns from CSV file").
struct CsvColumnsOptions : DialogOptions {
  std::string file;
  // The field (1 = first, 0 = none) each list column A..I takes.
  std::array<int, kListColumns> fields{1, 2, 3, 4, 5, 6, 7, 8, 9};
  char delimiter = ';';
  bool tab = false;  // the delimiter is the tab character
  char marker = '"';
  // The delimiter in effect.
  char Delimiter() const { return tab ? '\t' : delimiter; }
};

// Reads a file line by line with a bounded buffer: a line longer than
// kParseLineMax comes in pieces. Counts the lines and tells when the file
// looks binary (more than `binaryAfter` lines averaging under two bytes).
class BoundedLineReader {
 public:
  BoundedLineReader() = default;
  ~BoundedLineReader();
  BoundedLineReader(const BoundedLineReader&) = delete;
  BoundedLineReader& operator=(const BoundedLineReader&) = delete;

  bool Open(const std::string& path);
  void Close();
  // The next line, cut at its first CR or LF; false at the end of the file
  // or once the binary test trips.
  bool Next(std::string& line, long long binaryAfter);
  long long lineCount() const { return lines_; }
  long long fileLength() const { return length_; }

 private:
  std::FILE* file_ = nullptr;
  long long length_ = 0;
  long long lines_ = 0;
};

// The fields of one line (without its line end), markers still on.
std::vector<std::string_view> SplitCsvLine(std::string_view line, char delimiter, char marker);
// The texts of the columns A..I for one line.
std::array<std::string, kListColumns> CsvColumnTexts(std::string_view line,
                                                     const CsvColumnsOptions& o);

// Switches the main list to kind 18 in `form` with its columns and clears it.
void PrepareParseList(MainList& list, int form);
// Adds a row of up to nine texts with the line icon and the next row number.
int AddParseRow(MainList& list, const std::array<std::string, kListColumns>& texts);

// The worker body (the list must be prepared and operationCode set): reads
// o.file into rows, reports and ends the operation. Returns the rows added,
// -1 when the file could not be opened.
int ExtractCsvColumns(MainList& list, const CsvColumnsOptions& o);
// After OK of the dialog: prepares the list and runs ExtractCsvColumns on the
// worker. False when another operation owns the list or no thread started.
bool StartCsvColumns(MainList& list, const CsvColumnsOptions& o);

}  // namespace lt
