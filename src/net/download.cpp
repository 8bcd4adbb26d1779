/*
 * Builds local file names from URLs, frees taken names and creates folders, then downloads URLs
 * into those files, either one at a time or down a list view. DownloadUrl is the core: it opens
 * the URL on a TransferSlot, follows redirects, streams the body into a temporary file beside the
 * target and gives that file its final name only once the body is complete. SingleDownloader and
 * BatchDownloader run DownloadUrl on a worker thread. The slot's state atomic is the only signal
 * between the window thread (Start, Skip, Stop) and the worker: Running, SkipRequested and
 * StopRequested decide how each step ends. Stop and Skip close the slot's session so that a
 * blocked open or read returns. BatchDownloader::Run repeats RunPass while retries remain; each
 * pass names and downloads row after row, removes finished rows and rotates proxies.
 */
#include "net/download.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/text.h"

namespace lt {

namespace {

// The loop opens the URL at most 21 times: the first open plus 20 followed redirects. The next one
// ends the item with kMsgCannotOpenUrl.
constexpr int kMaxFollowed = 20;  // redirects followed for one item
// Used only for extensions longer than six bytes: the name then gets 252 bytes minus the directory
// and its slash.
constexpr std::size_t kMaxOutput = 252;

// Bytes below a blank, and DEL, which SanitizeFileName replaces.
bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// The search goes on behind the inserted text, so a replacement that contains `from` is never
// replaced again and the loop ends.
void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
  for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
    s.replace(p, from.size(), to);
}

// A text of blanks only gives an empty string.
std::string TrimLeadingBlanks(std::string s) {
  const std::size_t p = s.find_first_not_of(' ');
  return p == std::string::npos ? std::string() : s.substr(p);
}

std::string Trimmed(const std::string& text) { return std::string(TrimBlanks(text)); }

// Cuts s to at most n bytes without splitting a UTF-8 sequence.
std::string CutBytes(std::string_view s, std::size_t n) {
  if (s.size() <= n) return std::string(s);
  // Back to the start of a UTF-8 character, which is at most three bytes
  // away; bytes that are no UTF-8 at all are cut where they stand.
  std::size_t cut = n;
  // Steps back over UTF-8 continuation bytes (10xxxxxx). Example: "aé" is 61 C3 A9; with n = 2,
  // s[2] is A9, so cut moves to 1 and the result is "a".
  for (int back = 0; back < 3 && cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80; ++back)
    --cut;
  // Still inside a continuation run after three steps means the bytes are no valid sequence, so
  // the cut goes back to n.
  if ((static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) cut = n;
  return std::string(s.substr(0, cut));
}

// One name component that stays where it is put: a name of dots only would
// climb out of the folder, a longer one than the file system takes would
// fail the whole download.
std::string SafeComponent(std::string name) {
  // "." or ".." becomes "_" or "__", one underscore per dot.
  if (!name.empty() && name.find_first_not_of('.') == std::string::npos)
    name.assign(name.size(), '_');
  if (name.size() > kMaxNameComponent) {
    std::string ext;
    const std::size_t dot = name.rfind('.');
    // An extension of at most 16 bytes, dot included and not at the start, is kept whole. Only the
    // part before it is shortened, so base plus extension fits kMaxNameComponent.
    if (dot != std::string::npos && dot > 0 && name.size() - dot <= 16) ext = name.substr(dot);
    name = CutBytes(name, kMaxNameComponent - ext.size()) + ext;
  }
  return name;
}

bool Exists(const std::string& path) {
  struct stat st;
  // lstat: a symbolic link counts as existing even when it points nowhere, so such a name is never
  // taken.
  return ::lstat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path, bool follow) {
  struct stat st;
  // With follow false a link to a directory is not a directory.
  const int rc = follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  return rc == 0 && S_ISDIR(st.st_mode);
}

// "a/b/c" gives "a/b", "/c" gives "/", and a bare "c" gives ".".
std::string DirOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Digits only and not all zeros: "3" and "12" pass; "0", "00", "" and "1a" fail. Used to spot
// numeric extensions such as ".1".
bool IsPositiveNumber(std::string_view s) {
  if (s.empty()) return false;
  bool nonZero = false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    if (c != '0') nonZero = true;
  }
  return nonZero;
}

// A temporary file of its own in dir, created exclusively.
int CreateTempIn(const std::string& dir, std::string& temp) {
  // The counter is shared by all threads and the pid separates processes, so two downloads never
  // try the same name at once.
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = JoinPath(dir, Format(".linktrawl-%d-%u.part", static_cast<int>(::getpid()),
                                counter.fetch_add(1)));
    // O_EXCL together with O_NOFOLLOW never opens an existing file or link under the name.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    // Only a taken name is retried. Any other error returns -1 with errno set, and the caller
    // shows "Can not create/open file".
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Gives the finished temporary file its final name. With unique an existing
// file is never replaced: when another download took the name meanwhile,
// the next free one is used.
bool PlaceFile(const std::string& temp, std::string& final, std::string_view parent, bool unique) {
  if (!unique) {
    // Only a file is replaced, also when something else took the name while
    // the body came in.
    const WriteTarget there = ClassifyWriteTarget(final);
    // Besides no entry at all, only a regular file may be replaced. Any other kind of entry fails
    // the placing and leaves the temporary file to the caller.
    if (there != WriteTarget::kNone && there != WriteTarget::kRegular) return false;
    // rename replaces the existing file in one step.
    return ::rename(temp.c_str(), final.c_str()) == 0;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    // RENAME_NOREPLACE fails with EEXIST instead of replacing a file that took the name.
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, final.c_str(), RENAME_NOREPLACE) == 0)
      return true;
    if (errno == EINVAL || errno == ENOSYS) {
      // No such rename on this file system: a hard link refuses an existing
      // name just as well.
      if (::link(temp.c_str(), final.c_str()) == 0) {
        ::unlink(temp.c_str());
        return true;
      }
    }
    // errno here comes from renameat2 or from link. On EEXIST, FindFreeFileName changes final, and
    // so the caller's name, and the loop tries again.
    if (errno != EEXIST) return false;
    if (!FindFreeFileName(final, parent)) return false;
  }
  // After 100 taken names the temporary file is left for DownloadUrl, which unlinks it.
  return false;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  // Writes can be partial, so the loop goes on from where the last one stopped. EINTR is retried;
  // every other error fails.
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

void AppendLogLine(const std::string& path, const std::string& url) {
  // O_APPEND places each line at the end even when another process appends too. O_NOFOLLOW refuses
  // a link at the log path. A log that cannot be opened is passed over silently.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const std::string line = url + "\r\n";
  WriteAll(fd, line.data(), line.size());
  ::close(fd);
}

}  // namespace

