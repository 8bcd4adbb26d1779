/*
 * Copies, moves and deletes the files named by one column of the list, for all rows or only the
 * selected ones. Each per-row loop stops as soon as the list's operationCode reads 0. Per-file
 * failures go into a FileOpResult as one "path: why" line each, and FileOpMessage turns that
 * result into the closing text. Copies and cross-device moves go through CopyRegularFile. It
 * writes a temporary file in the target's folder and only then renames it onto the final name, so
 * a partial copy never carries the target's name.
 */
#include "list/file_ops.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "list/compare_files.h"
#include "platform/files.h"
#include "platform/text.h"

namespace lt {

namespace {

// Counts one failure and adds its line; FileOpMessage later shows at most ten of these lines.
void AddError(FileOpResult& r, const std::string& path, const std::string& why) {
  ++r.failed;
  r.errors += path + ": " + why + "\n";
}

}  // namespace

bool CopyRegularFile(const std::string& source, const std::string& target, bool replace,
                     std::string& error) {
  // O_NOFOLLOW makes the open fail when the source is a symbolic link, and O_NONBLOCK keeps it
  // from waiting on a FIFO; the fstat below then turns away anything that is not a regular file.
  const int in = ::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (in < 0) {
    error = std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(in);
    error = "not a regular file";
    return false;
  }
  // The folder keeps its trailing slash, so "/a/b.txt" gives the temporary
  // "/a/.linktrawl-copy-XXXXXX"; a target without a slash gets its temporary name in the current
  // folder.
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  std::string temp = folder + ".linktrawl-copy-XXXXXX";
  // mkostemp rewrites the XXXXXX in place, so it needs a writable, NUL-ended buffer; the real name
  // is copied back into `temp` once the file exists.
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  const int out = ::mkostemp(name.data(), O_CLOEXEC);
  if (out < 0) {
    error = std::strerror(errno);
    ::close(in);
    return false;
  }
  temp = name.data();
  bool ok = true;
  off_t offset = 0;
  // sendfile advances `offset` itself. The loop runs to the size seen by fstat and retries on
  // EINTR. A return of 0 before that size means the source shrank, and the copy fails.
  while (offset < st.st_size) {
    const ssize_t n = ::sendfile(out, in, &offset, static_cast<std::size_t>(st.st_size - offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      error = n < 0 ? std::strerror(errno) : "the file became shorter while it was read";
      break;
    }
  }
  ::close(in);
  if (ok) {
    ::fchmod(out, st.st_mode & 0777);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out, times);
    if (::fsync(out) != 0) {
      ok = false;
      error = std::strerror(errno);
    }
  }
  ::close(out);
  if (ok) {
    // rename replaces an existing target in one step. Without `replace`, RENAME_NOREPLACE makes
    // the call fail if a file of that name has appeared since the caller checked.
    const int rc = replace ? ::rename(temp.c_str(), target.c_str())
                           : ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(),
                                         RENAME_NOREPLACE);
    if (rc != 0) {
      ok = false;
      error = std::strerror(errno);
    }
  }
  // Every failure after mkostemp removes the temporary file, so no half-written copy remains.
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

FileOpResult CopyListedFiles(MainList& list, bool selectedOnly, const std::string& folder,
                             bool move, const char* column) {
  FileOpResult r;
  const int col = ColumnOfCaption(list, column);
  // Without a matching column or a target folder nothing happens, and an empty result is returned.
  if (col < 0 || folder.empty()) return r;
  UiPort& ui = list.ui();
  ListView& view = list.view();
  for (const int row : ListedRows(list, selectedOnly)) {
    if (list.operationCode.load() == 0) {
      r.cancelled = true;
      break;
    }
    const std::string source = ListedFilePath(list, row, col);
    const std::string_view name = PathBaseName(source);
    // Rows without a path, or whose name would resolve to the folder itself or its parent, are
    // counted as skipped and not as errors.
    if (source.empty() || name.empty() || name == "." || name == "..") {
      ++r.skipped;
      continue;
    }
    struct stat st {};
    // lstat looks at a symbolic link itself, so a listed link is reported as "not a regular file"
    // and is never followed.
    if (::lstat(source.c_str(), &st) != 0) {
      AddError(r, source, "not found");
      continue;
    }
    if (!S_ISREG(st.st_mode)) {
      AddError(r, source, "not a regular file");
      continue;
    }
    const std::string target = JoinPath(folder, name);
    // Only the strings are compared; this catches a file listed from the target folder itself.
    if (target == source) {
      ++r.skipped;
      continue;
    }
    bool replace = false;
    struct stat there {};
    if (::lstat(target.c_str(), &there) == 0) {
      if (!S_ISREG(there.st_mode)) {
        AddError(r, target, "exists and is not a regular file");
        continue;
      }
      const MsgAnswer a = ui.MessageBox(
          Format("%s\nexists already. Replace it ?", target.c_str()), kProgramName,
          MsgIcon::kQuestion, MsgButtons::kYesNoCancel);
      // Cancel stops the whole run, while any answer other than Yes skips just this file.
      if (a == MsgAnswer::kCancel) {
        r.cancelled = true;
        break;
      }
      if (a != MsgAnswer::kYes) {
        ++r.skipped;
        continue;
      }
      replace = true;
    }
    ui.SetStatusPart(0, source);
    std::string error;
    bool ok = false;
    if (move) {
      // A rename within one file system; a copy and a delete across them.
      const int rc = replace ? ::rename(source.c_str(), target.c_str())
                             : ::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(),
                                           RENAME_NOREPLACE);
      // A move first tries a plain rename; EXDEV means the target is on another file system, so
      // the file is copied and the source unlinked. If that unlink fails, the file still counts as
      // moved.
      if (rc == 0) {
        ok = true;
      } else if (errno == EXDEV) {
        ok = CopyRegularFile(source, target, replace, error);
        if (ok && ::unlink(source.c_str()) != 0) error = "copied, but not deleted";
      } else {
        error = std::strerror(errno);
      }
    } else {
      ok = CopyRegularFile(source, target, replace, error);
    }
    if (!ok) {
      AddError(r, source, error);
      continue;
    }
    ++r.done;
    // A moved row now shows where its file went.
    if (move) view.SetCellText(row, col, target);
  }
  return r;
}

