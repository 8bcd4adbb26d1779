/*
 * Turns the bytes of a Mork text database into list rows, fills the main list with them, and
 * separately pulls Base64 icons out of a bookmark page and saves them as numbered files. ParseMork
 * first checks that the column dictionary names the columns the file kind needs. It then collects
 * every "(ID=value)" atom after the first '<' past that dictionary and walks each "[...]" row,
 * where DecodeRow resolves cells through those atoms into list-column order. MorkDecodeValue
 * undoes value escapes for atoms and literal cells alike, and FillMorkList takes the rows
 * ParseMork returns.
 */
#include "browser/mork.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <unordered_map>

#include "list/main_list.h"
#include "platform/atomic_file.h"
#include "platform/text.h"

namespace lt {

namespace {

constexpr std::size_t npos = std::string_view::npos;
// MorkDecodeValue stops adding bytes once its output reaches this many.
constexpr std::size_t kMaxValueBytes = 1023;

using AtomMap = std::unordered_map<std::string, std::string>;

bool IsHexDigit(char c) {
  return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}
bool IsUpperHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}
bool IsBlankOrLineEnd(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
// Callers pass only bytes that passed a hex-digit test; lower case is folded, so 'a' and 'A' both
// give 10.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  return (std::toupper(static_cast<unsigned char>(c)) - 'A') + 10;
}

// True when the three bytes just before i are "$00", e.g. at i = 3 in "$00(".
bool PrecededByNullEscape(std::string_view s, std::size_t i) {
  return i >= 3 && s.substr(i - 3, 3) == "$00";
}

// The next ch at or after from that is not escaped by a backslash and, when
// nullEscapes, not preceded by "$00". Escapes are walked from `from`, so a
// backslash escaping a backslash does not hide the character after it.
std::size_t FindUnescaped(std::string_view s, std::size_t from, char ch, bool nullEscapes) {
  for (std::size_t i = from; i < s.size(); ++i) {
    if (s[i] == '\\') {
      ++i;
      continue;
    }
    if (s[i] == ch && !(nullEscapes && PrecededByNullEscape(s, i))) return i;
  }
  return npos;
}

// Case-insensitive search used for the form history dictionary names; an empty needle matches at
// 0.
std::size_t FindNoCase(std::string_view hay, std::string_view needle) {
  const auto it =
      std::search(hay.begin(), hay.end(), needle.begin(), needle.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
      });
  return it == hay.end() ? npos : static_cast<std::size_t>(it - hay.begin());
}

// Strips blanks, tabs, CR and LF at both ends; an all-blank view becomes empty.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlankOrLineEnd(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlankOrLineEnd(s.back())) s.remove_suffix(1);
  return s;
}

// The ID of a group "(ID=value)": 1 to 16 upper-case hex digits, blanks and
// line ends ignored; sets *valueAt to the first byte after "=".
std::optional<std::string> GroupId(std::string_view group, std::size_t* valueAt) {
  std::string id;
  for (std::size_t i = 0; i < group.size(); ++i) {
    const char c = group[i];
    if (IsBlankOrLineEnd(c)) continue;
    if (c == '=') {
      if (id.empty()) return std::nullopt;
      *valueAt = i + 1;
      return id;
    }
    // Lower-case hex, any other byte or a 17th digit rejects the group, as does a group with no
    // "="; blanks between digits are skipped, so "( A 1 =x)" gives the ID "A1".
    if (!IsUpperHexDigit(c) || id.size() == 16) return std::nullopt;
    id.push_back(c);
  }
  return std::nullopt;
}

// Scans from `from` to the end of s and stops at the first "(" with no later ")" or at
// kMaxMorkAtoms entries. Groups that are not "ID=value", such as row cells "(^82^A1)", are
// rejected by GroupId but still consumed.
AtomMap CollectAtoms(std::string_view s, std::size_t from) {
  AtomMap atoms;
  std::size_t pos = from;
  while (atoms.size() < kMaxMorkAtoms) {
    const std::size_t open = FindUnescaped(s, pos, '(', true);
    if (open == npos) break;
    // The closing search does not honour "$00", so a value ending in an encoded NUL still closes
    // at its ")"; a backslash-escaped ")" does not close it.
    const std::size_t close = FindUnescaped(s, open + 1, ')', false);
    if (close == npos) break;
    const std::string_view group = s.substr(open + 1, close - open - 1);
    std::size_t valueAt = 0;
    if (auto id = GroupId(group, &valueAt)) {
      // A later definition of an ID replaces the earlier one.
      atoms.insert_or_assign(std::move(*id), MorkDecodeValue(group.substr(valueAt)));
    }
    pos = close + 1;
  }
  return atoms;
}

enum class CellState { kFound, kMissing, kBad };