// ---------------------------------------------------------------- naming

std::string SanitizeFileName(std::string_view text, bool keepSlash) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    bool bad = IsControl(c) || std::strchr("\\/:?*\"<>|", ch) != nullptr;
    if (ch == '/' && keepSlash) bad = false;
    if (!bad) {
      out += ch;
    } else if (out.empty() || out.back() != '_') {
      out += '_';
    }
  }
  return out;
}

bool BuildLocalFileName(std::string_view directory, std::string& out, std::string* parentOut,
                        std::string_view url, int maxBaseLength, bool reflectPaths) {
  if (parentOut) parentOut->clear();
  out.clear();
  const std::string dir(directory);
  if (dir.empty()) return false;
  // out gets a fallback before any check, so even a false return leaves a usable name: the
  // directory itself when it already names temp01.htm, else dir/temp01.htm.
  out = dir.find("temp01.htm") != std::string::npos ? dir : JoinPath(dir, "temp01.htm");
  // URLs under 10 bytes return false with the fallback name in out.
  if (url.size() < 10) return false;

  std::string u(url.substr(0, kMaxUrl));
  // Only these three escapes are decoded; every other %xx stays as it is.
  ReplaceAll(u, "%20", " ");
  ReplaceAll(u, "%2D", "-");
  ReplaceAll(u, "%2d", "-");

  if (reflectPaths) {
    const std::size_t scheme = u.find("//");
    // Without "//" the whole text is kept.
    std::string text = scheme == std::string::npos ? u : u.substr(scheme + 2);
    while (!text.empty() && text.back() == '/') text.pop_back();
    const std::string clean = TrimLeadingBlanks(SanitizeFileName(text, true));
    // Each folder of the path is one safe component; empty ones vanish.
    std::string path;
    for (std::size_t p = 0; p <= clean.size();) {
      std::size_t e = clean.find('/', p);
      if (e == std::string::npos) e = clean.size();
      if (e > p) {
        if (!path.empty()) path += '/';
        path += SafeComponent(clean.substr(p, e - p));
      }
      p = e + 1;
    }
    if (!path.empty()) out = JoinPath(dir, path);
    return true;
  }

  // Archives and programs: whatever follows their name is not part of it.
  const std::string lower = ToLowerCopy(u);
  for (const char* ext : {".exe", ".zip", ".rar"}) {
    const std::size_t p = lower.find(ext, 9);
    if (p != std::string::npos) {
      u.resize(p + 4);
      break;
    }
  }

  std::size_t slash = u.rfind('/');
  if (slash == std::string::npos) return false;
  if (slash + 1 == u.size()) {
    u.pop_back();
    slash = slash == 0 ? std::string::npos : u.rfind('/');
    if (slash == std::string::npos) return false;
  }
  std::string name = u.substr(slash + 1);
  bool cutWww = false;
  if (const std::size_t w = name.find("www."); w != std::string::npos) {
    name = name.substr(w + 4);
    cutWww = true;
  }

  std::string parent;
  if (parentOut && !cutWww) {
    const std::size_t prev = slash == 0 ? std::string::npos : u.rfind('/', slash - 1);
    parent = SanitizeFileName(prev == std::string::npos ? u.substr(0, slash)
                                                        : u.substr(prev + 1, slash - prev - 1),
                              false);
  }

  // A short name ("1.htm") says little alone: its folder goes in front.
  const std::size_t firstDot = std::min(name.find('.'), name.size());
  const auto letters = std::count_if(name.begin(), name.begin() + static_cast<long>(firstDot),
                                     [](char c) {
                                       const unsigned char b = static_cast<unsigned char>(c);
                                       return b >= 65 && b <= 127;
                                     });
  if (letters < 5 && name.size() < 10) {
    u[slash] = '_';
    const std::size_t scheme = u.find("//");
    if (scheme != std::string::npos && u.find('/', scheme + 2) != std::string::npos)
      name = u.substr(u.rfind('/') + 1);
    // The folder now lies in the name, so giving it as a parent as well would double it.
    parent.clear();
  }

  // Download scripts name their file in the query.
  std::size_t f = name.find("file=");
  std::size_t flen = 5;
  if (f == std::string::npos) {
    f = name.find("filename=");
    flen = 9;
  }
  // Only a value of more than 10 bytes replaces the name. It ends at the first '&' from its sixth
  // byte on: "get.php?file=annualreport.pdf&id=7" gives "annualreport.pdf".
  if (f != std::string::npos && name.size() - (f + flen) > 10) {
    name = name.substr(f + flen);
    const std::size_t amp = name.find('&', 5);
    if (amp != std::string::npos) name.resize(amp);
  }

  if (maxBaseLength > 0) {
    const std::size_t dot = name.rfind('.');
    const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
    const std::size_t limit = static_cast<std::size_t>(maxBaseLength);
    // An .mp3 name is never cut. Example with limit 8: "averylongname.html" (18 > 13 bytes)
    // becomes "averylon" and then "averylon.html". An extension of six bytes or more is dropped.
    if (ToLowerCopy(ext) != ".mp3" && name.size() > limit + ext.size()) {
      name = CutBytes(name, limit);
      while (!name.empty() && (name.back() == '.' || name.back() == ' ' || name.back() == '-'))
        name.pop_back();
      if (ext.size() < 6) name += ext;
    }
  }

  std::string clean = TrimLeadingBlanks(SanitizeFileName(name, false));
  // A name that sanitized to nothing falls back to the default.
  if (clean.empty()) clean = "temp01.htm";

  const std::size_t dot = clean.rfind('.');
  // No dot: "page" becomes "page.htm". A trailing dot gets "htm".
  if (dot == std::string::npos) {
    clean += ".htm";
  } else {
    const std::string ext = ToLowerCopy(clean.substr(dot + 1));
    const std::size_t n = ext.size();
    if (n == 0) {
      clean += "htm";
    } else if (n == 1) {
      // One byte: a digit 1-9 gets ".htm" appended ("a.1" becomes "a.1.htm"). A letter or "0" is
      // kept.
      if (IsPositiveNumber(ext)) clean += ".htm";
    } else if (n == 2) {
      // Two bytes: only js, pl, gz and ps are kept; "x.de" becomes "x.de.htm".
      if (ext != "js" && ext != "pl" && ext != "gz" && ext != "ps") clean += ".htm";
    } else if (n <= 6) {
      // Three to six bytes: numeric ones get ".htm" appended, and a domain ending is turned into
      // htm ("example.COM" becomes "example.htm").
      if (IsPositiveNumber(ext)) {
        clean += ".htm";
      } else if (ext == "com" || ext == "org") {
        clean.replace(dot + 1, 3, "htm");
      }
    } else {
      // The whole path is kept short, but never cut into the folder.
      const std::size_t used = dir.size() + 1;
      // Example: a directory of 40 bytes leaves 211 bytes for the name before ".htm". A directory
      // that uses all 252 bytes still leaves 1.
      const std::size_t room = used < kMaxOutput ? kMaxOutput - used : 1;
      clean = CutBytes(clean, std::max<std::size_t>(room, 1)) + ".htm";
    }
  }
  // SafeComponent still guards against dot-only and overlong names.
  out = JoinPath(dir, SafeComponent(clean));
  if (parentOut) *parentOut = parent;
  return true;
}

