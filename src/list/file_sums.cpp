/*
 * Computes MD5 sums of listed files and of list lines, and finds duplicate files. FileDigester
 * holds one read buffer and one MD5 state, so one instance serves many files in a row.
 * DuplicateRun walks one folder, or each local file system, and records every matching regular
 * file as a Candidate, indexed by size (bySize_) and by path (byPath_). When the sum alone
 * decides, it sorts files of a shared size into byte-equal classes on several threads. It then
 * adds rows in directory mode and compares each row with the candidates of its size. The list's
 * operationCode is the shared stop flag: 1 while a run goes, and 0 stops every loop and thread.
 * SwitchListLayout changes the list's kind while keeping the cells whose column captions survive.
 */
#include "list/file_sums.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <thread>
#include <unordered_map>
#include <utility>

#include "list/compare_files.h"
#include "list/list_kinds.h"
#include "list/md5.h"
#include "platform/files.h"
#include "platform/text.h"
#include "search/file_filter.h"

namespace lt {

namespace {

// Paths longer than this are skipped by the walk instead of being looked at.
constexpr std::size_t kMaxWalkPathBytes = 4095;

// One MD5 context and one read buffer for a whole run.
class FileDigester {
 public:
  // The comparison buffer `other_` is only allocated by the first SameBytes call, so digest-only
  // use never pays for it.
  FileDigester() : buffer_(kSumReadBytes) {}

  // Whether two regular files of `size` bytes hold the same bytes; a file
  // that cannot be opened or read sets its flag.
  bool SameBytes(const std::string& a, const std::string& b, unsigned long long size, bool& aFailed,
                 bool& bFailed) {
    // The loop depends on SetRunning: with no flag set it never runs, and any pair of non-empty
    // files counts as different. Reading stops at the first differing 64 KiB chunk.
    aFailed = bFailed = false;
    const int fa = OpenRegular(a);
    if (fa < 0) {
      aFailed = true;
      return false;
    }
    const int fb = OpenRegular(b);
    if (fb < 0) {
      ::close(fa);
      bFailed = true;
      return false;
    }
    if (other_.empty()) other_.resize(kCompareChunk);
    bool same = true;
    unsigned long long done = 0;
    while (same && done < size && running_ != nullptr && running_->load() != 0) {
      const std::size_t want =
          static_cast<std::size_t>(std::min<unsigned long long>(kCompareChunk, size - done));
      if (!ReadFull(fa, buffer_.data(), want)) {
        aFailed = true;
        same = false;
      } else if (!ReadFull(fb, other_.data(), want)) {
        bFailed = true;
        same = false;
      } else {
        same = std::memcmp(buffer_.data(), other_.data(), want) == 0;
        done += want;
      }
    }
    ::close(fa);
    ::close(fb);
    // True only when all `size` bytes were compared equal; a stop part-way through returns false,
    // with neither failure flag set.
    return same && done == size;
  }
  void SetRunning(const std::atomic<int>* running) { running_ = running; }

  std::string Run(const std::string& path, const std::atomic<int>* running, UiPort* ui,
                  bool* stopped) {
    // Returns kSumNotFound when the path cannot be opened or is not a regular file, and kSumError
    // when reading fails or stops early. A stop also sets `*stopped`, and callers check that
    // before using the text.
    if (stopped != nullptr) *stopped = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return kSumNotFound;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return kSumNotFound;
    }
    md5_.Reset();
    const auto size = static_cast<unsigned long long>(st.st_size);
    // Progress is shown only for files above kSumProgressBytes, in 1% steps. For example, with
    // size 1,000,000 the step is 10,000; after 35,000 bytes `mark` has moved to 40,000 and the bar
    // shows 3.
    const bool progress = ui != nullptr && size > kSumProgressBytes;
    const unsigned long long step = size / 100;
    unsigned long long mark = step;
    int position = 0;
    if (progress) ui->ProgressBegin(100);
    unsigned long long done = 0;
    bool failed = false;
    while (done < size) {
      if (running != nullptr && running->load() == 0) {
        if (stopped != nullptr) *stopped = true;
        break;
      }
      // Never more than the size the file had when it was opened.
      const std::size_t want =
          static_cast<std::size_t>(std::min<unsigned long long>(buffer_.size(), size - done));
      const ssize_t n = ::read(fd, buffer_.data(), want);
      if (n < 0 && errno == EINTR) continue;
      // A read of 0 before `size` means the file shrank since fstat, and the sum becomes kSumError
      // instead of the digest of a partial file.
      if (n <= 0) {
        failed = true;
        break;
      }
      md5_.Update(buffer_.data(), static_cast<std::size_t>(n));
      done += static_cast<unsigned long long>(n);
      if (progress && done >= mark) {
        while (done >= mark && position < 100) {
          ++position;
          mark += step;
        }
        ui->ProgressSet(position);
      }
    }
    ::close(fd);
    if (progress) ui->ProgressEnd();
    if (failed || done < size) return kSumError;
    return Md5Text(md5_.Finish());
  }

 private:
  static constexpr std::size_t kCompareChunk = 65536;

