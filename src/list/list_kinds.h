// List kinds and column types: which columns each list kind has, with which
// captions and types, and the type a caption stands for.
#pragma once

#include <string_view>
#include <vector>

#include "list/main_list.h"

namespace lt {

// Column types (`ColumnType` values): how a column compares and how wide it is.
namespace col {
enum : int {
  Url = 0,
  Title = 1,
  File = 2,
  Date = 3,
  Size = 4,
  User = 5,
  Number = 6,
  Line = 7,
  Offset = 8,
  Ip = 9,
  IndexUrl = 10,
  RemoteFile = 11,
  Domain = 12,
  Text = 13,
  RasUrl = 14,
  PlainUrl = 15,
  CsvField = 16,
  CsvFirst = 17,
  CsvSecond = 18,
  FileEntry = 19,
  Link = 20,
  ImportedFrom = 21,
  Status = 22,
  SearchUrl = 23,
  Misc = 24,
  TextLine = 25,
  Md5 = 26,
  Type = 27,
};
inline constexpr int kTypeCount = 28;
}  // namespace col

// The list kinds that name themselves in code.
namespace kind {
enum : int {
  kFileSearch = 0,
  kIndexHistory = 4,
  kIndexCache = 5,
  kNetscapeHistory = 6,
  kCookieIndex = 8,
  kCrawlResults = 10,
  kCrawlRemote = 11,
  kFilesInUse = 12,
  kFavorites = 14,
  kFileList = 15,
  kRecentDocs = 16,
  kParsed = 18,
  kMd5FileList = 29,
  kMd5Lines = 30,
  kDuplicateFiles = 31,
  kDeletedColumn = 32,
};
}  // namespace kind

struct ColumnSpec {
  std::string_view caption;
  int type;
};

// The columns of a list kind in the form chosen by searchForKind and forms;
// empty for kind 32 (its columns are kept) and for unknown kinds.
std::vector<ColumnSpec> KindColumns(int listKind, int searchForKind, const KindForms& forms);

// The column type a caption stands for (exact, case-sensitive); Text when none.
int ColumnTypeFromCaption(std::string_view caption);

}  // namespace lt