bool FindFreeFileName(std::string& path, std::string_view parentName) {
  // A free path is returned unchanged.
  if (!Exists(path)) return true;
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const auto join = [&dir](const std::string& n) { return dir.empty() ? n : dir + "/" + n; };

  // A parent under 12 bytes is tried first: "docs" and taken "a.htm" give "docs_a.htm".
  if (!parentName.empty() && parentName.size() < 12 &&
      dir.size() + parentName.size() + name.size() + 2 < 1024) {
    const std::string candidate =
        join(SafeComponent(SanitizeFileName(parentName, false) + "_" + name));
    if (!Exists(candidate)) {
      path = candidate;
      return true;
    }
  }
  const std::size_t dot = name.rfind('.');
  // An extension is kept only when it does not start the name and has at most six bytes with its
  // dot.
  const std::string ext =
      dot != std::string::npos && dot > 0 && name.size() - dot < 7 ? name.substr(dot) : "";
  const std::string base = name.substr(0, name.size() - ext.size());
  for (int n = 1; n <= 99999; ++n) {
    // Example: "a_001.htm" through "a_999.htm", then "a1000.htm" up to "a99999.htm". The base is
    // shortened so that number and extension still fit one component.
    const std::string number = n < 1000 ? Format("_%03d", n) : Format("%d", n);
    const std::string candidate =
        join(CutBytes(base, kMaxNameComponent - number.size() - ext.size()) + number + ext);
    if (!Exists(candidate)) {
      path = candidate;
      return true;
    }
  }
  // Every candidate is taken: path stays as it came.
  return false;
}