// Finds "(^<column>" in the row (not followed by a further hex digit) and
// resolves its value: "^ID" through the atoms, "=text" literally.
CellState ReadCell(std::string_view row, std::string_view column, const AtomMap& atoms,
                   std::string* out) {
  // The column is matched as text, so "(^82" is also found inside "(^820"; a hex digit right after
  // the match marks such a longer column, and the search resumes after it.
  const std::string opener = "(^" + std::string(column);
  std::size_t at = 0;
  for (;;) {
    at = row.find(opener, at);
    if (at == npos) return CellState::kMissing;
    const std::size_t after = at + opener.size();
    if (after < row.size() && IsHexDigit(row[after])) {
      at = after;
      continue;
    }
    break;
  }
  const std::size_t start = at + opener.size();
  const std::size_t close = FindUnescaped(row, start, ')', false);
  if (close == npos) return CellState::kBad;
  // Blanks after the column ID are skipped, so "(^82 ^A1)" reads like "(^82^A1)". An empty value,
  // an unknown atom or any form other than "^ID" or "=text" makes the cell bad, which drops the
  // whole row.
  std::string_view value = row.substr(start, close - start);
  while (!value.empty() && IsBlankOrLineEnd(value.front())) value.remove_prefix(1);
  if (value.empty()) return CellState::kBad;
  if (value.front() == '^') {
    // Only the edges are trimmed, so "^ A1 " finds atom "A1".
    const auto it = atoms.find(std::string(Trim(value.substr(1))));
    if (it == atoms.end()) return CellState::kBad;
    *out = it->second;
    return CellState::kFound;
  }
  if (value.front() == '=') {
    *out = MorkDecodeValue(value.substr(1));
    return CellState::kFound;
  }
  return CellState::kBad;
}

// A history date cell: empty stays empty, anything else must be a Mork date.
bool ConvertDate(std::string* cell) {
  // An empty cell, whether the column was absent or its value empty, is accepted; present but
  // unparsable digits reject the row.
  if (cell->empty()) return true;
  auto text = MorkDateText(*cell);
  if (!text) return false;
  *cell = std::move(*text);
  return true;
}

std::optional<MorkRow> DecodeRow(std::string_view row, MorkFile file, const AtomMap& atoms) {
  MorkRow out;
  // The row text starts right after "[", so "[-..." marks an update row.
  out.update = !row.empty() && row.front() == '-';
  struct CellRef {
    std::string_view column;
    int index;
    bool required;
  };
  // History mapping: 82 fills cell 0, 87 cell 1, 86 cell 2, 84 cell 3 and 85 cell 4. Only the
  // cell-0 column must be present.
  static constexpr CellRef kHistory[] = {
      {"82", 0, true}, {"84", 3, false}, {"85", 4, false}, {"86", 2, false}, {"87", 1, false}};
  // Column 83 fills cell 1 and must be present; 82 fills cell 0 and may be absent here, though an
  // empty cell 0 still rejects the row below.
  static constexpr CellRef kForm[] = {{"83", 1, true}, {"82", 0, false}};
  const bool history = file == MorkFile::kHistory;
  // Hits default to "1", so a history row without column 86 still shows a count; a present 86
  // overwrites it.
  if (history) out.cells[2] = "1";
  const CellRef* begin = history ? std::begin(kHistory) : std::begin(kForm);
  const CellRef* end = history ? std::end(kHistory) : std::end(kForm);
  for (const CellRef* c = begin; c != end; ++c) {
    switch (ReadCell(row, c->column, atoms, &out.cells[c->index])) {
      case CellState::kFound:
        break;
      case CellState::kMissing:
        if (c->required) return std::nullopt;
        break;
      case CellState::kBad:
        return std::nullopt;
    }
  }
  // Dates are converted only after every cell is read, since cells 3 and 4 hold raw digits until
  // then.
  if (history && !(ConvertDate(&out.cells[3]) && ConvertDate(&out.cells[4]))) return std::nullopt;
  // No returned row has an empty cell 0, so FillMorkList can key updates on it.
  if (out.cells[0].empty()) return std::nullopt;
  return out;
}

}  // namespace

std::optional<std::string> ReadHistoryFileBytes(const std::string& path, std::size_t maxBytes) {
  std::error_code ec;
  // The error-code overloads keep these calls from throwing; a missing path or a folder fails
  // here.
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size > maxBytes) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The string is shrunk to what was actually read, so a file that shrank after file_size gives
  // fewer bytes rather than trailing NULs.
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

