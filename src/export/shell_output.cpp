/*
 * Writes the list view's rows for other programs, as lines, CSV, TSV or JSON Lines, and maps
 * format names and caption lists to the values that drive the writing. WriteShellRows picks the
 * columns and marks which of them are number columns. It then walks the view once with ForEachRow,
 * appending each row's text to a BlockWriter that hands the file a block once the block holds
 * about 64 KiB. PlainCell strips the dots from grouped numbers in number columns, reusing one
 * scratch string for each call. Once a write fails, later rows produce nothing and Finish reports
 * false; committing the AtomicFile is left to the caller.
 */
#include "export/shell_output.h"

#include <algorithm>
#include <array>
#include <set>
#include <utility>

#include "list/list_kinds.h"
#include "platform/text.h"

namespace lt {

namespace {

// Rows are gathered into blocks of about this size before they go to the file.
constexpr std::size_t kBlockBytes = std::size_t{1} << 16;
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// The columns whose cells the list writes with thousands dots.
bool IsNumberColumn(std::string_view caption) {
  // The type comes from the caption text alone, so only the caption decides whether dots are
  // stripped from a column's cells.
  const int type = ColumnTypeFromCaption(caption);
  return type == col::Size || type == col::Number || type == col::Line;
}

// "1.234" or "12.345.678", as FormatThousands writes numbers of four digits
// and more: one to three digits, the first not 0, then groups of "." and
// three digits.
bool IsGroupedNumber(std::string_view s) {
  // lead is the first dot's position, which is also the length of the leading digit group;
  // "12.345.678" gives lead 2, a size of 10 and dots at 2 and 6.
  const std::size_t lead = s.find('.');
  // No dot, a dot first, more than three leading digits, or a leading 0 rules the form out, so
  // "1234" and "0.123" stay as written.
  if (lead == 0 || lead > 3 || lead == std::string_view::npos || s[0] == '0') return false;
  // After the lead, each group is one dot and three digits, so the rest's length is a multiple of
  // 4; "1.23" fails here with 3.
  if ((s.size() - lead) % 4 != 0) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const bool dot = i >= lead && (i - lead) % 4 == 0;
    if (dot ? s[i] != '.' : !IsDigit(s[i])) return false;
  }
  return true;
}

// The cell as the machine-readable formats write it (see the header).
std::string_view PlainCell(std::string_view cell, bool numberColumn, std::string& scratch) {
  // Returns the cell itself in the usual case; otherwise the view points into scratch, so it holds
  // only until the next call with that scratch.
  if (!numberColumn || !IsGroupedNumber(cell)) return cell;
  scratch.clear();
  for (const char c : cell)
    if (c != '.') scratch.push_back(c);
  return scratch;
}

void AppendCsvField(std::string& out, std::string_view field, bool aloneOnLine) {
  // A line of one empty field would read as a blank line, which readers skip.
  const bool quote = field.find_first_of(",\"\r\n") != std::string_view::npos ||
                     (!field.empty() && (IsBlank(field.front()) || IsBlank(field.back()))) ||
                     (field.empty() && aloneOnLine);
  if (!quote) {
    out.append(field);
    return;
  }
  out.push_back('"');
  // Copies up to and including each quote, then adds a second one, so a"b is written as "a""b".
  for (std::size_t from = 0;;) {
    const std::size_t q = field.find('"', from);
    if (q == std::string_view::npos) {
      out.append(field.substr(from));
      break;
    }
    out.append(field.substr(from, q + 1 - from));
    out.push_back('"');
    from = q + 1;
  }
  out.push_back('"');
}

// TSV fields are never quoted; a tab inside "a<tab>b" becomes the two characters backslash and t,
// giving four bytes in all.
void AppendTsvField(std::string& out, std::string_view field) {
  for (std::size_t from = 0;;) {
    const std::size_t e = field.find_first_of("\t\r\n\\", from);
    if (e == std::string_view::npos) {
      out.append(field.substr(from));
      return;
    }
    out.append(field.substr(from, e - from));
    out.push_back('\\');
    const char c = field[e];
    // The last branch is the backslash itself, which is written doubled.
    out.push_back(c == '\t' ? 't' : c == '\r' ? 'r' : c == '\n' ? 'n' : '\\');
    from = e + 1;
  }
}

// Runs of plain ASCII are copied at once, bytes of 0x80 and above go through Utf8SequenceAt, and
// the remaining bytes are escaped one at a time.
void AppendJsonString(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t i = 0;
  while (i < s.size()) {
    // Printable ASCII other than '"' and '\' is copied a run at a time.
    std::size_t run = i;
    while (run < s.size()) {
      const auto b = static_cast<unsigned char>(s[run]);
      if (b < 0x20 || b >= 0x80 || b == '"' || b == '\\') break;
      ++run;
    }
    out.append(s.substr(i, run - i));
    i = run;
    if (i == s.size()) break;
    const auto b = static_cast<unsigned char>(s[i]);
    if (b >= 0x80) {
      // A length of 0 marks a byte that starts no well-formed sequence: it becomes one U+FFFD and
      // the scan resumes at the next byte, so two stray bytes give two replacements.
      const std::size_t len = Utf8SequenceAt(s, i);
      if (len == 0) {
        out.append(kReplacement);
        ++i;
      } else {
        out.append(s.substr(i, len));
        i += len;
      }
      continue;
    }
    out.push_back('\\');
    switch (b) {
      case '"':
      case '\\':
        out.push_back(static_cast<char>(b));
        break;
      case '\n':
        out.push_back('n');
        break;
      case '\r':
        out.push_back('r');
        break;
      case '\t':
        out.push_back('t');
        break;
      default:
        out.append("u00");
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 15]);
        break;
    }
    ++i;
  }
  out.push_back('"');
}

