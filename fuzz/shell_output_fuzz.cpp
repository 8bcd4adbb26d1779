// Takes the input as the cells of a small list and writes it as CSV, TSV,
// JSON Lines and one cell per line, then reads each back with a strict
// reader of its own. Checks: the CSV and TSV give back the header and every
// cell exactly (a size column's "1.234.567" as "1234567"); the JSON Lines
// output is valid UTF-8, its keys are the captions made distinct, and its
// values are the cells with U+FFFD for every byte that is not part of a
// UTF-8 sequence; the lines are column 0 with CR and LF as blanks.
//
// Input: the first byte picks the number of columns (1 to 4 of "Url",
// "Title", "Url", "Size"); then each cell is a length byte and that many
// bytes; cells fill the rows left to right.
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/shell_output.h"
#include "fuzz_check.h"
#include "platform/list_view.h"
#include "platform/text.h"

namespace {

using Table = std::vector<std::vector<std::string>>;

constexpr std::string_view kCaptions[] = {"Url", "Title", "Url", "Size"};
constexpr std::string_view kKeys[] = {"Url", "Title", "Url_2", "Size"};
constexpr int kSizeColumn = 3;
constexpr std::size_t kMaxCells = 64;

// What the size column's cell is written as: without its dots when it is a
// number as the list groups it (no leading 0, a dot before every three
// digits from the right).
std::string PlainSize(const std::string& cell) {
  std::string digits;
  for (const char c : cell)
    if (c != '.') digits.push_back(c);
  if (digits.empty() || digits[0] == '0') return cell;
  for (const char c : digits)
    if (c < '0' || c > '9') return cell;
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped.push_back('.');
    grouped.push_back(digits[i]);
  }
  return grouped == cell ? digits : cell;
}

// The cell with each byte that starts no well-formed UTF-8 sequence replaced.
std::string Repaired(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    std::size_t len = 0;
    for (std::size_t n = 1; n <= 4 && i + n <= s.size() && len == 0; ++n)
      if (lt::IsValidUtf8(s.substr(i, n))) len = n;
    if (len == 0) {
      out.append("\xEF\xBF\xBD");
      ++i;
    } else {
      out.append(s.substr(i, len));
      i += len;
    }
  }
  return out;
}

// RFC 4180 with CR LF line ends; nullopt for anything malformed.
std::optional<Table> ReadCsv(std::string_view s) {
  Table table;
  std::vector<std::string> record;
  std::size_t i = 0;
  while (i < s.size()) {
    std::string field;
    if (s[i] == '"') {
      for (++i;; ++i) {
        if (i >= s.size()) return std::nullopt;
        if (s[i] == '"') {
          if (i + 1 < s.size() && s[i + 1] == '"') {
            field.push_back('"');
            ++i;
          } else {
            ++i;
            break;
          }
        } else {
          field.push_back(s[i]);
        }
      }
    } else {
      for (; i < s.size() && s[i] != ',' && s[i] != '\r'; ++i) {
        if (s[i] == '"' || s[i] == '\n') return std::nullopt;
        field.push_back(s[i]);
      }
    }
    record.push_back(std::move(field));
    if (i < s.size() && s[i] == ',') {
      ++i;
      continue;
    }
    if (s.substr(i, 2) != "\r\n") return std::nullopt;
    i += 2;
    table.push_back(std::move(record));
    record.clear();
  }
  return table;
}

// Tab-separated lines with \t \r \n \\ escapes; nullopt for anything else
// after a backslash or a missing last LF.
std::optional<Table> ReadTsv(std::string_view s) {
  Table table;
  std::vector<std::string> record;
  std::string field;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '\\') {
      if (++i >= s.size()) return std::nullopt;
      const std::size_t e = std::string_view("trn\\").find(s[i]);
      if (e == std::string_view::npos) return std::nullopt;
      field.push_back("\t\r\n\\"[e]);
    } else if (c == '\t' || c == '\n') {
      record.push_back(std::move(field));
      field.clear();
      if (c == '\n') {
        table.push_back(std::move(record));
        record.clear();
      }
    } else if (c == '\r') {
      return std::nullopt;
    } else {
      field.push_back(c);
    }
  }
  if (!field.empty() || !record.empty()) return std::nullopt;
  return table;
}

void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// A JSON string at s[i] (the opening quote), decoded; nullopt when malformed.
std::optional<std::string> ReadJsonString(std::string_view s, std::size_t& i) {
  if (i >= s.size() || s[i] != '"') return std::nullopt;
  std::string out;
  const auto hex4 = [&](std::size_t at) -> std::optional<std::uint32_t> {
    if (at + 4 > s.size()) return std::nullopt;
    std::uint32_t v = 0;
    for (std::size_t k = at; k < at + 4; ++k) {
      const int d = lt::HexValue(static_cast<unsigned char>(s[k]));
      if (d < 0) return std::nullopt;
      v = v * 16 + static_cast<std::uint32_t>(d);
    }
    return v;
  };
  for (++i; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == '"') {
      ++i;
      return out;
    }
    if (c < 0x20) return std::nullopt;
    if (c != '\\') {
      out.push_back(static_cast<char>(c));
      continue;
    }
    if (++i >= s.size()) return std::nullopt;
    if (s[i] == 'u') {
      const auto cp = hex4(i + 1);
      // The writer only escapes control characters; a surrogate would be a
      // fault of its own.
      if (!cp || (*cp >= 0xD800 && *cp <= 0xDFFF)) return std::nullopt;
      AppendUtf8(out, *cp);
      i += 4;
      continue;
    }
    const std::size_t e = std::string_view("\"\\/bfnrt").find(s[i]);
    if (e == std::string_view::npos) return std::nullopt;
    out.push_back("\"\\/\b\f\n\r\t"[e]);
  }
  return std::nullopt;
}