std::string MorkDecodeValue(std::string_view raw) {
  std::string out;
  // The limit is tested before each input byte, so the output never exceeds kMaxValueBytes bytes.
  for (std::size_t i = 0; i < raw.size() && out.size() < kMaxValueBytes; ++i) {
    char c = raw[i];
    if (c == '\r' || c == '\n' || c == '\t') continue;
    if (c == '\\') {
      // A backslash as the last byte is dropped and ends the value.
      if (i + 1 >= raw.size()) break;
      c = raw[++i];
      if (c == '\r' || c == '\n') continue;  // a line continued
    } else if (c == '$' && i + 2 < raw.size() && IsHexDigit(raw[i + 1]) && IsHexDigit(raw[i + 2])) {
      // "$" needs two hex digits after it: "$41" becomes 'A' and "$e9" the byte 0xE9; otherwise
      // the "$" is kept as it is.
      c = static_cast<char>(HexValue(raw[i + 1]) * 16 + HexValue(raw[i + 2]));
      i += 2;
      // Encoded NULs vanish, so "a$00b" decodes to "ab".
      if (c == '\0') continue;
    }
    // This applies equally to a literal or backslash-escaped 0xA0 and to one made from "$A0".
    if (static_cast<unsigned char>(c) == 0xA0) c = ' ';
    out.push_back(c);
  }
  return out;
}

std::optional<std::string> MorkDateText(std::string_view digits) {
  if (digits.size() < 8 || digits.size() > 16) return std::nullopt;
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  long long seconds = 0;
  // The last six digits are microseconds and are dropped, so "12345678" becomes 12 seconds; at
  // most ten digits remain, which fits in long long.
  for (char c : digits.substr(0, digits.size() - 6)) seconds = seconds * 10 + (c - '0');
  return DateText(static_cast<std::time_t>(seconds));
}

MorkResult ParseMork(std::string_view s, MorkFile file) {
  MorkResult result;
  std::size_t marker = npos;
  if (file == MorkFile::kHistory) {
    for (std::string_view def :
         {"82=URL", "83=Referrer", "84=LastVisitDate", "85=FirstVisitDate"}) {
      // Each of the four history column definitions must appear literally somewhere in the bytes;
      // otherwise the result stays invalid and has no rows.
      if (s.find(def) == npos) return result;
    }
    marker = s.find("86=VisitCount");
  } else {
    // Form history names are matched regardless of case.
    if (FindNoCase(s, "82=Value") == npos) return result;
    marker = FindNoCase(s, "83=Name");
  }
  // Without "86=VisitCount" (history) or "83=Name" (form) the file is rejected, even when the
  // earlier names matched.
  if (marker == npos) return result;
  // Atoms and rows are searched only from the first "<" after that entry, so the dictionary groups
  // before it are never collected as atoms.
  const std::size_t dataStart = s.find('<', marker);
  if (dataStart == npos) return result;
  // validFormat is set even when no row decodes, so callers can tell an empty file from a foreign
  // one.
  result.validFormat = true;

  const AtomMap atoms = CollectAtoms(s, dataStart);
  std::size_t pos = dataStart;
  std::size_t rowBytes = 0;
  // The byte total is checked before each row, so the last row taken can carry the total past
  // kMaxMorkRowBytes by its own size.
  while (result.rows.size() < kMaxMorkRows && rowBytes < kMaxMorkRowBytes) {
    const std::size_t open = FindUnescaped(s, pos, '[', true);
    if (open == npos) break;
    const std::size_t close = FindUnescaped(s, open + 1, ']', true);
    if (close == npos) break;
    // A row that fails to decode is skipped, and scanning goes on after its "]".
    if (auto row = DecodeRow(s.substr(open + 1, close - open - 1), file, atoms)) {
      for (const auto& cell : row->cells) rowBytes += cell.size();
      result.rows.push_back(std::move(*row));
    }
    pos = close + 1;
  }
  return result;
}

int FillMorkList(MainList& list, MorkFile file, const std::vector<MorkRow>& rows, bool clear) {
  if (clear) {
    list.ListKind = file == MorkFile::kHistory ? 19 : 26;
    list.ClearMainList(0);
  }
  // On update, at most cells 1 to 4 are written, and fewer when the list has fewer than five
  // columns; 3 columns give lastColumn 2.
  const int lastColumn = std::min(4, list.columnCount() - 1);
  int added = 0;
  for (const MorkRow& row : rows) {
    if (row.cells[0].empty()) continue;
    // An update row whose cell 0 is not yet in the list falls through and is added as a new row.
    if (row.update) {
      const int at = FindListItem(list.view(), row.cells[0], -1);
      if (at >= 0) {
        for (int c = 1; c <= lastColumn; ++c) SetCellText(list.view(), at, c, row.cells[c]);
        continue;
      }
    }
    const ListRecord record{row.cells[0], row.cells[1], row.cells[2],
                            row.cells[3], row.cells[4], {}};
    // Only a non-negative index from AddListRecord counts as added.
    if (list.AddListRecord(record, 0) >= 0) ++added;
  }
  // When appending, -1 is passed instead of this batch's count.
  list.ShowRowCount(clear ? added : -1);
  if (added > 0) list.SelectListRow(list.view(), 0, true);
  return added;
}