bool MakeFileNameFree(UiPort& ui, std::string& path, std::string_view parentName, bool unique) {
  // With a unique name nobody is asked: another name is chosen.
  if (unique) return FindFreeFileName(path, parentName);
  if (!Exists(path)) return true;
  // An existing writable file is replaced only when the user answers Yes. A write-protected one
  // gets an error box and false.
  if (::access(path.c_str(), W_OK) == 0) {
    return ui.MessageBox(Format("%s\r\n", path.c_str()) + "already exists !  Overwrite file ?",
                         kProgramName, MsgIcon::kQuestion, MsgButtons::kYesNo) == MsgAnswer::kYes;
  }
  ui.MessageBox(Format("%s\r\n%s", path.c_str(), "is write protected !"), "Error", MsgIcon::kError,
                MsgButtons::kOk);
  return false;
}

bool IsDownloadAddress(std::string_view text) {
  return StartsWithFolded(text, "http://") || StartsWithFolded(text, "https://") ||
         StartsWithFolded(text, "ftp://");
}

bool EnsureDirectory(UiPort* ui, const std::string& path, bool create) {
  // An existing directory, or a link to one, needs nothing.
  if (IsDirectory(path, true)) return true;
  if (create && path.size() >= 4) {
    // Paths under 4 bytes are never created. When mkdir fails, one missing parent level is made,
    // only when its slash lies beyond byte 4, and mkdir is tried again. A directory that now
    // exists, made by another process meanwhile, counts as success.
    if (::mkdir(path.c_str(), 0755) == 0) return true;
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    const std::size_t slash = trimmed.rfind('/');
    if (slash != std::string::npos && slash > 4) {
      const std::string parent = trimmed.substr(0, slash);
      if (!IsDirectory(parent, true)) ::mkdir(parent.c_str(), 0755);
      if (::mkdir(path.c_str(), 0755) == 0 || IsDirectory(path, true)) return true;
    }
  }
  // Without a UiPort a failure is silent.
  if (ui)
    ui->MessageBox(Format("%s%s !", "Can not create/open directory\r\n", path.c_str()), "Error",
                   MsgIcon::kWarning, MsgButtons::kOk);
  return false;
}

bool CreatePathDirectories(const std::string& filePath, std::string_view under) {
  const std::string dir = DirOf(filePath);
  std::string base(under);
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  std::size_t pos = 0;
  std::string done;
  // `under` must match whole path parts: "/dl" covers "/dl/x" but not "/dlx". That part is taken
  // as existing and is not created; without a match every level is created from the start.
  if (!base.empty() && dir.compare(0, base.size(), base) == 0 &&
      (dir.size() == base.size() || dir[base.size()] == '/')) {
    done = base;
    pos = base.size();
  } else {
    base.clear();
  }
  // At most 32 levels are created. Each pass extends `done` by one path part; the search starts at
  // pos + 1 to step over the slash at pos.
  for (int level = 0; level < 32 && pos < dir.size(); ++level) {
    std::size_t end = dir.find('/', pos + 1);
    if (end == std::string::npos) end = dir.size();
    done = dir.substr(0, end);
    pos = end;
    if (done.empty() || done.back() == '/') continue;
    // An existing entry is fine here. Below the base each level is then checked with lstat, and a
    // link fails the whole call. The final check follows a link only for the base itself, or when
    // there is no base.
    if (::mkdir(done.c_str(), 0755) != 0 && errno != EEXIST) return false;
    // Below the download folder nothing may lead elsewhere.
    if (!base.empty() && !IsDirectory(done, false)) return false;
  }
  // The folder itself may well be a link (a Downloads folder elsewhere).
  return IsDirectory(dir, base.empty() || dir == base);
}

// ---------------------------------------------------------------- one URL