// `"key":` for each column: the captions as JSON strings, a later duplicate
// (compared as written, after the UTF-8 repair) with the first free "_N".
std::vector<std::string> JsonKeys(const std::vector<std::string>& captions) {
  // Keys are compared after encoding, so two captions that differ only in bytes both repaired to
  // U+FFFD count as duplicates.
  const auto encode = [](std::string_view text) {
    std::string key;
    AppendJsonString(key, text);
    return key;
  };
  std::vector<std::string> keys(captions.size());
  std::set<std::string> taken;
  std::vector<std::size_t> later;
  // The first pass reserves every caption's own key before any suffix is chosen, so "Url", "Url",
  // "Url_2" gives "Url", "Url_3", "Url_2".
  for (std::size_t c = 0; c < captions.size(); ++c) {
    std::string key = encode(captions[c]);
    if (taken.insert(key).second) {
      keys[c] = std::move(key);
    } else {
      later.push_back(c);
    }
  }
  for (const std::size_t c : later) {
    // Each duplicate counts up from 2 until a key is free; the loop ends because only finitely
    // many keys are taken.
    for (int n = 2;; ++n) {
      std::string key = encode(captions[c] + "_" + std::to_string(n));
      if (taken.insert(key).second) {
        keys[c] = std::move(key);
        break;
      }
    }
  }
  // The colon is added after the comparison, so it plays no part in spotting duplicates.
  for (std::string& key : keys) key.push_back(':');
  return keys;
}

// Hands the text to the file a block at a time; once a write has failed the
// rest is dropped.
class BlockWriter {
 public:
  // Rows go straight into block() and a flush happens only after a whole row, so a block can pass
  // kBlockBytes by one row; the extra reserve covers such a row of up to 4 KiB.
  explicit BlockWriter(AtomicFile& out) : out_(out) { block_.reserve(kBlockBytes + 4096); }
  std::string& block() { return block_; }
  bool failed() const { return failed_; }
  // Called after each complete row, so each Write gets whole rows.
  void RowDone() {
    if (block_.size() >= kBlockBytes) Flush();
  }
  bool Finish() {
    Flush();
    return !failed_;
  }

 private:
  void Flush() {
    // After a failure the block is still cleared, so skipped rows do not pile up in memory.
    if (!failed_ && !block_.empty() && !out_.Write(block_)) failed_ = true;
    block_.clear();
  }
  AtomicFile& out_;
  std::string block_;
  bool failed_ = false;
};

bool WriteLines(const ListView& view, int column, AtomicFile& out) {
  BlockWriter w(out);
  view.ForEachRow([&](int, const RowRef& row) {
    // After a failure ForEachRow still visits the remaining rows, but they add nothing.
    if (w.failed()) return;
    std::string& b = w.block();
    const std::size_t at = b.size();
    b.append(row.Cell(column));
    // Only the newly appended part, from at onward, is changed, so the line ends of earlier rows
    // stay.
    std::replace_if(
        b.begin() + static_cast<std::ptrdiff_t>(at), b.end(),
        [](char c) { return c == '\r' || c == '\n'; }, ' ');
    b.push_back('\n');
    w.RowDone();
  });
  return w.Finish();
}

}  // namespace

