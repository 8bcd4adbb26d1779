// Copying, moving and deleting the files a list names: the rows' "File"
// cells (or "Duplicate" cells), all rows or the selected ones. Only regular
// files are copied or moved; a copy is written under a temporary name in
// the target folder and renamed when whole; an existing file is replaced
// only when the user says so; names keep to the target folder.
#pragma once

#include <string>

#include "list/main_list.h"

namespace lt {

namespace cmd {
inline constexpr int kCopyListedFiles = 5204;
inline constexpr int kMoveListedFiles = 5205;
inline constexpr int kDeleteListedFiles = 5206;
inline constexpr int kDeleteDuplicates = 4228;
}  // namespace cmd

// operationCode while files are copied, moved or deleted.
inline constexpr int kOpFileOps = 113;

enum class FileOp { kCopy, kMove, kDelete };

struct FileOpResult {
  int done = 0;     // files copied, moved or deleted
  int skipped = 0;  // declined overwrites, rows without a file
  int failed = 0;   // errors (reported in `errors`, one line each)
  bool cancelled = false;
  std::string errors;
};

// Copies or moves the files of the rows into `folder`. For each file whose
// name exists there the user is asked "Yes" (replace), "No" (skip) or
// "Cancel" (stop). Moved rows get the new path. `column` is the caption of
// the cell holding the path ("File", or "Duplicate").
FileOpResult CopyListedFiles(MainList& list, bool selectedOnly, const std::string& folder,
                             bool move, const char* column = "File");

// Deletes the files of the rows after one question; their rows go (with
// "Duplicate" only that cell is cleared and the row marked). Links are
// removed themselves, never what they point at; folders are not deleted.
FileOpResult DeleteListedFiles(MainList& list, bool selectedOnly, const char* column = "File");

// The closing message of a run ("%d file(s) copied !" and the like).
std::string FileOpMessage(FileOp op, const FileOpResult& r);

// Copies one regular file into `target` (which must not exist unless
// `replace`), through a temporary file in the target's folder; keeps the
// modification time and the permission bits. False, with `error` set, on
// failure (nothing is left behind).
bool CopyRegularFile(const std::string& source, const std::string& target, bool replace,
                     std::string& error);

}  // namespace lt