DownloadResult DownloadUrl(TransferSlot& s, const DownloadOptions& o, const DownloadHooks& hooks) {
  DownloadResult r;
  // r.url follows redirects, so the log and the caller get the final URL.
  r.url = o.url;
  // A skip request reports "skipped"; every other state that is not Running reports "stopped".
  const auto stateOutcome = [&s] {
    return s.state.load() == kSlotSkipRequested ? DownloadOutcome::kSkipped
                                                : DownloadOutcome::kStopped;
  };
  if (o.url.empty() || o.localFile.empty()) {
    r.message = kMsgInvalidParameters;
    r.fatal = true;
    return r;
  }
  // Already stopped or skipped: nothing is opened and no file is made.
  if (s.state.load() != kSlotRunning) {
    r.outcome = stateOutcome();
    return r;
  }
  std::shared_ptr<InetSession> session = s.session();
  // The slot's session is reused unless it is closed or was opened with another proxy.
  if (!session || session->closed() || session->options().proxy != o.proxy) {
    InetOptions io;
    io.connectTimeoutMs = o.connectTimeoutMs;
    io.dataTimeoutMs = o.dataTimeoutMs;
    io.proxy = o.proxy;
    if (!s.OpenSession(io)) {
      r.message = kMsgCannotConnect;
      r.fatal = true;
      return r;
    }
    // A stop before this session existed closed nothing.
    if (s.state.load() != kSlotRunning) {
      r.outcome = stateOutcome();
      return r;
    }
  }
  s.purpose = 2;
  // Zero or a negative timeout means 20 seconds.
  s.timeoutSeconds = o.timeoutSeconds > 0 ? o.timeoutSeconds : 20;
  s.authAttempts = 0;
  s.localFile = o.localFile;

  // The folders for a reflected path are made first. When that fails, the temporary file cannot be
  // made either and the item ends fatally.
  if (o.reflectPaths) CreatePathDirectories(o.localFile, o.downloadDirectory);
  // Told to replace, a character device or FIFO under the name is written in
  // place: it is never replaced by a file. A socket or block device is not
  // written at all. A unique name never replaces anything.
  const WriteTarget there = o.uniqueName ? WriteTarget::kNone : ClassifyWriteTarget(o.localFile);
  const bool inPlace = there == WriteTarget::kStream;
  std::string temp;
  int fd = -1;
  // The temporary file lies in the target's own folder, so the final rename stays on one file
  // system. Any other kind of target leaves fd at -1.
  if (inPlace)
    fd = OpenStreamTarget(o.localFile);
  else if (there == WriteTarget::kNone || there == WriteTarget::kRegular)
    fd = CreateTempIn(DirOf(o.localFile), temp);
  if (fd < 0) {
    r.message = Format("%s%s !", "Can not create/open file\r\n", o.localFile.c_str());
    r.fatal = true;
    r.messageBox = true;
    return r;
  }

  std::string url = o.url;
  InetRequest request;
  bool readBody = false;
  HttpAnswer answer;
  for (int followed = 0;; ++followed) {
    if (followed > kMaxFollowed) {
      r.message = kMsgCannotOpenUrl;
      break;
    }
    // The flags of the previous try are reset for each URL tried.
    s.timedOut.store(false);
    s.url = url;
    s.schemeKind = SchemeKindOf(url);
    s.remoteSize = 0;
    bool opened = false;
    {
      // The ticker lives only for this block, that is only while Open connects.
      SlotTicker ticker(s, 30, hooks.connecting, o.tick);
      session = s.session();
      // The session is read again because Stop may have closed it. Without one the open counts as
      // failed.
      opened = session && request.Open(*session, url, BuildRequestHeaders(0, {}, {}), false);
      s.watchdog.store(-100);
    }
    // The state is checked before the open result, so a stop during connect ends as stopped or
    // skipped, not as an error.
    if (s.state.load() != kSlotRunning) {
      r.outcome = stateOutcome();
      break;
    }
    if (!opened) {
      r.timedOut = s.timedOut.load();
      r.error = request.error();
      r.message = r.timedOut ? kMsgCannotOpenUrlTimedOut : kMsgCannotOpenUrl;
      break;
    }
    answer = AnswerOf(request);
    std::string target;
    const int code = ResolveHttpStatus(answer, url, s, target);
    r.status = code;
    if (code == 200) {
      readBody = true;
      break;
    }
    if (code == kRedirectSame || code == kRedirectOther) {
      // A redirect of kind kRedirectOther is followed only when followRedirect agrees or is null.
      // A refusal ends the item as stopped.
      if (code == kRedirectOther && hooks.followRedirect && !hooks.followRedirect(target)) {
        r.outcome = DownloadOutcome::kStopped;
        break;
      }
      url = target.substr(0, kMaxUrl);
      r.url = url;
      request.Close();
      continue;
    }
    // Any other code ends the loop: its three-digit text, run through HttpStatusText, goes into
    // statusText and the message.
    std::string text = Format("%03d", code);
    HttpStatusText(text);
    r.statusText = text;
    r.message = Format("%s (Error %s)", kMsgCannotOpenUrl, text.c_str());
    break;
  }

  bool complete = false;
  bool tooLarge = false;
  bool readFailed = false;
  bool writeFailed = false;
  const auto begin = std::chrono::steady_clock::now();
  if (readBody) {
    s.dots.store(50);
    const long long announced =
        s.schemeKind == 2 ? static_cast<long long>(s.remoteSize) : answer.size;
    r.remoteSize = announced > 0 ? static_cast<unsigned long long>(announced) : 0;
    if (hooks.remoteSize) hooks.remoteSize(r.remoteSize, FormatRemoteSize(r.remoteSize));
    const unsigned long long maxKb = o.maxSizeKb > 0 ? static_cast<unsigned long long>(o.maxSizeKb) : 0;
    // Example: maxSizeKb 500 and an announced 600,000 bytes (585 KB) is too large before a byte is
    // read.
    if (maxKb > 0 && r.remoteSize / 1024 > maxKb) {
      tooLarge = true;
    } else {
      std::vector<char> buffer(16384);
      std::size_t fill = 0;
      auto shown = begin;
      bool ended = false;
      while (s.state.load() == kSlotRunning) {
        // Reads of at most 1 KB go into a 16 KB buffer. A negative result is a read error; zero is
        // the end of the body.
        const long n = request.Read(buffer.data() + fill, 1024);
        if (n < 0) {
          readFailed = true;
          break;
        }
        if (n == 0) {
          ended = true;
          break;
        }
        fill += static_cast<std::size_t>(n);
        r.bytes += static_cast<unsigned long long>(n);
        // A body without a size is held to the limit as it comes.
        if (maxKb > 0 && r.bytes / 1024 > maxKb) {
          tooLarge = true;
          break;
        }
        // The buffer is written out as soon as less than 1 KB of room is left, so the next read
        // always fits.
        if (buffer.size() - fill < 1024) {
          if (!WriteAll(fd, buffer.data(), fill)) {
            writeFailed = true;
            break;
          }
          fill = 0;
        }
        if (hooks.bytes) hooks.bytes(r.bytes);
        const auto now = std::chrono::steady_clock::now();
        // Progress is shown at most once a second.
        if (now - shown >= std::chrono::seconds(1)) {
          shown = now;
          if (hooks.progress)
            hooks.progress(FormatTransferProgress(
                std::chrono::duration<double>(now - begin).count(), r.bytes, 0));
        }
      }
      // Only an end of body reached while still Running writes the rest and counts as complete. A
      // skip or stop keeps the file incomplete, so its temporary file is deleted.
      if (ended && s.state.load() == kSlotRunning) {
        if (!WriteAll(fd, buffer.data(), fill)) writeFailed = true;
        complete = !writeFailed;
      }
    }
  }
  request.Close();
  // A close that fails on a complete file still turns it into a write error.
  if (::close(fd) != 0 && complete) {
    complete = false;
    writeFailed = true;
  }

  if (readBody) {
    const int state = s.state.load();
    // Passed to FormatTransferProgress: 1 while still Running, 2 after a stop, 3 after a skip.
    const int mark = state == kSlotSkipRequested ? 3 : state != kSlotRunning ? 2 : 1;
    r.finalText = FormatTransferProgress(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count(), r.bytes,
        mark);
    if (hooks.progress) hooks.progress(r.finalText);
    if (state != kSlotRunning) r.outcome = stateOutcome();
  }

  // Too large wins over a write error, and that over a read error. A read error counts only while
  // Running, since a stop's closed session also fails reads.
  if (tooLarge) {
    r.outcome = DownloadOutcome::kTooLarge;
  } else if (writeFailed) {
    r.message = kMsgWriteError;
    r.fatal = true;
  } else if (readFailed && s.state.load() == kSlotRunning) {
    r.message = kMsgReadError;
  } else if (complete) {
    std::string final = o.localFile;
    // In place there is nothing to rename. With uniqueName, PlaceFile may change `final`, and
    // r.localFile gets that name.
    if (inPlace || PlaceFile(temp, final, o.parentName, o.uniqueName)) {
      r.outcome = DownloadOutcome::kStored;
      r.localFile = final;
      if (o.logUrl) {
        // The log goes to logPath when given, else to the download directory, else to the file's
        // own folder.
        const std::string log =
            !o.logPath.empty() ? o.logPath
                               : JoinPath(o.downloadDirectory.empty() ? DirOf(final)
                                                                      : o.downloadDirectory,
                                          kDownloadLogName);
        AppendLogLine(log, r.url);
      }
    } else {
      r.message = Format("%s%s !", "Can not create/open file\r\n", final.c_str());
      r.fatal = true;
      r.messageBox = true;
    }
  }
  // In every outcome but kStored the temporary file goes; an in-place write has none.
  if (r.outcome != DownloadOutcome::kStored && !temp.empty()) ::unlink(temp.c_str());
  return r;
}