// The match is exact, so "CSV" or " csv" fail and leave format as it was.
bool ParseShellFormat(std::string_view name, ShellFormat& format) {
  static constexpr std::array<std::pair<std::string_view, ShellFormat>, 7> kNames{{
      {"lines", ShellFormat::kLines},
      {"text", ShellFormat::kText},
      {"csv", ShellFormat::kCsv},
      {"tsv", ShellFormat::kTsv},
      {"html", ShellFormat::kHtml},
      {"jsonl", ShellFormat::kJsonl},
      {"session", ShellFormat::kSession},
  }};
  for (const auto& [text, value] : kNames) {
    if (name == text) {
      format = value;
      return true;
    }
  }
  return false;
}

bool SelectColumns(const ListView& view, std::string_view spec, std::vector<int>& columns,
                   std::string& unknown) {
  const std::vector<ColumnInfo> info = view.Columns();
  columns.clear();
  if (TrimBlanks(spec).empty()) {
    for (int c = 0; c < static_cast<int>(info.size()); ++c) columns.push_back(c);
    return true;
  }
  // from may equal the size, so a trailing comma yields one more, empty name; "Url," fails with
  // unknown set to the empty text.
  for (std::size_t from = 0; from <= spec.size();) {
    std::size_t comma = spec.find(',', from);
    if (comma == std::string_view::npos) comma = spec.size();
    const std::string_view name = TrimBlanks(spec.substr(from, comma - from));
    from = comma + 1;
    int found = -1;
    // The search stops at the first match, so of two columns sharing a caption the lower index
    // wins; an empty name skips the search.
    for (int c = 0; c < static_cast<int>(info.size()) && found < 0 && !name.empty(); ++c)
      if (EqualsFolded(TrimBlanks(info[c].caption), name)) found = c;
    if (found < 0) {
      unknown.assign(name);
      return false;
    }
    columns.push_back(found);
  }
  return true;
}

bool WriteShellRows(const ListView& view, ShellFormat format, const std::vector<int>& chosen,
                    AtomicFile& out) {
  // kLines is handled wholly by WriteLines; of the other formats, text, HTML and session return
  // false without writing to out.
  if (format == ShellFormat::kLines) return WriteLines(view, chosen.empty() ? 0 : chosen[0], out);
  if (format != ShellFormat::kCsv && format != ShellFormat::kTsv && format != ShellFormat::kJsonl)
    return false;

  std::vector<int> columns = chosen;
  if (columns.empty())
    for (int c = 0; c < view.ColumnCount(); ++c) columns.push_back(c);
  std::vector<std::string> captions;
  std::vector<char> number;  // per chosen column: written without thousands dots
  for (const int c : columns) {
    captions.push_back(view.ColumnCaption(c));
    number.push_back(IsNumberColumn(captions.back()) ? 1 : 0);
  }
  const std::size_t n = columns.size();

  BlockWriter w(out);
  std::string scratch;
  if (format == ShellFormat::kJsonl) {
    // Keys are built once, before the rows, and each one already ends in ':'.
    const std::vector<std::string> keys = JsonKeys(captions);
    view.ForEachRow([&](int, const RowRef& row) {
      if (w.failed()) return;
      std::string& b = w.block();
      b.push_back('{');
      for (std::size_t i = 0; i < n; ++i) {
        if (i > 0) b.push_back(',');
        b.append(keys[i]);
        AppendJsonString(b, PlainCell(row.Cell(columns[i]), number[i], scratch));
      }
      b.append("}\n");
      w.RowDone();
    });
    return w.Finish();
  }

  const bool csv = format == ShellFormat::kCsv;
  const char separator = csv ? ',' : '\t';
  const std::string_view lineEnd = csv ? "\r\n" : "\n";
  const auto appendField = [&](std::string& b, std::size_t i, std::string_view field) {
    if (i > 0) b.push_back(separator);
    if (csv) {
      // aloneOnLine holds when only one column is chosen, so an empty cell is written as "" rather
      // than as a blank line.
      AppendCsvField(b, field, n == 1);
    } else {
      AppendTsvField(b, field);
    }
  };
  // The header goes into the first block before any row; captions are written without dot removal.
  for (std::size_t i = 0; i < n; ++i) appendField(w.block(), i, captions[i]);
  w.block().append(lineEnd);
  view.ForEachRow([&](int, const RowRef& row) {
    if (w.failed()) return;
    std::string& b = w.block();
    for (std::size_t i = 0; i < n; ++i)
      appendField(b, i, PlainCell(row.Cell(columns[i]), number[i], scratch));
    b.append(lineEnd);
    w.RowDone();
  });
  return w.Finish();
}

}  // namespace lt
