#include "list/load_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/text.h"

namespace lt {

namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Opens a regular file for reading; -1 otherwise. Non-blocking, so that a
// named pipe given by mistake does not hang the open.
int OpenRegularFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Collects one line at a time, keeping only the first kTextLineMax bytes.
class LineAdder {
 public:
  explicit LineAdder(MainList& list) : list_(list) {}

  // False once the row limit is reached.
  bool Feed(std::string_view bytes) {
    while (!bytes.empty()) {
      const std::size_t lf = bytes.find('\n');
      const std::string_view part = bytes.substr(0, lf);
      if (line_.size() < kTextLineMax + 1)
        line_.append(part.substr(0, kTextLineMax + 1 - line_.size()));
      if (lf == std::string_view::npos) return true;
      if (!EndLine()) return false;
      bytes.remove_prefix(lf + 1);
    }
    return true;
  }

  // The last line when the file does not end with LF.
  void Finish() {
    if (!line_.empty()) EndLine();
  }

  int added() const { return added_; }

 private:
  bool EndLine() {
    // One byte beyond the cut is kept so that a CR right at the cut is
    // still recognized as the line end.
    std::string_view text = line_;
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    if (first_ && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    first_ = false;
    if (text.size() > kTextLineMax) text = text.substr(0, kTextLineMax);
    if (!text.empty() && list_.AddListItem(text, {}, 0) >= 0) ++added_;
    line_.clear();
    return added_ < kTextRowsMax;
  }

  MainList& list_;
  std::string line_;
  int added_ = 0;
  bool first_ = true;
};

}  // namespace

int LoadTextFile(MainList& list, const std::string& path) {
  Fd fd(OpenRegularFile(path));
  if (fd.get() < 0) {
    list.ui().MessageBox(Format("Could not open %s ", path.c_str()), kProgramName,
                         MsgIcon::kWarning, MsgButtons::kOk);
    return 0;
  }

  list.previousListKind = list.ListKind;
  list.ListKind = kListTextLines;
  list.ClearMainList(0);
  for (auto& s : list.pendingColumnText) s.clear();

  LineAdder adder(list);
  std::string buffer(1 << 16, '\0');
  unsigned long long total = 0;
  bool more = true;
  while (more && total < kTextFileBytesMax) {
    const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    total += static_cast<unsigned long long>(n);
    more = adder.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
  }
  if (more) adder.Finish();
  list.ShowRowCount(list.view().RowCount());
  return adder.added();
}

}  // namespace lt