SingleDownloader::SingleDownloader(int slotIndex) : slot_(Slot(slotIndex)) {}

SingleDownloader::~SingleDownloader() {
  Stop();
  Wait();
}

bool SingleDownloader::Start(const DownloadOptions& options) {
  if (running_.load()) return false;
  // Joins a finished earlier thread first: giving a new thread to a joinable std::thread would
  // call std::terminate.
  Wait();
  running_.store(true);
  result_ = {};
  slot_.skip.store(false);
  slot_.stop.store(false);
  // Running is set before the thread starts, so DownloadUrl's first state check passes.
  slot_.state.store(kSlotRunning);
  worker_ = std::thread([this, options] {
    result_ = DownloadUrl(slot_, options, hooks);
    slot_.CloseSession();
    int running = kSlotRunning;
    // Only Running becomes Ready, so a stop or skip state set meanwhile stays visible.
    slot_.state.compare_exchange_strong(running, kSlotReady);
    // running_ is false before `ended` runs.
    running_.store(false);
    if (ended) ended(result_);
  });
  return true;
}

void SingleDownloader::Stop() {
  if (!running_.load()) return;
  slot_.stop.store(true);
  slot_.state.store(kSlotStopRequested);
  // Closing the session makes a blocked open or read return, so the worker sees the stop.
  slot_.CloseSession();
}

void SingleDownloader::Wait() {
  if (worker_.joinable()) worker_.join();
}

// ---------------------------------------------------------------- batch

void SetupBatchDownloadList(ListView& list) {
  // Every column is removed before the two new ones are added. With sorting off, the rows keep
  // their order, which RunPass walks by index.
  list.DeleteAllRows();
  while (list.ColumnCount() > 0) list.DeleteColumn(0);
  list.InsertColumn(0, "Remote File", 360);
  list.InsertColumn(1, "Size", 200);
  list.SetAutoSort(AutoSort::kOff);
}

std::string RetrievedText(int retrieved, int rowsLeft) {
  // rowsLeft is the current row count: finished rows leave the list.
  return Format("Retrieved: %d/%d", retrieved, rowsLeft);
}

std::string IdleStatusText(std::time_t now) {
  std::tm t{};
  // localtime_r fills a tm of the caller's own, so other threads' calls do not change it.
  localtime_r(&now, &t);
  const std::string clock = Format("%02d:%02d", t.tm_hour, t.tm_min);
  return Format("Status: %s (%s)", "Idle...", clock.c_str());
}

BatchDownloader::BatchDownloader(ListView& list, int slotIndex)
    : list_(list), slot_(Slot(slotIndex)) {}

BatchDownloader::~BatchDownloader() {
  Stop();
  Wait();
}

