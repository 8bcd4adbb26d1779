/*
 * Turns a text file into rows of the kind-18 list, where each column starts after its own marker
 * text, takes blank-separated words or takes a whole line, and one record may span several lines.
 * ParseTextOptions are read from and written to FillColsSettings, and DeriveParseModes reduces
 * them to ParseModes. TextParser hands each line to WalkLine, which moves cur_ through the used
 * columns, fills texts_ and passes a finished record to Complete and AddParseRow. history_ keeps
 * recent lines for a first marker that is found late. Commands run one parser on a worker for a
 * single file, or through SearchDriver seams for each file of a directory.
 */
#include "list/parse_text.h"

#include <algorithm>
#include <cstdlib>

#include "platform/text.h"
#include "search/search_driver.h"

namespace lt {

namespace {

constexpr std::string_view kBlanks = " \t";

// Returns an empty view when the text is empty or all blanks.
std::string_view TrimLeft(std::string_view s) {
  const std::size_t b = s.find_first_not_of(kBlanks);
  return b == std::string_view::npos ? std::string_view() : s.substr(b);
}

std::string_view Trim(std::string_view s) {
  s = TrimLeft(s);
  const std::size_t e = s.find_last_not_of(kBlanks);
  return e == std::string_view::npos ? std::string_view() : s.substr(0, e + 1);
}

// An all-blank string becomes empty; trailing blanks go and leading ones stay.
void TrimRight(std::string& s) {
  const std::size_t e = s.find_last_not_of(kBlanks);
  s.resize(e == std::string::npos ? 0 : e + 1);
}

void TrimLeftInPlace(std::string& s) {
  const std::size_t b = s.find_first_not_of(kBlanks);
  s.erase(0, b == std::string::npos ? s.size() : b);
}

// The word class of blank-split mode: letters, digits and what occurs inside
// URLs. Everything else becomes a blank.
bool IsWordByte(unsigned char c) {
  // Bytes of 0x80 and up count as letters, so UTF-8 sequences are never split. OR-ing 0x20 folds
  // ASCII capitals, so 'Q' (0x51) becomes 'q' (0x71) and one range test covers both cases.
  if (c >= 0x80 || (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')) return true;
  return std::string_view("-._~:/?#[]@!$&'()*+,;=%").find(static_cast<char>(c)) !=
         std::string_view::npos;
}

// What may end a word of blank-split mode; closing brackets stay only with
// their opening partner in the text.
bool IsWordEndByte(unsigned char c) {
  if (c >= 0x80 || (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')) return true;
  // Sentence punctuation such as '.', ',', ':', '!' and '?' is not in this set, so TrimWordEnd
  // strips it: "example.org/x." becomes "example.org/x".
  return std::string_view("/_-=#~%+&$*@").find(static_cast<char>(c)) != std::string_view::npos;
}

// Drops bytes from the end until it meets a word-end byte, or a closing bracket whose opening
// partner occurs anywhere in the text. So "f(x)." becomes "f(x)", while "x)." becomes "x".
void TrimWordEnd(std::string& s) {
  while (!s.empty()) {
    const char c = s.back();
    const char open = c == ')' ? '(' : c == ']' ? '[' : c == '}' ? '{' : 0;
    if (open != 0) {
      if (s.find(open) != std::string::npos) return;
    } else if (IsWordEndByte(static_cast<unsigned char>(c))) {
      return;
    }
    s.pop_back();
  }
}

// Reads leading decimal digits only and stops at the first other byte: "12;" gives 12, and both
// "-3" and "" give 0.
int ParseInt(std::string_view s) {
  long v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') break;
    v = v * 10 + (c - '0');
    if (v > 1000000000) break;
  }
  return static_cast<int>(v);
}

// The settings file trims its values and takes off one pair of enclosing
// double quotes; a text with a blank at either end is stored quoted.
bool BlankAt(char c) {
  return c == ' ' || c == '\t';
}

std::string Quoted(std::string_view v) {
  // Only a text with a blank at either end gets quotes, so " a" is stored between double quotes
  // while "a b" is stored bare.
  if (!v.empty() && (BlankAt(v.front()) || BlankAt(v.back()))) return "\"" + std::string(v) + "\"";
  return std::string(v);
}

std::string Unquoted(std::string_view v) {
  // Mirrors Quoted: the quotes come off only when a blank sits just inside one of them, so a
  // stored value that merely happens to be quoted keeps its quotes. The three-byte minimum leaves
  // room for that blank.
  if (v.size() >= 3 && v.front() == '"' && v.back() == '"' &&
      (BlankAt(v[1]) || BlankAt(v[v.size() - 2])))
    return std::string(v.substr(1, v.size() - 2));
  return std::string(v);
}

}  // namespace

// ---------------------------------------------------------------- options and settings

bool ParseTextOptions::operator==(const ParseTextOptions& o) const {
  return file == o.file && startsAfter == o.startsAfter && spaces == o.spaces &&
         entireLine == o.entireLine && cutOffAt == o.cutOffAt &&
         oneRecordPerLine == o.oneRecordPerLine && startLine == o.startLine &&
         endLine == o.endLine && startText == o.startText && stopText == o.stopText &&
         directory == o.directory;
}

// The fields hold startsAfter for columns 0 to kParseColumns-1, then cutOffAt for the same
// columns, then the stop text at index 2*kParseColumns. An absent entry gives an empty text, and
// each entry is cut to kParseMarkerMax.
ParseTextOptions ParseOptionsFromSettings(const FillColsSettings& s) {
  ParseTextOptions o;
  auto field = [&](std::size_t i) {
    return i < s.fields.size() ? Unquoted(s.fields[i]).substr(0, kParseMarkerMax) : std::string();
  };
  for (std::size_t c = 0; c < kParseColumns; ++c) {
    o.startsAfter[c] = field(c);
    o.cutOffAt[c] = field(c + kParseColumns);
    // Character c of a flag string is '1' for a set flag; a shorter string leaves the later
    // columns off.
    o.spaces[c] = c < s.spaces.size() && s.spaces[c] == '1';
    o.entireLine[c] = c < s.lines.size() && s.lines[c] == '1';
    // The two flags exclude each other; "Entire Line" wins.
    if (o.entireLine[c]) o.spaces[c] = false;
  }
  o.stopText = field(2 * kParseColumns).substr(0, kParseLineTextMax);
  o.startText = Unquoted(s.switchLine).substr(0, kParseLineTextMax);
  // "start;end;one-record-per-line;"
  std::string_view se = s.startEnd;
  std::array<int, 3> v{0, 0, 1};
  for (std::size_t i = 0; i < v.size() && !se.empty(); ++i) {
    const std::size_t semi = se.find(';');
    v[i] = ParseInt(se.substr(0, semi));
    se = semi == std::string_view::npos ? std::string_view() : se.substr(semi + 1);
  }
  o.startLine = v[0];
  o.endLine = v[1];
  o.oneRecordPerLine = v[2] != 0;
  o.file = s.file;
  return o;
}

void ParseOptionsToSettings(const ParseTextOptions& o, FillColsSettings& s) {
  s.fields.clear();
  // Writes the layout ParseOptionsFromSettings reads: all starts-after markers, then all cut-off
  // markers, then the stop text.
  for (const auto& t : o.startsAfter) s.fields.push_back(Quoted(t.substr(0, kParseMarkerMax)));
  for (const auto& t : o.cutOffAt) s.fields.push_back(Quoted(t.substr(0, kParseMarkerMax)));
  s.fields.push_back(Quoted(o.stopText.substr(0, kParseLineTextMax)));
  // The stored flag strings keep their length; the columns take the first digits.
  s.spaces = std::string(14, '0');
  s.lines = std::string(14, '0');
  for (std::size_t c = 0; c < kParseColumns; ++c) {
    // The blank-split flag is stored only for columns without "Entire Line", which keeps the
    // exclusion the reader applies.
    s.spaces[c] = o.spaces[c] && !o.entireLine[c] ? '1' : '0';
    s.lines[c] = o.entireLine[c] ? '1' : '0';
  }
  // Negative line limits are stored as 0.
  s.startEnd = Format("%d;%d;%d;", std::max(0, o.startLine), std::max(0, o.endLine),
                      o.oneRecordPerLine ? 1 : 0);
  s.file = o.file;
  // FCSWLINE holds at most 119 characters, quotes included.
  const std::string start = o.startText.substr(0, kParseLineTextMax);
  s.switchLine = Quoted(start);
  // Quoting adds two characters. A full-length text with a blank at one end is therefore cut by
  // two more before it is quoted again.
  if (s.switchLine.size() > kParseLineTextMax)
    s.switchLine = Quoted(start.substr(0, kParseLineTextMax - 2));
  s.used = true;
}

bool SaveParseTextFile(const std::string& path, const ParseTextOptions& o) {
  FillColsSettings s;
  ParseOptionsToSettings(o, s);
  return WriteFillColsFile(path, s);
}

bool LoadParseTextFile(const std::string& path, ParseTextOptions& o) {
  FillColsSettings s;
  if (!ReadFillColsFile(path, s)) return false;
  // The directory flag is not part of the file, so the caller's value is carried over.
  const bool directory = o.directory;
  o = ParseOptionsFromSettings(s);
  o.directory = directory;
  return true;
}

// ---------------------------------------------------------------- modes

ParseModes DeriveParseModes(const ParseTextOptions& o) {
  ParseModes m;
  bool anyEntire = false;
  for (int c = 0; c < kParseColumns; ++c) {
    // A blank-split column uses the single blank as its marker, and this takes precedence over a
    // starts-after text.
    m.marker[c] = o.spaces[c] ? std::string(" ") : o.startsAfter[c].substr(0, kParseMarkerMax);
    m.hasMarker[c] = !m.marker[c].empty();
    // firstMarker is the first column with a marker. lastMarker also counts entire-line columns,
    // so it is the last column a record uses.
    if (m.hasMarker[c] && m.firstMarker < 0) m.firstMarker = c;
    if (m.hasMarker[c] || o.entireLine[c]) m.lastMarker = c;
    anyEntire = anyEntire || o.entireLine[c];
  }
  // There are three layouts. A layout with no marker but some entire-line column is lines-only.
  // Blank splitting applies when there is no marker and no entire line, or when the first marker
  // is in column B, column A is unused and one-record-per-line is off; column A then becomes the
  // blank-marked start.
  const bool colANothing = !m.hasMarker[0] && !o.entireLine[0];
  if (m.firstMarker < 0 && anyEntire) {
    m.linesOnly = true;
  } else if (m.firstMarker < 0 || (m.firstMarker == 1 && colANothing && !o.oneRecordPerLine)) {
    // Split at blanks: column A takes the blank as its marker.
    m.blankSplit = true;
    m.marker[0] = " ";
    m.hasMarker[0] = true;
    m.firstMarker = 0;
    m.lastMarker = std::max(m.lastMarker, 0);
  }
  if (!m.blankSplit && !m.linesOnly && m.firstMarker >= 1 && o.oneRecordPerLine) {
    // This column gets hasMarker with an empty marker. Find matches an empty marker at the current
    // position, so the column's text runs from there to the next marker.
    const int before = m.firstMarker - 1;
    if (!m.hasMarker[before] && !o.entireLine[before]) {
      // The column before takes what precedes the first marker on the line.
      m.firstMarker = before;
      m.hasMarker[before] = true;
    }
  }
  if (o.oneRecordPerLine && !m.blankSplit && !m.linesOnly) {
    // allBlanks is set only in marker mode with one record per line. It holds when every column is
    // blank-split, or when a run of blank-split columns starts at column B and every column after
    // the run has neither the blank flag nor a starts-after marker. Column A is not checked in the
    // second case.
    bool all = true;
    for (int c = 0; c < kParseColumns; ++c) all = all && o.spaces[c];
    if (!all && o.spaces[1]) {
      int c = 1;
      while (c < kParseColumns && o.spaces[c]) ++c;
      all = true;
      for (; c < kParseColumns; ++c) all = all && !o.spaces[c] && o.startsAfter[c].empty();
    }
    m.allBlanks = all;
  }
  return m;
}

// ---------------------------------------------------------------- the parser

TextParser::TextParser(MainList& list, const ParseTextOptions& o, bool directoryMode)
    : list_(list), o_(o), modes_(DeriveParseModes(o)), directoryMode_(directoryMode) {
  o_.startText = o_.startText.substr(0, kParseLineTextMax);
  o_.stopText = o_.stopText.substr(0, kParseLineTextMax);
  // For lines-only, all-blanks and directory runs, the view's auto sort is switched off.
  // sortSwitchedOff_ makes Finish switch it back on, even when no worker started.
  if (modes_.linesOnly || modes_.allBlanks || directoryMode_) {
    SetAutoSort(list_.view(), 0);
    sortSwitchedOff_ = true;
  }
  ClearRecord();
}

// The first used column is where every record begins; it is 0 when no column is used.
int TextParser::StartColumn() const {
  for (int c = 0; c < kParseColumns; ++c)
    if (modes_.hasMarker[c] || o_.entireLine[c]) return c;
  return 0;
}

int TextParser::NextColumn(int c) const {
  for (int n = c + 1; n < kParseColumns; ++n)
    if (modes_.hasMarker[n] || o_.entireLine[n]) return n;
  return kListColumns;
}

// With no used column before c, it falls back to c-1. For column A that is -1, which Append
// ignores.
int TextParser::PreviousColumn(int c) const {
  for (int n = c - 1; n >= 0; --n)
    if (modes_.hasMarker[n] || o_.entireLine[n]) return n;
  return c - 1;
}

// A column without a marker, or a start past the end of the line, gives npos. The empty marker set
// in DeriveParseModes matches right at from.
std::size_t TextParser::Find(int c, std::string_view line, std::size_t from) const {
  if (c < 0 || c >= kParseColumns || !modes_.hasMarker[c]) return std::string_view::npos;
  if (from > line.size()) return std::string_view::npos;
  return line.find(modes_.marker[c], from);
}

// A firstLine_ of -1 means no line has contributed yet; Complete then uses the current line
// number.
void TextParser::ClearRecord() {
  for (auto& t : texts_) t.clear();
  cur_ = StartColumn();
  firstLine_ = -1;
}

// Pieces of one column are joined with one blank, so "Main" then "Street" gives "Main Street". The
// text stops growing at kParseCellMax bytes, separator included.
void TextParser::Append(int c, std::string_view text) {
  if (c < 0 || c >= kParseColumns || text.empty()) return;
  std::string& t = texts_[c];
  if (t.size() >= kParseCellMax) return;
  if (!t.empty()) t.push_back(' ');
  t.append(text.substr(0, kParseCellMax - std::min(t.size(), kParseCellMax)));
}

void TextParser::NoteFirstLine(long long line) {
  if (firstLine_ < 0) firstLine_ = line;
}

void TextParser::TakeHistory(int column, long long lineNo) {
  // The line one back goes into the column before, and so on.
  int taken = 0;
  for (int k = 1; k <= column; ++k) {
    if (static_cast<std::size_t>(k - 1) >= history_.size()) break;
    texts_[column - k] = history_[k - 1].substr(0, kParseCellMax);
    taken = k;
  }
  if (taken > 0) firstLine_ = lineNo - taken;
}

// In blank-split mode, trailing punctuation comes off each word first. A row is added only when
// column A has text, in lines-only mode, or when column A takes a whole line. Tabs become blanks,
// and each cut-off marker ends its column on a copy, so "Joe (admin)" with cut-off "(" gives
// "Joe". The record is cleared whether or not a row was added.
void TextParser::Complete(long long lineNo) {
  if (modes_.blankSplit)
    for (int c = 0; c < kParseColumns; ++c) TrimWordEnd(texts_[c]);
  if (!texts_[0].empty() || modes_.linesOnly || o_.entireLine[0]) {
    Texts row = texts_;
    for (int c = 0; c < kParseColumns; ++c) {
      std::string& t = row[c];
      std::replace(t.begin(), t.end(), '\t', ' ');
      const std::string& cut = o_.cutOffAt[c];
      if (!cut.empty()) {
        const std::size_t at = t.find(cut);
        if (at != std::string::npos) {
          t.resize(at);
          TrimRight(t);
        }
      }
    }
    // The line-number column shows the record's first line, which can lie before the current one.
    row[kParseLineColumn] = Format("%lld", firstLine_ >= 0 ? firstLine_ : lineNo);
    if (directoryMode_) row[kParseFileColumn] = path_;
    AddParseRow(list_, row);
    list_.ShowRowCount(-1);
  }
  ClearRecord();
}

// Advances the record through at most kParseStepsPerLine steps per line. cur_ and texts_ persist
// between calls, so a record may continue on the following lines.
void TextParser::WalkLine(std::string_view line, long long lineNo) {
  const ParseModes& m = modes_;
  // Pending restart: the first marker column's marker stands on this line
  // while the record is further on; the record takes what precedes it.
  bool pending = false;
  std::size_t restartAt = 0;
  if (!m.blankSplit && !m.linesOnly && m.firstMarker >= 0 && cur_ > m.firstMarker &&
      cur_ < kParseColumns && !o_.entireLine[cur_] && !m.marker[m.firstMarker].empty()) {
    restartAt = line.find(m.marker[m.firstMarker]);
    pending = restartAt != std::string_view::npos;
  }
  std::string words;
  // Non-word bytes become blanks in a copy, so "a|b" reads as "a b"; from here on, line views that
  // copy.
  if (m.blankSplit) {
    words.assign(line);
    for (char& ch : words)
      if (!IsWordByte(static_cast<unsigned char>(ch))) ch = ' ';
    line = words;
  }
  if (line.empty()) {
    // An empty line ends a record of whole lines; elsewhere it is skipped.
    if (m.linesOnly && cur_ != StartColumn()) Complete(lineNo);
    return;
  }

  std::size_t p = 0;
  // While a restart is pending, only the text before the first marker's position counts for the
  // open record. restart then clears the record and resumes at that marker with the whole line.
  std::string_view seg = pending ? line.substr(0, restartAt) : line;
  auto restart = [&] {
    ClearRecord();
    p = restartAt;
    seg = line;
    pending = false;
  };
  for (int step = 0; step < kParseStepsPerLine; ++step) {
    // After a record completes, cur_ can lie past the parse columns; the next record on the same
    // line then starts from ClearRecord.
    if (cur_ >= kParseColumns) ClearRecord();
    const int c = cur_;

    // a. A whole line.
    if (o_.entireLine[c] && !m.blankSplit) {
      const std::string& mk = m.marker[c];
      // The column takes the whole line, not just seg, when it has no marker or its marker is on
      // the line. When it is the first marker column and not column A, it also pulls the preceding
      // lines from history.
      if (mk.empty() || seg.find(mk) != std::string_view::npos) {
        texts_[c] = std::string(line.substr(0, kParseCellMax));
        if (c == m.firstMarker && c != 0) TakeHistory(c, lineNo);
        NoteFirstLine(lineNo);
        cur_ = NextColumn(c);
        if (cur_ > m.lastMarker) Complete(lineNo);
        return;
      }
      // A line without this column's marker can still open a new record if it holds the first
      // marker; otherwise the line is ignored.
      const int f = m.firstMarker;
      if (f >= 0 && f != c && !m.marker[f].empty() &&
          seg.find(m.marker[f], p) != std::string_view::npos) {
        ClearRecord();
        cur_ = f;
        continue;
      }
      return;
    }

    // b. Words split at blanks: one line is one record.
    if (m.blankSplit) {
      while (p < seg.size() && seg[p] == ' ') ++p;
      if (p >= seg.size()) {
        if (cur_ != StartColumn()) Complete(lineNo);
        return;
      }
      const std::size_t b = seg.find(' ', p);
      NoteFirstLine(lineNo);
      if (b == std::string_view::npos || c >= kParseColumns - 1) {
        Append(c, seg.substr(p));
        Complete(lineNo);
        return;
      }
      Append(c, seg.substr(p, b - p));
      p = b;
      cur_ = c + 1;
      continue;
    }

    // c. Marker columns.
    if (m.allBlanks)
      while (p < seg.size() && (seg[p] == ' ' || seg[p] == '\t')) ++p;
    const std::string& mk = m.marker[c];
    const std::size_t pos = Find(c, seg, p);
    // When the marker is missing, a pending restart resumes at the first marker. In all-blanks
    // mode a blank column takes the last word. Otherwise the text continues the previous column.
    if (pos == std::string_view::npos) {
      if (pending) {
        restart();
        continue;
      }
      if (m.allBlanks && mk == " " && p < seg.size()) {
        // The last word of the line.
        texts_[c] = std::string(Trim(seg.substr(p)).substr(0, kParseCellMax));
        NoteFirstLine(lineNo);
        Complete(lineNo);
        return;
      }
      // The text continues the previous column over several lines.
      if (c != StartColumn() && p < seg.size()) Append(PreviousColumn(c), Trim(seg.substr(p)));
      return;
    }
    // On a marker, column A clears any leftover text, and the first marker column beyond A takes
    // history lines. Any other column first gives the text before its marker to the previous
    // column, such as the start of this line when that column's text ran onto it.
    if (c == 0) {
      texts_[0].clear();
    } else if (c == m.firstMarker) {
      TakeHistory(c, lineNo);
    } else if (!m.allBlanks) {
      Append(PreviousColumn(c), Trim(seg.substr(p, pos - p)));
    }
    NoteFirstLine(lineNo);
    const int next = NextColumn(c);

    // All-blanks mode takes single words. A blank-marked column takes the word before the next
    // blank, and column A with its own marker takes the word after it. So "a b c" over three blank
    // columns gives A "a", B "b" and C "c".
    if (m.allBlanks) {
      if (mk == " ") {
        texts_[c] = std::string(Trim(seg.substr(p, pos - p)).substr(0, kParseCellMax));
        p = pos;
      } else {
        // Column A with a marker of its own: the word after it.
        p = pos + mk.size();
        while (p < seg.size() && seg[p] == ' ') ++p;
        const std::size_t b = seg.find(' ', p);
        texts_[c] = std::string(seg.substr(p, b == std::string_view::npos ? b : b - p))
                        .substr(0, kParseCellMax);
        p = b == std::string_view::npos ? seg.size() : b;
      }
      while (p < seg.size() && seg[p] == ' ') ++p;
      if (next >= kParseColumns) {
        Complete(lineNo);
        return;
      }
      const std::string_view rest = seg.substr(p);
      const bool nextFound = !m.marker[next].empty() && rest.find(m.marker[next]) != rest.npos;
      // When the next column's marker is absent from the rest of the line, or the next column is
      // the last one, that column takes the whole rest and the record ends.
      if (!nextFound || next == m.lastMarker) {
        texts_[next] = std::string(Trim(rest).substr(0, kParseCellMax));
        Complete(lineNo);
        return;
      }
      cur_ = next;
      continue;
    }

    // The column's text runs to where the next column's marker begins.
    const std::size_t start = pos + mk.size();
    std::size_t end = std::string_view::npos;
    if (next < kParseColumns && m.marker[next] == " ") {
      // The next column is split at blanks: the blanks right after this
      // column's marker ("Mail: joe@x") are not its end (they are trimmed
      // anyway), else the text would land one column to the right.
      std::size_t from = start;
      while (from < seg.size() && (seg[from] == ' ' || seg[from] == '\t')) ++from;
      end = seg.find(' ', from);
    } else if (next < kParseColumns && !m.marker[next].empty()) {
      end = seg.find(m.marker[next], start);
    } else if (!o_.oneRecordPerLine && !m.marker[0].empty()) {
      // Without a later column, and with several records per line, this column ends where column
      // A's marker starts the next record.
      end = seg.find(m.marker[0], start);
    }
    const std::string_view text =
        end == std::string_view::npos ? seg.substr(start) : seg.substr(start, end - start);
    Append(c, text.substr(0, kParseCellMax));
    TrimLeftInPlace(texts_[c]);
    if (c == 0 && texts_[0].empty()) return;  // nothing after column A's marker
    cur_ = next;
    p = end == std::string_view::npos ? seg.size() : end;
    // The record ends past the last used column, or, with one record per line, when no end was
    // found. With several records per line, the walk goes on along the same line from p, where the
    // next record's column A marker stands.
    if (next > m.lastMarker || (o_.oneRecordPerLine && end == std::string_view::npos)) {
      Complete(lineNo);
      if (o_.oneRecordPerLine) return;
      if (p >= seg.size() && !pending) return;
      continue;
    }
    // When there is no end on this line, the column's text may continue on the next line, so cur_
    // is kept. A pending restart starts the new record now instead.
    if (end == std::string_view::npos) {
      if (!pending) return;
      restart();
    }
  }
}

// Reads one file into rows and returns how many it added, or -1 when the file cannot be opened.
// The record and history start empty for each file, so nothing carries over from a previous file.
int TextParser::ParseFile(const std::string& path) {
  path_ = path;
  if (directoryMode_) list_.SetStatusText(path, 0, 0);
  BoundedLineReader reader;
  if (!reader.Open(path)) return -1;
  const int rowsBefore = list_.view().RowCount();
  ClearRecord();
  history_.clear();
  bool started = o_.startText.empty();
  const bool limits = (o_.startLine > 0 || o_.endLine > 0) && o_.startLine <= o_.endLine;
  std::string raw;
  // The reader gives up as binary after 2000 lines averaging under two bytes. Clearing
  // operationCode stops the loop between lines.
  while (list_.operationCode.load() != 0 && reader.Next(raw, 2000)) {
    std::string_view line = raw;
    // Leading blanks are kept only in lines-only mode, where the whole line is the cell.
    if (!modes_.linesOnly) line = TrimLeft(line);
    const long long lineNo = reader.lineCount();
    if (o_.oneRecordPerLine) ClearRecord();
    bool skip = false;
    if (lineNo < o_.startLine) {
      skip = true;
    } else if (limits && lineNo > o_.endLine) {
      break;
    } else if (!started) {
      // Lines are skipped until one contains the start text; that line itself is walked.
      started = line.find(o_.startText) != std::string_view::npos;
      skip = !started;
    }
    // A line with the stop text ends the file before it is walked. Lines skipped for the start
    // line or the start text are not checked.
    if (!skip && !o_.stopText.empty() && line.find(o_.stopText) != std::string_view::npos) break;
    if (!skip) WalkLine(line, lineNo);
    // Kept for re-reading the lines before a first marker.
    history_.emplace_front(line);
    // Skipped lines also enter history_, which holds at most kParseHistoryLines.
    if (history_.size() > kParseHistoryLines) history_.pop_back();
  }
  reader.Close();
  history_.clear();
  return list_.view().RowCount() - rowsBefore;
}

void TextParser::Finish() {
  // In directory mode the search driver ends the operation itself.
  if (!directoryMode_) list_.operationCode.store(0);
  // Restores the auto sort switched off in the constructor; clearing the flag makes a second call
  // leave the sort alone.
  if (sortSwitchedOff_) SetAutoSort(list_.view(), 1);
  sortSwitchedOff_ = false;
  list_.ShowRowCount(-1);
  if (list_.view().RowCount() > 0) list_.SelectListRow(list_.view(), 0, true);
}

// ---------------------------------------------------------------- commands

std::string ParseFilePath(const std::string& file, const std::string& programDir) {
  // A bare file name without '/' is looked for in programDir. Empty names, paths and an empty
  // programDir pass through unchanged.
  if (file.empty() || file.find('/') != std::string::npos || programDir.empty()) return file;
  return JoinPath(programDir, file);
}

bool StartParseTextFile(MainList& list, const ParseTextOptions& o, const std::string& programDir) {
  // Returns false without touching the list when another operation owns it. The parser is shared
  // with the worker, so it lives until the worker ends.
  if (list.operationCode.load() != 0) return false;
  PrepareParseList(list, kParseFormText);
  list.operationCode.store(kOpParseFile);
  auto parser = std::make_shared<TextParser>(list, o, false);
  const std::string path = ParseFilePath(o.file, programDir);
  const bool started = list.StartWorker([&list, parser, path] {
    const int rows = parser->ParseFile(path);
    if (rows >= 0) list.SetStatusText(path, 0, 0);
    parser->Finish();
    // The message box comes after Finish, so the operation has already ended before the user
    // answers.
    if (rows < 0)
      list.ui().MessageBox(Format("Could not open %s", path.c_str()), kProgramName,
                           MsgIcon::kInformation, MsgButtons::kOk);
  });
  // With no thread started, Finish still clears operationCode and restores the sort.
  if (!started) parser->Finish();
  return started;
}

void InstallTextParser(SearchDriver& driver, const ParseTextOptions& o) {
  MainList& list = driver.list();
  PrepareParseList(list, kParseFormFiles);
  // One parser serves every file of the directory walk, and ParseFile resets the record and
  // history for each file.
  auto parser = std::make_shared<TextParser>(list, o, true);
  // The rows count as the search's hits for its report.
  driver.seams.parseTextFile = [parser](SearchDriver& d, const std::string& path) {
    const int rows = parser->ParseFile(path);
    if (rows > 0) d.hitCount += rows;
  };
  driver.seams.finishParse = [parser](SearchDriver&) { parser->Finish(); };
}

bool StartParseTextDirectory(SearchDriver& driver, const ParseTextOptions& o,
                             DirectoryDialogOptions& dir) {
  if (driver.Busy()) return false;
  dir.fileList = false;
  // The dialog's settings go into driver.filter; if they are rejected, nothing is started.
  if (!ApplyDirectoryDialog(dir, driver.filter)) return false;
  // The walk covers a single directory, which the status shows until ParseFile names the first
  // file.
  driver.walkMode = kWalkOneDirectory;
  driver.searchDirectory = driver.filter.directory;
  driver.currentFileText = driver.filter.directory;
  driver.selectedFileCount = 2;
  InstallTextParser(driver, o);
  driver.list().SetStatusText(driver.filter.directory, 0, 0);
  // Kind 18 needs no scanner set-up: the search starts unless the list is busy.
  driver.StartDirectorySearch();
  return true;
}

}  // namespace lt
