// "L&oad Text File": a text file into the main list, one row per line
// (list kind 28, column "Line").
#pragma once

#include <cstddef>
#include <string>

#include "list/main_list.h"

namespace lt {

inline constexpr int kListTextLines = 28;
inline constexpr std::size_t kTextLineMax = 1023;  // longer lines are cut
inline constexpr int kTextRowsMax = 1000000;       // rows taken from one file
// Bytes read from one file at most: a regular file only, and never beyond this.
inline constexpr unsigned long long kTextFileBytesMax = 1ull << 31;

// Clears the list, makes it kind 28 and adds the lines of the file: lines
// end at LF (a CR before it is dropped), a UTF-8 byte order mark at the
// start is dropped, empty lines are skipped, a line is cut at kTextLineMax
// bytes and at most kTextRowsMax rows are added; repeated lines stay (kind
// 28 has no duplicate check). When the file cannot be opened (or is no regular file) the list
// stays as it was, "Could not open %s " is shown and 0 returned; else the
// rows added.
int LoadTextFile(MainList& list, const std::string& path);
// The same, each distinct line added once (its first time): the rows a
// load followed by removing the exact repeats gives, without adding the
// repeats first. The row limit counts the repeats as a plain load does.
int LoadTextFileOnceEach(MainList& list, const std::string& path);

}  // namespace lt