bool BatchDownloader::Start(int startRow, const BatchDownloadSettings& settings) {
  if (running_.load()) return false;
  Wait();
  if (startRow < 0 || startRow >= list_.RowCount()) return false;
  // The start row's URL must be longer than 4 bytes once blanks are trimmed, and the directory
  // must exist, else nothing starts.
  if (Trimmed(list_.CellText(startRow, kBdRemoteFile)).size() <= 4) return false;
  if (settings.directory.empty() || !IsDirectory(settings.directory, true)) return false;
  running_.store(true);
  retrieved_.store(0);
  slot_.skip.store(false);
  slot_.stop.store(false);
  slot_.state.store(kSlotRunning);
  // The settings are copied into the thread, so the caller's object may change meanwhile.
  worker_ = std::thread([this, startRow, settings] { Run(startRow, settings); });
  return true;
}

void BatchDownloader::Skip() {
  slot_.skip.store(true);
  int running = kSlotRunning;
  // Only a running transfer turns into a skip and has its session closed. A stop already requested
  // stays a stop.
  if (slot_.state.compare_exchange_strong(running, kSlotSkipRequested)) slot_.CloseSession();
  slot_.Resume();
}

void BatchDownloader::Stop() {
  if (!running_.load()) return;
  slot_.stop.store(true);
  slot_.state.store(kSlotStopRequested);
  slot_.Resume();
  // The state is set before the session closes, so the worker reads the failed transfer as
  // stopped, not as an error.
  slot_.CloseSession();
}

void BatchDownloader::Wait() {
  if (worker_.joinable()) worker_.join();
}

void BatchDownloader::DelayTick() {
  const int clock = slot_.DelayTick();
  if (clock >= 0 && hooks.status)
    hooks.status(Format("Status: %s %d:%d", "Delay", clock / 60, clock % 60));
}

bool BatchDownloader::StopRequested() const {
  return slot_.StopRequested();
}

bool BatchDownloader::UseProxyList(const BatchDownloadSettings& settings) const {
  // The window's hook wins, so "Use Proxy List" can be turned on or off while the run goes.
  return hooks.useProxyList ? hooks.useProxyList() : settings.useProxyList;
}

void BatchDownloader::Run(int startRow, BatchDownloadSettings settings) {
  BatchDownloadEnd end;
  if (hooks.title) hooks.title("Download Urls");
  listProxy_ = UseProxyList(settings);
  filesOnProxy_ = 0;
  proxyFailed_ = false;
  proxy_ = listProxy_ ? (hooks.nextProxy ? hooks.nextProxy() : std::string()) : settings.proxy;
  // A proxy list without any proxy ends the run at once with kMsgNoProxy.
  if (listProxy_ && proxy_.empty()) {
    end = {false, false, kMsgNoProxy};
  } else {
    if (!proxy_.empty() && hooks.proxyText) hooks.proxyText("Proxy:\r\n" + proxy_);
    int start = startRow;
    for (;;) {
      if (!RunPass(start, settings, end) || StopRequested()) break;
      const int retries = hooks.retries ? hooks.retries() : 0;
      // Another pass runs only while retries remain and rows are left. It starts at row 0, after
      // the delay, which a stop cuts short, and after retries is lowered by one.
      if (retries < 1 || list_.RowCount() == 0) break;
      const int delay = hooks.delaySeconds ? hooks.delaySeconds() : 0;
      if (delay > 0) {
        if (hooks.status) hooks.status(Format("Status: %s", "Delay"));
        slot_.PauseBetweenPasses(std::chrono::seconds(delay), [this] { return StopRequested(); });
      }
      if (StopRequested()) break;
      if (hooks.setRetries) hooks.setRetries(retries - 1);
      slot_.skip.store(false);
      start = 0;
    }
  }
  slot_.CloseSession();
  const int state = slot_.state.load();
  // A stop or cancel state is left as it is; every other state becomes Ready.
  if (state != kSlotStopRequested && state != kSlotCancelled) slot_.state.store(kSlotReady);
  running_.store(false);
  if (hooks.ended) hooks.ended(end);
}