FileOpResult DeleteListedFiles(MainList& list, bool selectedOnly, const char* column) {
  FileOpResult r;
  const int col = ColumnOfCaption(list, column);
  if (col < 0) return r;
  const std::vector<int> rows = ListedRows(list, selectedOnly);
  if (rows.empty()) return r;
  UiPort& ui = list.ui();
  // One question covers all rows; any answer but Yes ends the run with `cancelled` set and nothing
  // deleted.
  if (ui.MessageBox(Format("Delete %d listed file(s) from disk ?", static_cast<int>(rows.size())),
                    kProgramName, MsgIcon::kWarning, MsgButtons::kYesNo) != MsgAnswer::kYes) {
    r.cancelled = true;
    return r;
  }
  ListView& view = list.view();
  // With the "File" column, which is column 0, a deleted file's row goes; with another column such
  // as "Duplicate" only that cell is cleared and the row is marked ICO_DEL.
  const bool wholeRow = col == 0;
  // From the bottom, so that deleting a row leaves the indexes above alone.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    if (list.operationCode.load() == 0) {
      r.cancelled = true;
      break;
    }
    const int row = *it;
    const std::string path = ListedFilePath(list, row, col);
    struct stat st {};
    if (path.empty()) {
      ++r.skipped;
      continue;
    }
    if (::lstat(path.c_str(), &st) != 0) {
      AddError(r, path, "not found");
      continue;
    }
    // lstat sees links as links, so unlink removes the link itself; folders are refused before
    // unlink is tried.
    if (S_ISDIR(st.st_mode)) {
      AddError(r, path, "is a folder");
      continue;
    }
    if (::unlink(path.c_str()) != 0) {
      AddError(r, path, std::strerror(errno));
      continue;
    }
    ++r.done;
    if (wholeRow) {
      view.DeleteRow(row);
    } else {
      view.SetCellText(row, col, "");
      view.SetImage(row, ICO_DEL);
    }
  }
  // Rows may have been deleted, so the shown count is refreshed even after a cancel.
  list.ShowRowCount(view.RowCount());
  return r;
}

std::string FileOpMessage(FileOp op, const FileOpResult& r) {
  const char* verb = op == FileOp::kCopy ? "copied" : op == FileOp::kMove ? "moved" : "deleted";
  // For example, 3 done, 1 skipped and 12 failed gives "3 file(s) copied !", "1 skipped.", "12
  // failed:", then the first ten error lines and "...".
  std::string text = Format("%d file(s) %s !", r.done, verb);
  if (r.skipped > 0) text += Format("\n%d skipped.", r.skipped);
  if (r.failed > 0) {
    text += Format("\n%d failed:\n", r.failed);
    // The first lines only; a message box is no log.
    std::size_t end = 0;
    int lines = 0;
    // `end` moves past one newline per pass, so it ends just after the tenth error line, or at the
    // end of the text when there are fewer.
    while (lines < 10 && end < r.errors.size()) {
      const std::size_t nl = r.errors.find('\n', end);
      end = nl == std::string::npos ? r.errors.size() : nl + 1;
      ++lines;
    }
    text += r.errors.substr(0, end);
    if (end < r.errors.size()) text += "...";
  }
  return text;
}

}  // namespace lt
