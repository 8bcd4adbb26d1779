#include "list/load_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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

// The distinct lines seen so far: their bytes one after another in one
// buffer, found again through an open-addressing table of hashes (no
// allocation per line).
class SeenLines {
 public:
  // Asks for the slot where `text` would be looked up (a line read ahead).
  void Prefetch(std::string_view text) const {
    if (!slots_.empty())
      __builtin_prefetch(&slots_[std::hash<std::string_view>{}(text) & mask_]);
  }

  // True when `text` is new (it is then kept); false for a repeat.
  bool Insert(std::string_view text) {
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    const std::uint64_t h = std::hash<std::string_view>{}(text);
    for (std::size_t i = h & mask_;; i = (i + 1) & mask_) {
      Slot& s = slots_[i];
      if (s.length == kEmpty) {
        s = {h, bytes_.size(), static_cast<std::uint32_t>(text.size())};
        bytes_.append(text);
        ++count_;
        return true;
      }
      if (s.hash == h && s.length == text.size() &&
          std::memcmp(bytes_.data() + s.offset, text.data(), text.size()) == 0)
        return false;
    }
  }

 private:
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;
  struct Slot {
    std::uint64_t hash = 0;
    std::size_t offset = 0;
    std::uint32_t length = kEmpty;
  };
  void Grow() {
    std::vector<Slot> old(slots_.empty() ? 1024 : slots_.size() * 2);
    old.swap(slots_);
    mask_ = slots_.size() - 1;
    for (const Slot& s : old) {
      if (s.length == kEmpty) continue;
      std::size_t i = s.hash & mask_;
      while (slots_[i].length != kEmpty) i = (i + 1) & mask_;
      slots_[i] = s;
    }
  }
  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  std::size_t count_ = 0;
  std::string bytes_;
};

// Collects one line at a time, keeping only the first kTextLineMax bytes.
class LineAdder {
 public:
  LineAdder(MainList& list, bool onceEach) : list_(list), onceEach_(onceEach) {}

  // False once the row limit is reached.
  bool Feed(std::string_view bytes) {
    // The table of lines seen is far larger than the cache: the slots of
    // the next few lines are asked for while this one is taken.
    std::string_view ahead = bytes;
    int linesAhead = 0;
    while (!bytes.empty()) {
      for (; onceEach_ && linesAhead < 8; ++linesAhead) {
        const std::size_t end = ahead.find('\n');
        if (end == std::string_view::npos) break;
        std::string_view next = ahead.substr(0, end);
        if (!next.empty() && next.back() == '\r') next.remove_suffix(1);
        seen_.Prefetch(next.substr(0, kTextLineMax));
        ahead.remove_prefix(end + 1);
      }
      if (linesAhead > 0) --linesAhead;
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
    if (!text.empty()) {
      if (onceEach_ && !seen_.Insert(text)) {
        ++repeats_;
      } else if (list_.AddListItem(text, {}, 0) >= 0) {
        ++added_;
      }
    }
    line_.clear();
    return added_ + repeats_ < kTextRowsMax;
  }

  MainList& list_;
  const bool onceEach_;
  SeenLines seen_;                         // the lines added (onceEach_)
  int repeats_ = 0;                        // lines left out as repeats
  std::string line_;
  int added_ = 0;
  bool first_ = true;
};

int LoadLines(MainList& list, const std::string& path, bool onceEach) {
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
  // The lines are put in order once, after the last one, not one by one.
  list.view().BeginSortedBatch();

  LineAdder adder(list, onceEach);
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
  list.view().EndSortedBatch();
  list.ShowRowCount(list.view().RowCount());
  return adder.added();
}

}  // namespace

int LoadTextFile(MainList& list, const std::string& path) {
  return LoadLines(list, path, false);
}

int LoadTextFileOnceEach(MainList& list, const std::string& path) {
  return LoadLines(list, path, true);
}

}  // namespace lt