bool BatchDownloader::RunPass(int start, const BatchDownloadSettings& settings,
                              BatchDownloadEnd& end) {
  const auto nextRow = [this](int candidate) {
    // "Selected next" takes the first selected row once, then the flag is cleared. With no
    // selection the next row in order is used.
    if (hooks.selectedNext && hooks.selectedNext()) {
      const int selected = hooks.firstSelectedRow ? hooks.firstSelectedRow() : -1;
      if (hooks.clearSelectedNext) hooks.clearSelectedNext();
      if (selected >= 0) return selected;
    }
    return candidate;
  };
  // The row of an item, found again by its text (rows may have moved).
  const auto findRow = [this](const std::string& cell, int hint) {
    // Deleting rows moves the others, so the hint is checked against the text before an exact
    // search.
    if (hint >= 0 && hint < list_.RowCount() && list_.CellText(hint, kBdRemoteFile) == cell)
      return hint;
    return list_.FindExact(cell, -1);
  };
  const auto takeProxy = [&]() {
    const std::string next = hooks.nextProxy ? hooks.nextProxy() : std::string();
    if (next.empty()) {
      end = {false, false, kMsgNoProxy};
      return false;
    }
    proxy_ = next;
    filesOnProxy_ = 0;
    if (hooks.proxyText) hooks.proxyText("Proxy:\r\n" + proxy_);
    return true;
  };

  int row = start;
  for (;;) {
    if (StopRequested()) return false;
    // Running past the last row ends the pass normally.
    if (row < 0 || row >= list_.RowCount()) return true;
    const std::string cell = list_.CellText(row, kBdRemoteFile);
    const std::string url = Trimmed(cell);
    // A cell of 4 bytes or less ends the whole pass, not just this row.
    if (url.size() <= 4) return true;

    // The proxy for this item.
    const bool useList = UseProxyList(settings);
    // A change of "Use Proxy List" takes effect at the next item: turning it on takes a list
    // proxy, turning it off goes back to settings.proxy.
    if (useList != listProxy_) {
      listProxy_ = useList;
      if (useList) {
        if (!takeProxy()) return false;
      } else {
        proxy_ = settings.proxy;
        if (hooks.proxyText) hooks.proxyText("Proxy:\r\n" + proxy_);
      }
    } else if (useList) {
      // Example with switchProxyEvery 3: three files go through one proxy and the fourth gets the
      // next. A failed proxy is dropped and replaced at once when deleteFailedProxy is on.
      bool take = filesOnProxy_ >= std::max(1, settings.switchProxyEvery);
      if (proxyFailed_ && settings.deleteFailedProxy) {
        if (hooks.dropProxy) hooks.dropProxy(proxy_);
        take = true;
      }
      if (take && !takeProxy()) return false;
    }
    proxyFailed_ = false;

    std::string local;
    std::string parent;
    // The result is not checked: on false, local still holds the temp01.htm fallback.
    BuildLocalFileName(settings.directory, local, &parent, url, 0, settings.reflectPaths);
    // A row without a free name is passed over and stays in the list.
    if (!FindFreeFileName(local, parent)) {
      row = nextRow(row + 1);
      continue;
    }

    int skipped = kSlotSkipRequested;
    // A skip of the previous item is cleared, so this one starts Running.
    slot_.state.compare_exchange_strong(skipped, kSlotRunning);
    slot_.skip.store(false);
    slot_.currentRow = row;
    if (!(hooks.selectedNext && hooks.selectedNext()) && hooks.selectRow) hooks.selectRow(row);
    if (hooks.frameCaption) hooks.frameCaption(url);
    if (hooks.fileText) hooks.fileText(local);
    if (hooks.status) hooks.status(Format("Status: %s", "Connecting..."));

    DownloadOptions o;
    o.url = url;
    o.localFile = local;
    o.downloadDirectory = settings.directory;
    o.parentName = parent;
    // The batch never overwrites: PlaceFile picks another free name when one appeared meanwhile.
    o.uniqueName = true;
    o.reflectPaths = settings.reflectPaths;
    o.maxSizeKb = hooks.maxSizeKb ? hooks.maxSizeKb() : settings.maxSizeKb;
    o.logUrl = settings.logUrl;
    o.logPath = settings.logPath;
    o.proxy = proxy_;
    o.timeoutSeconds = settings.timeoutSeconds;
    o.tick = settings.tick;
    DownloadHooks dh;
    dh.connecting = hooks.title;
    dh.progress = hooks.status;
    // The size text goes to the row found again by its cell text, since rows may have moved.
    dh.remoteSize = [&](unsigned long long, const std::string& text) {
      const int at = findRow(cell, row);
      if (at >= 0) list_.SetCellText(at, kBdSize, text);
    };
    const DownloadResult r = DownloadUrl(slot_, o, dh);
    ++filesOnProxy_;
    // Remembered for the next item, where it may drop the proxy and take another.
    proxyFailed_ = r.timedOut || r.status == 504 || r.error == kInetProxyFailed;
    if (StopRequested() || r.outcome == DownloadOutcome::kStopped) return false;
    if (r.fatal) {
      end = {false, r.messageBox, r.message};
      return false;
    }
    const int at = findRow(cell, row);
    // When the row is gone the next one follows the old index. A deleted row makes the row below
    // move up to `at`, so next becomes `at` again.
    int next = (at >= 0 ? at : row) + 1;
    switch (r.outcome) {
      case DownloadOutcome::kStored:
      case DownloadOutcome::kTooLarge:
        // A file over the size limit also counts as retrieved and leaves the list.
        if (at >= 0 && list_.DeleteRow(at)) next = at;
        retrieved_.fetch_add(1);
        if (hooks.count) hooks.count(RetrievedText(retrieved_.load(), list_.RowCount()));
        break;
      case DownloadOutcome::kFailed:
        // With a status code the Size column shows "Error " plus the status text, followed by the
        // list proxy in parentheses. A read error only shows in the status line, and the row stays
        // for a later pass.
        if (!r.statusText.empty() && at >= 0) {
          std::string text = Format("Error %s", r.statusText.c_str());
          if (listProxy_) text += " (" + proxy_.substr(0, 1022) + ")";
          list_.SetCellText(at, kBdSize, text);
        } else if (r.message == kMsgReadError && hooks.status) {
          hooks.status(r.message);
        }
        break;
      case DownloadOutcome::kSkipped: {
        // A skipped item stays in the list; the state goes back to Running for the next one.
        int skip = kSlotSkipRequested;
        slot_.state.compare_exchange_strong(skip, kSlotRunning);
        break;
      }
      case DownloadOutcome::kStopped:
        return false;
    }
    row = nextRow(next);
  }
}

}  // namespace lt