std::string DecodeBase64(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3 + 3);
  unsigned bits = 0;
  int count = 0;
  for (char c : text) {
    int v = -1;
    if (c >= 'A' && c <= 'Z')
      v = c - 'A';
    else if (c >= 'a' && c <= 'z')
      v = c - 'a' + 26;
    else if (c >= '0' && c <= '9')
      v = c - '0' + 52;
    else if (c == '+')
      v = 62;
    else if (c == '/')
      v = 63;
    else if (c == '=')
      break;
    // Bytes outside the alphabet, such as line breaks, are skipped.
    if (v < 0) continue;
    // High bits shift out of the unsigned value, but only the low count + 8 bits are ever read.
    // Example: "TWE=" gives 19, 22 and 4; after 'W' the 12 bits yield 'M', after 'E' the 10 bits
    // yield 'a', and "=" stops the loop, so the result is "Ma".
    bits = (bits << 6) | static_cast<unsigned>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<char>((bits >> count) & 0xFF));
    }
  }
  return out;
}

std::vector<BookmarkIcon> ExtractBookmarkIcons(std::string_view html) {
  std::vector<BookmarkIcon> icons;
  std::string_view previous;
  bool havePrevious = false;
  std::size_t pos = 0;
  while (icons.size() < kMaxBookmarkIcons) {
    const std::size_t attr = html.find("ICON=\"", pos);
    if (attr == npos) break;
    const std::size_t marker = html.find("base64,", attr);
    if (marker == npos) break;
    // The icon text runs from after "base64," (7 bytes) to the next double quote; scanning resumes
    // after that quote.
    const std::size_t start = marker + 7;
    const std::size_t end = html.find('"', start);
    if (end == npos) break;
    pos = end + 1;
    const std::string_view text = html.substr(start, end - start);
    // Only an icon equal to the one just before it is left out; the same icon appearing further
    // apart is kept twice.
    if (havePrevious && text == previous) continue;
    previous = text;
    havePrevious = true;
    BookmarkIcon icon{DecodeBase64(text), "ico"};
    // The type is judged from the first 16 decoded bytes; anything without "PNG" or "GIF" there
    // stays "ico".
    const std::string_view head = std::string_view(icon.bytes).substr(0, 16);
    if (head.find("PNG") != npos)
      icon.type = "png";
    else if (head.find("GIF") != npos)
      icon.type = "gif";
    icons.push_back(std::move(icon));
  }
  return icons;
}

// The view's length is passed to %.*s because a string_view need not end in NUL; dir "/tmp", 7 and
// "png" give "/tmp/ffbm_0007.png".
std::string BookmarkIconFileName(const std::string& dir, int number, std::string_view type) {
  return Format("%s/ffbm_%04d.%.*s", dir.c_str(), number, static_cast<int>(type.size()),
                type.data());
}

IconSaveResult SaveBookmarkIcons(const std::vector<BookmarkIcon>& icons, const std::string& dir,
                                 const std::function<bool(const std::string&)>& askOverwrite) {
  constexpr int kExistingBeforeAsking = 90000;
  IconSaveResult result;
  int number = 1;
  // existing counts taken names across all icons, not per icon.
  int existing = 0;
  bool overwrite = false;
  for (const BookmarkIcon& icon : icons) {
    std::string name = BookmarkIconFileName(dir, number, icon.type);
    std::error_code ec;
    bool stop = false;
    // Each taken name moves the number up by one: with ffbm_0001 and ffbm_0002 present, the first
    // icon lands at 0003 and the next tries 0004.
    while (!overwrite && std::filesystem::exists(name, ec)) {
      // The question comes once. Past 90000 taken names, a missing callback or a false answer ends
      // the saving before this icon, and a true answer turns off the existence checks for this and
      // every later icon.
      if (++existing > kExistingBeforeAsking) {
        if (!askOverwrite || !askOverwrite(name)) stop = true;
        overwrite = true;
        break;
      }
      name = BookmarkIconFileName(dir, ++number, icon.type);
    }
    if (stop) break;
    ++number;
    // A name taken after the question is replaced whole, and only when it
    // is a regular file: a device or pipe of that name is written into.
    AtomicFile out;
    // A failed file is recorded and its number stays used; the remaining icons are still tried.
    if (!out.Open(name, false) || !out.Write(icon.bytes) || !out.Commit()) {
      result.errors.push_back(Format("%s %s ", "Can not open", name.c_str()));
      continue;
    }
    ++result.written;
  }
  result.summary =
      result.written > 0 ? Format("%d Items extracted !", result.written) : "No items found !";
  return result;
}

}  // namespace lt