// One object of string values per LF-ended line: the keys of the first
// object, then the values of every object; nullopt when malformed or when
// the keys differ between lines.
std::optional<Table> ReadJsonl(std::string_view s, std::vector<std::string>& keys) {
  Table table;
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i++] != '{') return std::nullopt;
    std::vector<std::string> k, v;
    for (bool more = i < s.size() && s[i] != '}'; more;) {
      auto key = ReadJsonString(s, i);
      if (!key || i >= s.size() || s[i++] != ':') return std::nullopt;
      auto value = ReadJsonString(s, i);
      if (!value) return std::nullopt;
      k.push_back(std::move(*key));
      v.push_back(std::move(*value));
      more = i < s.size() && s[i] == ',';
      if (more) ++i;
    }
    if (s.substr(i, 2) != "}\n") return std::nullopt;
    i += 2;
    if (table.empty()) keys = k;
    if (k != keys) return std::nullopt;
    table.push_back(std::move(v));
  }
  return table;
}

// What the writer makes of the list. It writes to standard output, which
// points at a memory file meanwhile: a file on disk would cost a sync and a
// rename per run.
std::string Written(const lt::ListView& view, lt::ShellFormat format) {
  static const int memory = ::memfd_create("shell_output_fuzz", MFD_CLOEXEC);
  static const int saved = ::dup(STDOUT_FILENO);
  LT_CHECK(memory >= 0 && saved >= 0);
  LT_CHECK(::ftruncate(memory, 0) == 0 && ::lseek(memory, 0, SEEK_SET) == 0);
  std::fflush(stdout);
  LT_CHECK(::dup2(memory, STDOUT_FILENO) == STDOUT_FILENO);
  lt::AtomicFile out;
  const bool ok = out.Open("-", false) && lt::WriteShellRows(view, format, {}, out) && out.Commit();
  LT_CHECK(::dup2(saved, STDOUT_FILENO) == STDOUT_FILENO);
  LT_CHECK(ok);
  struct stat st {};
  LT_CHECK(::fstat(memory, &st) == 0);
  std::string text(static_cast<std::size_t>(st.st_size), '\0');
  LT_CHECK(::pread(memory, text.data(), text.size(), 0) == st.st_size);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const int columns = 1 + static_cast<unsigned char>(input[0]) % 4;

  // The cells as the list holds them.
  Table rows;
  std::size_t cells = 0;
  for (std::size_t i = 1; i < input.size() && cells < kMaxCells; ++cells) {
    const std::size_t len = static_cast<unsigned char>(input[i++]);
    const std::string_view cell = input.substr(i, len);
    i += cell.size();
    if (cells % columns == 0) rows.emplace_back();
    rows.back().emplace_back(lt::CutCell(cell));
  }
  for (auto& row : rows) row.resize(static_cast<std::size_t>(columns));

  // One list for every run, emptied row by row: a new list (or one emptied
  // at once) hands its row memory back, and taking it again dominated a run.
  static lt::ListView& view = *new lt::ListView();
  while (view.RowCount() > 0) view.DeleteRow(view.RowCount() - 1);
  while (view.ColumnCount() > 0) view.DeleteColumn(0);
  std::vector<std::string> header;
  for (int c = 0; c < columns; ++c) {
    view.InsertColumn(c, kCaptions[c], 100);
    header.emplace_back(kCaptions[c]);
  }
  for (const auto& row : rows) {
    const std::vector<std::string_view> views(row.begin(), row.end());
    LT_CHECK(view.InsertRow(view.RowCount(), views, 0, 0) >= 0);
  }

  // What CSV and TSV must give back: the header, then the rows with the size
  // column's grouping dots taken out.
  Table plain{header};
  for (const auto& row : rows) {
    plain.push_back(row);
    if (columns > kSizeColumn) plain.back()[kSizeColumn] = PlainSize(row[kSizeColumn]);
  }
  const auto csv = ReadCsv(Written(view, lt::ShellFormat::kCsv));
  LT_CHECK(csv && *csv == plain);
  const auto tsv = ReadTsv(Written(view, lt::ShellFormat::kTsv));
  LT_CHECK(tsv && *tsv == plain);

  const std::string jsonl = Written(view, lt::ShellFormat::kJsonl);
  LT_CHECK(lt::IsValidUtf8(jsonl));
  std::vector<std::string> keys;
  const auto objects = ReadJsonl(jsonl, keys);
  LT_CHECK(objects && objects->size() == rows.size());
  if (!rows.empty()) LT_CHECK(keys == std::vector<std::string>(kKeys, kKeys + columns));
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (int c = 0; c < columns; ++c) LT_CHECK((*objects)[r][c] == Repaired(plain[r + 1][c]));

  std::string lines;
  for (const auto& row : rows) {
    for (const char ch : row[0]) lines.push_back(ch == '\r' || ch == '\n' ? ' ' : ch);
    lines.push_back('\n');
  }
  LT_CHECK(Written(view, lt::ShellFormat::kLines) == lines);
  return 0;
}
