// The list formats of the shell command line that other programs read: one
// cell per line, CSV, TSV and JSON Lines. The text, HTML and session formats
// the shell also offers are written by their own writers; this file only
// names them.
//
// What every format here promises:
// - Rows are written in the order of the view, all of them, streamed: memory
//   does not grow with the number of rows.
// - Cells are written with their own bytes (UTF-8 as often as Windows-1252),
//   except where a format says otherwise below.
// - In CSV, TSV and JSON Lines a cell of a number column (a caption that
//   stands for a size, a count or a line number) that is a number with a
//   "." every three digits, as the list shows sizes ("1.234.567"; no leading
//   0), is written without the dots ("1234567"). Cells of every other
//   column, and cells that do not have exactly that form, are written as
//   they are.
//
// The formats:
// - lines: the first chosen column only, one cell per line, LF after each, no
//   header. CR and LF inside a cell become blanks, so one row is one line.
// - csv (RFC 4180): a header of the chosen columns' captions, then the rows;
//   fields separated by ",", lines ended by CR LF. A field that holds ",",
//   '"', CR or LF, or begins or ends with a blank or tab, is enclosed in '"'
//   with each '"' doubled; so is an empty field that is alone on its line
//   (readers skip blank lines). Every other field is written as it is.
// - tsv: a header of the captions, then the rows; fields separated by a tab,
//   lines ended by LF. Inside a field a tab, CR, LF and backslash are written
//   as the two characters \t, \r, \n and \\ (the escaping common TSV readers
//   undo); nothing else is changed.
// - jsonl: one JSON object per row and LF after each, no header. The keys are
//   the captions of the chosen columns in their order, the values strings.
//   Two chosen columns with the same key get distinct keys: the later one
//   gets "_2" appended (or "_3" and so on, whichever no other key has), so
//   "Url", "Url" gives "Url", "Url_2". The output is always valid UTF-8: a
//   well-formed UTF-8 sequence is copied, every byte that does not belong to
//   one becomes U+FFFD (one per byte). '"' and '\' are escaped, control
//   characters are written as \n, \r, \t or \u00XX.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/list_view.h"

namespace lt {

enum class ShellFormat { kLines, kText, kCsv, kTsv, kHtml, kJsonl, kSession };

// "lines", "text", "csv", "tsv", "html", "jsonl", "session" (exactly these,
// lower case). False, leaving `format` alone, for any other name.
bool ParseShellFormat(std::string_view name, ShellFormat& format);

// The columns named by a comma-separated list of captions, in the order given
// (a column named twice is chosen twice). Names are compared with the
// captions without regard to case and to blanks around either; a caption two
// columns share names the first of them, and an empty name names none. An
// empty (or all-blank) spec chooses every column of the view in order.
// False, with `unknown` set to the first name (without its blanks) that is
// no caption of the view; `columns` is then unspecified.
bool SelectColumns(const ListView& view, std::string_view spec, std::vector<int>& columns,
                   std::string& unknown);

// Writes every row of the view to `out`, which the caller opened and commits,
// in one of the formats kLines, kCsv, kTsv and kJsonl; `columns` are view
// columns as SelectColumns gives them (empty: every column; kLines takes the
// first only, column 0 when empty). False when a write failed (out.error()
// tells why) and, writing nothing, for any other format.
bool WriteShellRows(const ListView& view, ShellFormat format, const std::vector<int>& columns,
                    AtomicFile& out);

}  // namespace lt