  // The same open and regular-file checks as Run, giving -1 on any failure.
  static int OpenRegular(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return -1;
    }
    return fd;
  }
  static bool ReadFull(int fd, char* data, std::size_t size) {
    // Loops over short reads; false on an error or when the file ends before `size` bytes.
    std::size_t done = 0;
    while (done < size) {
      const ssize_t n = ::read(fd, data + done, size - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  Md5 md5_;
  std::vector<char> buffer_;
  std::vector<char> other_;
  const std::atomic<int>* running_ = nullptr;
};

// What the walks and the rows need to know of a path, read without
// following a final symbolic link.
struct Probe {
  bool regular = false;
  bool directory = false;
  unsigned long long size = 0;
  std::time_t modified = 0;
  std::time_t created = 0;  // 0: not recorded
  std::time_t accessed = 0;
  unsigned long long device = 0;
  unsigned long long inode = 0;
};

// `name` relative to the folder `dirFd` (AT_FDCWD: a path).
bool ProbeAt(int dirFd, const char* name, Probe& out) {
  struct statx sx {};
  // AT_SYMLINK_NOFOLLOW describes a link itself, so it is neither directory nor regular and is
  // ignored by the walk; AT_NO_AUTOMOUNT keeps the probe from triggering automounts.
  if (::statx(dirFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
              STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
    return false;
  }
  out.regular = S_ISREG(sx.stx_mode);
  out.directory = S_ISDIR(sx.stx_mode);
  out.size = sx.stx_size;
  out.modified = sx.stx_mtime.tv_sec;
  out.accessed = sx.stx_atime.tv_sec;
  // The birth time is used only when the file system reported it in the mask; otherwise 0 stands
  // for "not recorded".
  out.created = (sx.stx_mask & STATX_BTIME) != 0 ? sx.stx_btime.tv_sec : 0;
  // Built from major and minor numbers so that devices of any two probes compare alike.
  out.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  out.inode = sx.stx_ino;
  return true;
}

bool ProbePath(const std::string& path, Probe& out) { return ProbeAt(AT_FDCWD, path.c_str(), out); }

std::string RowText(const ListView& view, int row) {
  std::string text = view.CellText(row, 0);
  // The first cell is cut to kSumRowTextMax before it is hashed by ComputeLineSums.
  if (text.size() > kSumRowTextMax) text.resize(kSumRowTextMax);
  return text;
}

// The column of a caption among the first columns of the list, or -1.
int FindColumn(const ListView& view, std::string_view caption) {
  // Only the first kListColumns columns are searched, and captions are compared case-folded.
  const int n = std::min(view.ColumnCount(), kListColumns);
  for (int c = 0; c < n; ++c)
    if (EqualsFolded(view.ColumnCaption(c), caption)) return c;
  return -1;
}

// "1.234.567" and the like back to a number; the separators are skipped.
unsigned long long SizeFromText(std::string_view text) {
  // Every non-digit is skipped, so "1.234.567" gives 1234567 and an empty cell gives 0.
  unsigned long long n = 0;
  for (char ch : text)
    if (ch >= '0' && ch <= '9') n = n * 10 + static_cast<unsigned>(ch - '0');
  return n;
}

// ---- duplicates

// A hash of a file's first bytes: files whose heads differ cannot have the
// same digest, so most files of equal size never need a full read.
constexpr std::size_t kHeadBytes = 4096;
// kUnknown: not read yet; kKnown: `headHash` is valid; kFailed: the head could not be read.
enum class Head : int { kUnknown, kKnown, kFailed };

// Hashes up to the first 4096 bytes, fewer for a short file. False when the file cannot be opened,
// is not regular, or a read fails. Equal hashes do not prove equal heads, so this only rules pairs
// out.
bool ReadHeadHash(const std::string& path, std::size_t& out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  char buffer[kHeadBytes];
  std::size_t done = 0;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  while (ok && done < sizeof buffer) {
    const ssize_t n = ::read(fd, buffer + done, sizeof buffer - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (ok) out = std::hash<std::string_view>{}(std::string_view(buffer, done));
  return ok;
}

// One regular file found by the walk, with what both the comparison and directory-mode rows need.
struct Candidate {
  std::string path;
  std::size_t headHash = 0;
  Head head = Head::kUnknown;
  // Files of one size and head sorted by their bytes: equal class, equal
  // bytes (-1: not sorted). `failed`: a read failed on the way.
  long long klass = -1;
  bool failed = false;
  std::string digest;   // computed once, when first needed
  std::string created;  // only with "same Date created"
  unsigned long long device = 0;
  unsigned long long inode = 0;
  // What the row of the file shows in directory mode.
  unsigned long long size = 0;
  std::time_t modifiedTime = 0;
  std::time_t createdTime = 0;
  std::time_t accessedTime = 0;
};

// The order Run keeps is: PrepareList, the walk, DigestSharedFiles, AddDirectoryRows,
// DigestShownFiles, then CompareRows. The options and the mount-point callback are held by
// reference and must outlive the run.
class DuplicateRun {
 public:
  DuplicateRun(MainList& list, const DuplicateOptions& o,
               const std::function<std::vector<std::string>()>& mountPoints)
      : list_(list), view_(list.view()), o_(o), mountPoints_(mountPoints) {
    // A "*.*" mask, or no masks at all, lets every file name through.
    masks_ = SplitDuplicateMasks(o.fileTypes);
    for (const auto& m : masks_)
      if (m == "*.*") allFiles_ = true;
    if (masks_.empty()) allFiles_ = true;
    // Kilobytes to bytes: a minimum of 10 gives 10,240.
    minBytes_ = static_cast<double>(o.minSizeKb) * 1024.0;
  }

  int Run();

 private:
  bool Running() const { return list_.operationCode.load() != 0; }
  void PrepareList();
  void Walk(const std::string& dir, int depth, unsigned long long device, bool stayOnDevice);
  void TakeFile(const std::string& path, const Probe& p);
  bool Matches(std::string_view name) const;
  void CompareRows();
  // With the sum alone deciding: the heads, then the digests of the files
  // whose size and head are shared, read on every core.
  void DigestSharedFiles();
  // The digests the rows will show: of the first listed file of each class.
  void DigestShownFiles();
  void ForEachIndexParallel(std::size_t count,
                            const std::function<void(std::size_t, FileDigester&)>& work);
  // Directory mode: the files read become rows (all, or those that may
  // have a duplicate).
  void AddDirectoryRows(bool all);
  void ForEachParallel(const std::vector<int>& indexes,
                       const std::function<void(Candidate&, FileDigester&)>& work);
  // Deletes the rows other than `keep` that stand for `path` and were not
  // reported yet; returns how many of them stood before `keep`.
  int DeleteRowsOf(const std::string& path, int keep, int duplicateColumn);

  MainList& list_;
  ListView& view_;
  const DuplicateOptions& o_;
  const std::function<std::vector<std::string>()>& mountPoints_;
  std::vector<std::string> masks_;
  bool allFiles_ = false;
  double minBytes_ = 0;
  bool directoryMode_ = false;
  std::vector<Candidate> scratch_;
  // bySize_ maps a size to candidate indexes in walk order; byPath_ keeps the first index seen for
  // a path, because emplace leaves an existing entry alone.
  std::map<unsigned long long, std::vector<int>> bySize_;
  std::unordered_map<std::string, int> byPath_;
  FileDigester digester_;
  // Duplicates found over the whole run; Run returns it.
  int total_ = 0;
};

bool DuplicateRun::Matches(std::string_view name) const {
  if (allFiles_) return true;
  for (const auto& m : masks_)
    if (MatchMask(m, name)) return true;
  return false;
}

void DuplicateRun::PrepareList() {
  // Directory mode applies when the list holds no rows of a file kind: the list is emptied and the
  // walked files become its rows. Otherwise the listed rows are compared against the walked files.
  directoryMode_ = !DuplicateListMode(list_);
  if (directoryMode_) {
    list_.previousListKind = list_.ListKind;
    list_.ListKind = kind::kFileList;
    list_.view().DeleteAllRows();
    list_.ApplyListKind(2, list_.searchForKind);
    list_.itemCounter = -1;
    list_.paramCounter = 0xFFFFFFFFu;
    return;
  }
  // A file listed twice in a row is looked at once (names are
  // case-sensitive: only the very same path).
  const bool wasDuplicates = list_.ListKind == kind::kDuplicateFiles;
  std::string previous;
  // Only neighbouring rows are merged: "a", "a", "b", "a" becomes "a", "b", "a". A list that
  // already showed duplicates also has its second column cleared on every kept row.
  for (int r = 0; r < view_.RowCount();) {
    std::string text = view_.CellText(r, 0);
    if (r > 0 && text == previous) {
      view_.DeleteRow(r);
      continue;
    }
    if (wasDuplicates) view_.SetCellText(r, 1, "");
    previous = std::move(text);
    ++r;
  }
  SwitchListLayout(list_, kind::kDuplicateFiles);
}

void DuplicateRun::TakeFile(const std::string& path, const Probe& p) {
  // Files below the minimum size, or whose name matches no mask, are dropped. Both indexes record
  // `scratch_.size()` before the push, which is exactly where the candidate lands.
  if (static_cast<double>(p.size) < minBytes_ || !Matches(PathBaseName(path))) return;
  Candidate c;
  c.path = path;
  c.device = p.device;
  c.inode = p.inode;
  c.size = p.size;
  c.modifiedTime = p.modified;
  c.createdTime = p.created;
  c.accessedTime = p.accessed;
  if (o_.sameCreated) c.created = DateText(p.created);
  bySize_[p.size].push_back(static_cast<int>(scratch_.size()));
  byPath_.emplace(c.path, static_cast<int>(scratch_.size()));
  scratch_.push_back(std::move(c));
}

void DuplicateRun::AddDirectoryRows(bool all) {
  if (!directoryMode_) return;
  // A file that cannot have a duplicate would only be added to be deleted
  // again (it is nobody's duplicate either: every criterion is symmetric),
  // so only the others become rows.
  std::vector<char> keep(scratch_.size(), all ? 1 : 0);
  // The class test below is used only when the sum alone decides, because only then has
  // DigestSharedFiles sorted the files into classes.
  const bool sumAlone = o_.sameMd5 && !o_.sameName && !o_.sameCreated;
  if (!all) {
    std::unordered_map<long long, std::vector<std::pair<unsigned long long, unsigned long long>>>
        classFiles;
    for (const auto& [size, indexes] : bySize_) {
      // Empty files, and files whose size no other file shares, never become rows when `all` is
      // false.
      if (size == 0 || indexes.size() < 2) continue;
      if (!sumAlone) {
        for (const int i : indexes) keep[static_cast<std::size_t>(i)] = 1;
        continue;
      }
      // The distinct files (device, inode) of each class.
      classFiles.clear();
      for (const int i : indexes) {
        const Candidate& c = scratch_[static_cast<std::size_t>(i)];
        if (c.klass < 0) continue;
        auto& ids = classFiles[c.klass];
        // Two paths of one (device, inode) are one file, so a class needs two distinct files for
        // its members to be kept.
        const std::pair<unsigned long long, unsigned long long> id{c.device, c.inode};
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
      }
      for (const int i : indexes) {
        const Candidate& c = scratch_[static_cast<std::size_t>(i)];
        if (c.klass >= 0) {
          keep[static_cast<std::size_t>(i)] = classFiles[c.klass].size() > 1 ? 1 : 0;
        } else if (c.failed || c.head != Head::kKnown) {
          keep[static_cast<std::size_t>(i)] = 1;  // marked as unreadable by the row loop
        }
      }
    }
  }
  // The extra cells of the next AddListItem are taken from pendingColumnText. It is cleared before
  // each row and again at the end, so later rows do not inherit them.
  auto& pending = list_.pendingColumnText;
  for (std::size_t i = 0; i < scratch_.size(); ++i) {
    if (!keep[i]) continue;
    const Candidate& c = scratch_[i];
    // File, Modified, Created, Accessed, Size.
    pending.fill({});
    pending[0] = DateText(c.createdTime);
    pending[1] = DateText(c.accessedTime);
    pending[2] = FormatThousands(c.size);
    list_.AddListItem(c.path, DateText(c.modifiedTime), 0);
  }
  pending.fill({});
}

// The walk goes down at most kMaxDuplicateDepth levels. With `stayOnDevice`, which is used when
// walking all local file systems, it does not enter folders on other devices, so each mount point
// is walked only from its own root.
void DuplicateRun::Walk(const std::string& dir, int depth, unsigned long long device,
                        bool stayOnDevice) {
  std::vector<DirEntry> entries;
  if (!Running() || !ListDirectory(dir, entries)) return;
  // Entries are looked at through the folder, not through their whole path.
  const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dirFd < 0) return;
  for (const DirEntry& e : entries) {
    if (!Running()) break;
    // Symbolic links are never followed, to files or to folders.
    if (e.type == FileType::kSymlink) continue;
    const std::string full = JoinPath(dir, e.name);
    if (full.size() > kMaxWalkPathBytes) continue;
    Probe p;
    if (!ProbeAt(dirFd, e.name.c_str(), p)) continue;
    if (p.directory) {
      if (depth >= kMaxDuplicateDepth) continue;
      if (stayOnDevice && p.device != device) continue;
      Walk(full, depth + 1, device, stayOnDevice);
    } else if (p.regular) {
      TakeFile(full, p);
    }
  }
  ::close(dirFd);
}

// Rows that already carry a Duplicate cell are left alone. After deleting row k the search resumes
// from k-1, because the rows below moved up. For example, with keep 5 and matches at rows 2 and 7,
// deleting row 2 makes keep 4 and the old row 7 becomes row 6; the result is 1.
int DuplicateRun::DeleteRowsOf(const std::string& path, int keep, int duplicateColumn) {
  int before = 0;
  for (int k = view_.FindExact(path, -1); k >= 0;) {
    const bool same = k != keep && view_.CellText(k, 0) == path &&
                      view_.CellText(k, duplicateColumn).empty();
    if (!same) {
      k = view_.FindExact(path, k);
      continue;
    }
    view_.DeleteRow(k);
    if (k < keep) {
      ++before;
      --keep;
    }
    k = view_.FindExact(path, k - 1);
  }
  return before;
}

void DuplicateRun::CompareRows() {
  // In directory mode the rows were added in the file-list layout, so the duplicate layout is
  // applied only now.
  if (directoryMode_) {
    SwitchListLayout(list_, kind::kDuplicateFiles);
    list_.itemCounter = -1;
    list_.paramCounter = 0xFFFFFFFFu;
  }
  const int md5Col = FindColumn(view_, "MD5 sum");
  const int sizeCol = FindColumn(view_, "Size");
  const int dupCol = FindColumn(view_, "Duplicate");
  const int modCol = FindColumn(view_, "Modified");
  const int createdCol = FindColumn(view_, "Created");
  // Without Size and Duplicate columns, or without Created when dates must match, nothing is
  // compared.
  if (sizeCol < 0 || dupCol < 0 || (o_.sameCreated && createdCol < 0)) return;

  int r = 0;
  while (r < view_.RowCount() && Running()) {
    const std::string text = view_.CellText(r, 0);
    if (text.empty()) break;
    // A row with its Duplicate already filled is an added match row, or one reported before, and
    // is passed over.
    if (!view_.CellText(r, dupCol).empty()) {
      ++r;
      continue;
    }
    const std::string path = ListedPath(list_, text);
    // The row's own entry of the table, when the walk found its file.
    const auto ownIt = byPath_.find(path);
    const int ownIndex = ownIt != byPath_.end() ? ownIt->second : -1;
    Candidate* own = ownIndex >= 0 ? &scratch_[static_cast<std::size_t>(ownIndex)] : nullptr;
    const std::string sizeText = view_.CellText(r, sizeCol);
    // The walk has read what the row's own file is; other rows look.
    Probe self;
    bool known = false;
    // A row whose file the walk recorded and whose Size cell is filled takes its identity from the
    // table; any other row is probed afresh.
    if (own != nullptr && !sizeText.empty()) {
      self.regular = true;
      self.device = own->device;
      self.inode = own->inode;
      known = true;
    } else {
      known = ProbePath(path, self) && self.regular;
    }

    unsigned long long size = 0;
    if (!sizeText.empty()) {
      size = SizeFromText(sizeText);
    } else {
      // A row with no size whose path is no longer a regular file is marked ICO_DEL and kept.
      if (!known) {
        view_.SetImage(r, ICO_DEL);
        ++r;
        continue;
      }
      size = self.size;
      if (size != 0) {
        view_.SetCellText(r, sizeCol, FormatThousands(size));
        if (modCol >= 0) view_.SetCellText(r, modCol, DateText(self.modified));
        if (createdCol >= 0) view_.SetCellText(r, createdCol, DateText(self.created));
      }
    }
    // Empty files are nobody's duplicates.
    if (size == 0) {
      view_.DeleteRow(r);
      continue;
    }

    std::string digest;
    if (o_.sameMd5 && md5Col >= 0) {
      const std::string cell = view_.CellText(r, md5Col);
      // A row already summed as unreadable is kept as it is; a cell of exactly the sum length is
      // taken as the row's digest without reading the file.
      if (cell == kSumError) {
        ++r;
        continue;
      }
      if (cell.size() == kMd5TextLength) digest = cell;
    }
    const bool hadDigest = !digest.empty();
    const std::string created = o_.sameCreated ? view_.CellText(r, createdCol) : std::string();
    const std::string name = o_.sameName ? std::string(PathBaseName(path)) : std::string();

    int found = 0;
    int last = r;
    bool rowFailed = false;
    const auto hits = bySize_.find(size);
    if (hits != bySize_.end()) {
      for (const int index : hits->second) {
        if (!Running()) break;
        Candidate& c = scratch_[static_cast<std::size_t>(index)];
        // The row's own file is skipped by its table index, or by its path when the walk did not
        // record it.
        if (index == ownIndex || (own == nullptr && c.path == path)) continue;
        // Two names of one file are no duplicates.
        if (known && c.device == self.device && c.inode == self.inode) continue;
        if (o_.sameName && !EqualsFolded(PathBaseName(c.path), name)) continue;
        // An empty Created text on either side counts as no match.
        if (o_.sameCreated && (created.empty() || c.created.empty() || c.created != created))
          continue;
        if (o_.sameMd5) {
          // First the heads, each read once: different heads, different files.
          if (own != nullptr && own->head == Head::kUnknown)
            own->head = ReadHeadHash(own->path, own->headHash) ? Head::kKnown : Head::kFailed;
          if (c.head == Head::kUnknown)
            c.head = ReadHeadHash(c.path, c.headHash) ? Head::kKnown : Head::kFailed;
          if (own != nullptr && own->head == Head::kKnown && c.head == Head::kKnown &&
              own->headHash != c.headHash) {
            continue;
          }
          // Files sorted into classes need no digest to be compared: equal
          // bytes, equal sums.
          const bool classed = own != nullptr && own->klass >= 0 && c.klass >= 0;
          if (classed && own->klass != c.klass) continue;
          bool stopped = false;
          // The row's digest is read at most once, at the first candidate that gets past the head
          // and class tests. It is then stored on the row's own candidate for later rows.
          if (digest.empty()) {
            // The row's own file may stand in the table already, digested
            // as another row's candidate.
            Candidate* cached = own;
            if (cached != nullptr && !cached->digest.empty()) {
              digest = cached->digest;
            } else {
              digest = digester_.Run(path, &list_.operationCode, &list_.ui(), &stopped);
              if (stopped) {
                digest.clear();
                break;
              }
              if (cached != nullptr) cached->digest = digest;
            }
            // An unreadable row file is marked and kept through `rowFailed` instead of being
            // deleted for having no match.
            if (digest.size() != kMd5TextLength) {
              view_.SetImage(r, ICO_DEL);
              rowFailed = true;
              break;
            }
          }
          if (!classed) {
            if (c.digest.empty()) {
              c.digest = digester_.Run(c.path, &list_.operationCode, &list_.ui(), &stopped);
              if (stopped) {
                c.digest.clear();
                break;
              }
            }
            // A candidate that could not be summed matches nothing; sums are compared case-folded.
            if (c.digest.size() != kMd5TextLength || !EqualsFolded(c.digest, digest)) continue;
          }
        }

        ++found;
        ++total_;
        // The first match fills the row's Duplicate cell. Each further match adds a row with the
        // same first cell, copying columns 2 to 4 and the size. itemCounter is set to `last`
        // before the add, and the index returned moves `r` and `last` when the new row lands at or
        // above them.
        if (found == 1) {
          view_.SetCellText(r, dupCol, c.path);
          if (md5Col >= 0 && !hadDigest && digest.size() == kMd5TextLength)
            view_.SetCellText(r, md5Col, digest);
        } else {
          auto& pending = list_.pendingColumnText;
          pending.fill({});
          for (int col = 2; col <= 4; ++col) pending[col - 2] = view_.CellText(r, col);
          if (sizeCol >= 2) pending[sizeCol - 2] = FormatThousands(size);
          list_.itemCounter = last;
          const int at = list_.AddListItem(text, c.path, 0);
          pending.fill({});
          if (at >= 0) {
            if (at <= r) ++r;
            last = at > last ? at : last + 1;
          }
        }
        list_.SetStatusText(Format("%d", total_), 1, 0);
        // Each file is reported once: its own row goes.
        const int before = DeleteRowsOf(c.path, r, dupCol);
        r -= before;
        last -= before;
      }
    }
    if (!Running()) break;
    // A row with no match goes; a matched or unreadable row stays, and the loop goes on after its
    // last added row.
    if (found == 0 && !rowFailed) {
      view_.DeleteRow(r);
    } else {
      r = std::max(r, last) + 1;
    }
    list_.ShowRowCount(view_.RowCount());
  }
}

void DuplicateRun::ForEachIndexParallel(
    std::size_t count, const std::function<void(std::size_t, FileDigester&)>& work) {
  std::atomic<std::size_t> next{0};
  // Each thread has its own FileDigester watching operationCode and takes indexes from the shared
  // counter. Different indexes must not touch the same candidate; the callers hand out disjoint
  // entries.
  auto body = [&] {
    FileDigester digester;
    digester.SetRunning(&list_.operationCode);
    for (std::size_t i = next++; i < count && Running(); i = next++) work(i, digester);
  };
  // Between one and four threads. The extra threads are started only for more than 16 items, and
  // the calling thread always works too. A hardware_concurrency of 0 leaves one thread.
  const unsigned cores = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
  std::vector<std::thread> threads;
  for (unsigned t = 1; t < cores && count > 16; ++t) threads.emplace_back(body);
  body();
  for (auto& t : threads) t.join();
}

void DuplicateRun::ForEachParallel(const std::vector<int>& indexes,
                                   const std::function<void(Candidate&, FileDigester&)>& work) {
  ForEachIndexParallel(indexes.size(), [&](std::size_t i, FileDigester& digester) {
    work(scratch_[static_cast<std::size_t>(indexes[i])], digester);
  });
}

void DuplicateRun::DigestSharedFiles() {
  // The class pre-sort runs only when the sum alone decides; with name or date criteria, pairs are
  // compared row by row instead.
  if (!o_.sameMd5 || o_.sameName || o_.sameCreated) return;
  std::vector<int> heads;
  for (const auto& [size, indexes] : bySize_)
    if (size > 0 && indexes.size() > 1) heads.insert(heads.end(), indexes.begin(), indexes.end());
  ForEachParallel(heads, [](Candidate& c, FileDigester&) {
    c.head = ReadHeadHash(c.path, c.headHash) ? Head::kKnown : Head::kFailed;
  });
  // The files of one size and head, in walk order.
  std::vector<std::vector<int>> parts;
  std::unordered_map<std::size_t, std::vector<int>> perHead;
  for (const auto& [size, indexes] : bySize_) {
    if (size == 0 || indexes.size() < 2) continue;
    perHead.clear();
    for (const int i : indexes) {
      const Candidate& c = scratch_[static_cast<std::size_t>(i)];
      if (c.head == Head::kKnown) perHead[c.headHash].push_back(i);
    }
    // Groups with one member are dropped: a file whose head no other same-sized file shares cannot
    // have a duplicate and gets no class.
    for (auto& [hash, members] : perHead)
      if (members.size() > 1) parts.push_back(std::move(members));
  }
  // Small groups are sorted by comparing bytes (exact, and cheaper than a
  // digest of each file); large ones by their digests, each computed once.
  constexpr std::size_t kCompareMembers = 16;
  ForEachIndexParallel(parts.size(), [this, &parts](std::size_t p, FileDigester& digester) {
    const std::vector<int>& members = parts[p];
    // Shifting the part number by 32 bits keeps class numbers of different parts apart: part 2
    // starts at 8,589,934,592.
    const long long base = static_cast<long long>(p) << 32;
    // In a large group each file is summed once, and files with the same sum share a class number.
    // A file that cannot be summed gets `failed`, and its error text is kept as its digest.
    if (members.size() > kCompareMembers) {
      std::unordered_map<std::string, long long> classes;
      for (const int i : members) {
        Candidate& c = scratch_[static_cast<std::size_t>(i)];
        bool stopped = false;
        std::string d = digester.Run(c.path, &list_.operationCode, nullptr, &stopped);
        // A stop leaves the rest of the group unclassified.
        if (stopped) return;
        if (d.size() != kMd5TextLength) {
          c.failed = true;
          c.digest = std::move(d);
          continue;
        }
        c.klass = classes.emplace(d, base + static_cast<long long>(classes.size())).first->second;
        c.digest = std::move(d);
      }
      return;
    }
    std::vector<int> reps;  // one file of each class found so far
    for (const int i : members) {
      Candidate& c = scratch_[static_cast<std::size_t>(i)];
      const unsigned long long size = c.size;
      // In a small group each file is compared byte by byte with one file of each class found so
      // far. It joins the first equal class, or starts a new class numbered base plus its own
      // index. A read failure of the file ends its comparisons.
      for (std::size_t k = 0; k < reps.size() && !c.failed;) {
        Candidate& r = scratch_[static_cast<std::size_t>(reps[k])];
        bool cFailed = false, rFailed = false;
        const bool same = digester.SameBytes(c.path, r.path, size, cFailed, rFailed);
        if (!Running()) return;
        if (same) {
          c.klass = r.klass;
          break;
        }
        c.failed = cFailed;
        if (rFailed) {
          // The class keeps its files; it only loses this one as the file to
          // compare with.
          r.failed = true;
          reps.erase(reps.begin() + static_cast<std::ptrdiff_t>(k));
          continue;
        }
        ++k;
      }
      // A file that failed gets no class and is not used as a file to compare with.
      if (c.klass < 0 && !c.failed) {
        c.klass = base + static_cast<long long>(i);
        reps.push_back(i);
      }
    }
  });
}

void DuplicateRun::DigestShownFiles() {
  // Each class gets one digest, read ahead in parallel, for the first row in list order whose file
  // has none yet. CompareRows then finds it on the row's own candidate instead of reading the file
  // there.
  if (!o_.sameMd5 || o_.sameName || o_.sameCreated) return;
  std::vector<int> shown;
  std::unordered_map<long long, bool> seen;
  for (int r = 0; r < view_.RowCount(); ++r) {
    const auto it = byPath_.find(ListedPath(list_, view_.CellText(r, 0)));
    if (it == byPath_.end()) continue;
    const Candidate& c = scratch_[static_cast<std::size_t>(it->second)];
    if (c.klass < 0 || !c.digest.empty() || !seen.emplace(c.klass, true).second) continue;
    shown.push_back(it->second);
  }
  ForEachParallel(shown, [this](Candidate& c, FileDigester& digester) {
    bool stopped = false;
    std::string d = digester.Run(c.path, &list_.operationCode, nullptr, &stopped);
    // A stopped read leaves the digest empty, so CompareRows reads the file itself when it needs
    // the sum.
    if (!stopped) c.digest = std::move(d);
  });
}

int DuplicateRun::Run() {
  // operationCode stays 1 through the run, and any other code that sets it to 0 stops it.
  // duplicateMode is held at 0 meanwhile and restored at the end.
  list_.operationCode.store(1);
  const int savedDuplicateMode = list_.duplicateMode;
  list_.duplicateMode = 0;
  list_.SetStatusText("Reading directory information ...", 0, 0);
  PrepareList();
  scratch_.clear();
  bySize_.clear();
  byPath_.clear();

  if (o_.directory == kAllLocalFileSystems) {
    // A supplied callback replaces LocalMountPoints. Each root is walked on its own device only,
    // while a single chosen folder may cross devices.
    const std::vector<std::string> roots = mountPoints_ ? mountPoints_() : LocalMountPoints();
    for (const std::string& root : roots) {
      if (!Running()) break;
      Probe p;
      if (!ProbePath(root, p) || !p.directory) continue;
      list_.SetStatusText(root, 0, 0);
      Walk(root, 0, p.device, true);
    }
  } else {
    Probe p;
    if (ProbePath(o_.directory, p) && p.directory) Walk(o_.directory, 0, p.device, false);
  }
  list_.ShowRowCount(static_cast<int>(scratch_.size()));

  // With no files found the list is emptied. With a stop during the walk, every file read becomes
  // a row in directory mode without any comparison.
  if (scratch_.empty()) {
    view_.DeleteAllRows();
    if (list_.ListKind != kind::kDuplicateFiles) SwitchListLayout(list_, kind::kDuplicateFiles);
  } else if (Running()) {
    DigestSharedFiles();
    // A stop during DigestSharedFiles turns every file read into a row, since the classes that
    // would filter them are incomplete.
    AddDirectoryRows(!Running());
    DigestShownFiles();
    CompareRows();
  } else {
    AddDirectoryRows(true);
  }

  list_.duplicateMode = savedDuplicateMode;
  list_.operationCode.store(0);
  list_.SetStatusText("Done.", 0, 0);
  list_.ShowRowCount(view_.RowCount());
  list_.ui().Beep();
  return total_;
}

}  // namespace

// A one-off sum with a fresh digester; the results follow FileDigester::Run.
std::string FileDigestText(const std::string& path, const std::atomic<int>* running, UiPort* ui,
                           bool* stopped) {
  FileDigester digester;
  return digester.Run(path, running, ui, stopped);
}

bool CanComputeFileSums(const MainList& list) {
  const int k = list.ListKind;
  // Sums are offered only when no operation runs, the list has rows, and its kind is a file list,
  // kind 17, an MD5 file list or a duplicate list.
  return list.operationCode.load() == 0 && list.view().RowCount() > 0 &&
         (k == kind::kFileList || k == 17 || k == kind::kMd5FileList ||
          k == kind::kDuplicateFiles);
}

bool CanComputeLineSums(const MainList& list) {
  const int k = list.ListKind;
  return list.operationCode.load() == 0 && (k == 28 || k == kind::kMd5Lines);
}

void SwitchListLayout(MainList& list, int newKind) {
  ListView& view = list.view();
  // The cells are copied before ApplyListKind, which can rebuild the columns and lose their text.
  const int oldCount = view.ColumnCount();
  std::vector<std::string> oldCaptions;
  for (int c = 0; c < oldCount; ++c) oldCaptions.push_back(view.ColumnCaption(c));
  // The cells as they stand; the new layout may drop columns.
  std::vector<std::vector<std::string>> cells;
  cells.reserve(static_cast<std::size_t>(view.RowCount()));
  view.ForEachRow([&](int, const RowRef& row) {
    std::vector<std::string> r;
    for (int c = 0; c < oldCount; ++c) r.emplace_back(row.Cell(c));
    cells.push_back(std::move(r));
  });

  list.ListKind = newKind;
  list.ApplyListKind(2, list.searchForKind);

  const int n = view.ColumnCount();
  std::vector<int> from(static_cast<std::size_t>(n), -1);
  bool same = n <= oldCount;
  // Each new column takes the first old column with the same case-folded caption, or -1. The
  // layout counts as unchanged when it has no more columns than before and every column after the
  // first kept its place; then nothing is rewritten.
  for (int c = 0; c < n; ++c) {
    const std::string caption = view.ColumnCaption(c);
    for (int o = 0; o < oldCount; ++o) {
      if (EqualsFolded(oldCaptions[static_cast<std::size_t>(o)], caption)) {
        from[static_cast<std::size_t>(c)] = o;
        break;
      }
    }
    if (c > 0 && from[static_cast<std::size_t>(c)] != c) same = false;
  }
  if (same) return;
  view.SetRedraw(false);
  const int rows = std::min(view.RowCount(), static_cast<int>(cells.size()));
  // Columns from 1 on are rewritten and column 0 is left as it is. For example, old File, Size,
  // Duplicate and new File, MD5 sum, Size gives from = 0, -1, 1: an empty MD5 cell and the old
  // size.
  for (int r = 0; r < rows; ++r) {
    const auto& old = cells[static_cast<std::size_t>(r)];
    for (int c = 1; c < n; ++c) {
      const int o = from[static_cast<std::size_t>(c)];
      view.SetCellText(r, c, o >= 0 ? std::string_view(old[static_cast<std::size_t>(o)]) : "");
    }
  }
  view.SetRedraw(true);
}

int ComputeFileSums(MainList& list) {
  const int k = list.ListKind;
  if (list.view().RowCount() == 0 || !(k == kind::kFileList || k == 17 ||
                                       k == kind::kMd5FileList || k == kind::kDuplicateFiles)) {
    return 0;
  }
  // A row that already shows a sum of full length in the second column after the switch is
  // verified. It is marked ICO_OK or ICO_DEL, and each mismatch is counted.
  SwitchListLayout(list, kind::kMd5FileList);
  ListView& view = list.view();
  const int rows = view.RowCount();
  list.operationCode.store(1);
  FileDigester digester;
  int mismatches = 0;
  bool stopped = false;
  for (int r = 0; r < rows && !stopped; ++r) {
    if (list.operationCode.load() == 0) {
      stopped = true;
      break;
    }
    list.ShowRowCount(r + 1);
    // The whole path: one cut short could name another file.
    const std::string text = view.CellText(r, 0);
    std::string previous = view.CellText(r, 1);
    const bool verify = previous.size() == kMd5TextLength;
    list.SetStatusText(text, 0, 0);
    const std::string result =
        digester.Run(ListedPath(list, text), &list.operationCode, &list.ui(), &stopped);
    // A stop mid-file leaves that row's old cell unchanged and skips "Done." and the beep.
    if (stopped) break;
    view.SetCellText(r, 1, result);
    if (verify && result.size() == kMd5TextLength) {
      const bool match = EqualsFolded(previous, result);
      if (!match) ++mismatches;
      view.SetImage(r, match ? ICO_OK : ICO_DEL);
    }
  }
  if (!stopped) {
    list.SetStatusText("Done.", 0, 0);
    if (mismatches == 0) list.ui().Beep();
  }
  list.operationCode.store(0);
  // The mismatch message appears even after a stop, once operationCode is back at 0.
  if (mismatches > 0) {
    list.ui().MessageBox(Format("%d Item(s) did not match !", mismatches), kProgramName,
                         MsgIcon::kInformation, MsgButtons::kOk);
  }
  return mismatches;
}

int ComputeLineSums(MainList& list) {
  const int k = list.ListKind;
  if (k != 28 && k != kind::kMd5Lines) return 0;
  // The layout is switched even for an empty list, before the row count is checked.
  SwitchListLayout(list, kind::kMd5Lines);
  ListView& view = list.view();
  const int rows = view.RowCount();
  if (rows == 0) return 0;
  list.operationCode.store(1);
  int done = 0;
  for (int r = 0; r < rows && list.operationCode.load() != 0; ++r) {
    list.ShowRowCount(r + 1);
    view.SetCellText(r, 1, Md5OfText(RowText(view, r)));
    ++done;
  }
  // "Done." and the beep come only when no stop cut the loop short.
  if (done == rows) {
    list.SetStatusText("Done.", 0, 0);
    list.ui().Beep();
  }
  list.operationCode.store(0);
  return done;
}

bool DuplicateListMode(const MainList& list) {
  const int k = list.ListKind;
  // True selects list mode in DuplicateRun: the existing rows are compared against the walked
  // files instead of the walk filling the list.
  return list.view().RowCount() > 0 &&
         (k == kind::kFileList || k == kind::kMd5FileList || k == kind::kDuplicateFiles);
}

std::vector<std::string> SplitDuplicateMasks(std::string_view text) {
  std::vector<std::string> masks;
  std::size_t p = 0;
  auto blank = [](char ch) { return ch == ' ' || ch == ';' || ch == ',' || ch == '\t'; };
  // Spaces, semicolons, commas and tabs all separate masks, so "*.jpg; *.png,,*.gif" gives three
  // masks. Masks longer than kMaxDuplicateMaskLength are dropped, and at most kMaxDuplicateMasks
  // are taken.
  while (p < text.size() && static_cast<int>(masks.size()) < kMaxDuplicateMasks) {
    while (p < text.size() && blank(text[p])) ++p;
    std::size_t e = p;
    while (e < text.size() && !blank(text[e])) ++e;
    if (e > p && e - p <= kMaxDuplicateMaskLength) masks.emplace_back(text.substr(p, e - p));
    p = e;
  }
  return masks;
}

std::string JoinDuplicateMasks(const std::vector<std::string>& masks) {
  std::string out;
  for (const auto& m : masks) {
    // "*.*" anywhere stands for the whole list, since it already matches every file.
    if (m == "*.*") return "*.*";
    if (!out.empty()) out += ' ';
    out += m;
  }
  return out;
}

bool DuplicateOptionsAcceptable(const DuplicateOptions& o) {
  // A search needs a folder and at least one criterion.
  return !o.directory.empty() && (o.sameMd5 || o.sameCreated || o.sameName || o.sizeOnly);
}

int FindDuplicateFiles(MainList& list, const DuplicateOptions& options,
                       const std::function<std::vector<std::string>()>& mountPoints) {
  // Options without a folder or a criterion return 0 without touching the list.
  if (!DuplicateOptionsAcceptable(options)) return 0;
  DuplicateRun run(list, options, mountPoints);
  return run.Run();
}

}  // namespace lt
