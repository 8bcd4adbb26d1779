/*
 * Fetches one typed URL into a private temporary folder on a worker thread and cleans up such
 * folders. Start stops this reader's earlier fetch, makes or reuses a folder named with the
 * process id, takes the main list's operation code and a transfer slot, then starts Fetch. Fetch
 * follows redirects (asking before going to another host), writes the body to "tmpfile0.htm" (or
 * "tmpfile1.htm"), deletes anything not fully stored, posts the outcome, and finally frees the
 * slot and the operation code. CancelTransfers and the destructor stop a fetch by changing the
 * slot state and closing its session, which ends a blocked open or read.
 */
#include "net/read_internet_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "list/main_list.h"
#include "platform/files.h"
#include "platform/text.h"

namespace lt {

namespace {

constexpr int kMaxFollowed = 20;  // redirects followed by this command

}  // namespace

InternetFileReader::InternetFileReader(UiPort& ui, MainList& list) : ui_(ui), list_(list) {}

// Only a running fetch is asked to stop; its session is closed so the worker stops waiting, then
// it is joined before the folder is removed.
InternetFileReader::~InternetFileReader() {
  if (slot_ >= 0) {
    TransferSlot& s = Slot(slot_);
    int running = kSlotRunning;
    if (s.state.compare_exchange_strong(running, kSlotStopRequested)) s.CloseSession();
  }
  Wait();
  if (!folder_.empty()) RemovePageFolder(folder_);
}

namespace {

// The files this command writes into its folder.
constexpr const char* kPageFiles[] = {"tmpfile0.htm", "tmpfile1.htm"};
constexpr char kFolderPrefix[] = "linktrawl-";

}  // namespace

void RemovePageFolder(const std::string& folder) {
  // Only the command's own files go (a link is removed, never followed);
  // a folder that holds anything else stays.
  for (const char* name : kPageFiles) ::unlink(JoinPath(folder, name).c_str());
  ::rmdir(folder.c_str());
}

// Removes only folders of this program's form whose process is gone; returns how many vanished.
int RemoveStalePageFolders(const std::string& tempRoot) {
  DIR* dir = ::opendir(tempRoot.c_str());
  if (dir == nullptr) return 0;
  int removed = 0;
  while (const dirent* e = ::readdir(dir)) {
    // "linktrawl-PID-XXXXXX" of a process that is gone.
    const std::string_view name = e->d_name;
    if (name.rfind(kFolderPrefix, 0) != 0) continue;
    const std::string_view rest = name.substr(std::strlen(kFolderPrefix));
    const std::size_t dash = rest.find('-');
    // A pid of at most 9 digits cannot overflow long; "linktrawl-1234-aB3xYz" gives rest
    // "1234-aB3xYz", dash 4, pid 1234.
    if (dash == 0 || dash == std::string_view::npos || dash > 9) continue;
    long pid = 0;
    bool digits = true;
    for (char c : rest.substr(0, dash)) {
      if (c < '0' || c > '9') digits = false;
      pid = pid * 10 + (c - '0');
    }
    if (!digits || pid <= 0) continue;
    // A process that still runs (or one not ours to ask about) keeps its folder.
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    const std::string folder = JoinPath(tempRoot, std::string(name));
    struct stat st {};
    // lstat does not follow a link, so a link or another user's entry is skipped.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
      continue;
    RemovePageFolder(folder);
    if (::lstat(folder.c_str(), &st) != 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

void InternetFileReader::Wait() {
  if (worker_.joinable()) worker_.join();
}

// Reuses the folder while it is still a directory; otherwise makes a new one with mode limited by
// mkdtemp, or returns empty on failure.
std::string InternetFileReader::PrivateFolder(const std::string& root) {
  if (!folder_.empty()) {
    FileInfo info;
    if (StatPath(folder_, info) && info.type == FileType::kDirectory) return folder_;
  }
  // The process id in the name tells a later start whose folder it is.
  std::string templ =
      JoinPath(root, Format("%s%d-XXXXXX", kFolderPrefix, static_cast<int>(::getpid())));
  if (::mkdtemp(templ.data()) == nullptr) return {};
  folder_ = templ;
  return folder_;
}

bool InternetFileReader::Start(const std::string& typed, const ReadInternetFileSettings& settings) {
  // Only this command's own earlier fetch is stopped; other windows' slots
  // are left alone.
  if (slot_ >= 0) {
    TransferSlot& old = Slot(slot_);
    int running = kSlotRunning;
    if (old.state.compare_exchange_strong(running, kSlotStopRequested)) old.CloseSession();
  }
  Wait();
  if (slot_ >= 0 && Slot(slot_).state.load() != kSlotRunning) Slot(slot_).state.store(kSlotFree);
  slot_ = -1;

  std::string text(TrimBlanks(std::string_view(typed).substr(0, 259)));
  if (text.size() < 7) return false;
  localPath_.clear();
  if (text.rfind("http", 0) != 0 && text.rfind("ftp:", 0) != 0) {
    if (text.find('/') == 0 || text.find('\\') != std::string::npos) {
      localPath_ = text;  // a local file: nothing to fetch
      return false;
    }
    text = "http://" + text;
  }
  if (settings.tempRoot.empty()) return false;
  std::string root = settings.tempRoot;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  const std::string folder = PrivateFolder(root);
  if (folder.empty()) {
    list_.SetStatusText("Can not create/open file\r\n" + root + " !", 0, 0);
    return false;
  }
  int idle = 0;
  // Only one operation may hold the code; if no slot is free the code is given back at once.
  if (!list_.operationCode.compare_exchange_strong(idle, kOpReadInternetFile)) return false;
  slot_ = ClaimSlot(0, kSlotCount - 1, kSlotRunning);
  if (slot_ < 0) {
    list_.operationCode.store(0);
    return false;
  }
  TransferSlot& s = Slot(slot_);
  s.url = text;
  s.localFile = JoinPath(folder, "tmpfile0.htm");
  url_ = text;
  file_ = s.localFile;
  // The settings are copied into the thread, so the caller's object may go away.
  worker_ = std::thread([this, settings] { Fetch(settings); });
  return true;
}

void InternetFileReader::Fetch(ReadInternetFileSettings settings) {
  TransferSlot& s = Slot(slot_);
  const auto status = [this](const std::string& text) { list_.SetStatusText(text, 0, 0); };
  status("Connect to server");
  std::string url = s.url;
  std::string message;
  bool stored = false;
  int fd = -1;
  std::string file = s.localFile;

  InetOptions o;
  o.connectTimeoutMs = 10000;
  o.dataTimeoutMs = 40000;
  if (settings.useProxy) o.proxy = settings.proxy;
  s.OpenSession(o);
  // A stop that came before the session existed closed nothing: look again
  // (a later stop closes this session).
  if (s.state.load() != kSlotRunning) url.clear();
  s.timeoutSeconds = settings.timeoutSeconds > 0 ? settings.timeoutSeconds : 20;
  s.authAttempts = 0;
  InetRequest request;
  bool readBody = false;

  // Each pass opens one address; a redirect sets url and repeats, more than kMaxFollowed passes
  // give up.
  for (int followed = 0; !url.empty() && file.size() > 0; ++followed) {
    if (followed > kMaxFollowed) {
      message = "Can not open Url !";
      break;
    }
    s.timedOut.store(false);
    // O_TRUNC empties what an earlier pass wrote, and O_NOFOLLOW refuses a link planted at that
    // name.
    fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      file = JoinPath(folder_, "tmpfile1.htm");
      fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    }
    if (fd < 0) {
      message = "Can not create/open file\r\n" + file + " !";
      break;
    }
    s.localFile = file;
    file_ = file;
    bool opened = false;
    {
      // The ticker lives only for the open, ending when the block closes.
      SlotTicker ticker(s, 30, status, settings.tick);
      std::shared_ptr<InetSession> session = s.session();
      opened = session && request.Open(*session, url, BuildRequestHeaders(s.authAttempts, {}, {}),
                                       true);
      s.watchdog.store(-100);
    }
    if (s.state.load() != kSlotRunning) {
      // A skip reports a failure; a stop or cancel ends quietly.
      if (s.state.load() == kSlotSkipRequested) message = "Can not open Url !";
      break;
    }
    if (!opened) {
      message = s.timedOut.load() ? "Can not open Url ! (Timed out)" : "Can not open Url !";
      break;
    }
    s.schemeKind = SchemeKindOf(url);
    std::string target;
    const int code = ResolveHttpStatus(AnswerOf(request), url, s, target);
    // An answer asking for credentials is stored like a normal page.
    if (code == 200 || code == 401 || code == 402 || code == 403) {
      // No credentials are kept: a page asking for them is read as it is.
      readBody = true;
      break;
    }
    if (code == kRedirectSame || code == kRedirectOther) {
      // Declining the other-host redirect leaves readBody false, so the empty file is deleted
      // without a message.
      if (code == kRedirectOther &&
          ui_.MessageBox(Format("Redirected to:\r\n%s\r\nRead redirected page ?", target.c_str()),
                         kProgramName, MsgIcon::kQuestion,
                         MsgButtons::kYesNo) != MsgAnswer::kYes)
        break;
      // A credential is never carried to another host.
      if (HostOf(target) != HostOf(url)) s.authAttempts = 0;
      // The target is cut to kMaxUrl before it becomes the next address.
      url = target.substr(0, kMaxUrl);
      s.url = url;
      url_ = url;
      request.Close();
      ::close(fd);
      fd = -1;
      continue;
    }
    // The code is printed as three digits, so 404 gives "404" before HttpStatusText works on it.
    std::string text = Format("%03d", code);
    HttpStatusText(text);
    message = Format("%s (Error %s)", "Can not open Url !", text.c_str());
    break;
  }

  if (readBody && fd >= 0) {
    s.dots.store(50);
    const auto begin = std::chrono::steady_clock::now();
    auto shown = begin;
    unsigned long long total = 0;
    std::vector<char> block(16384);
    bool failed = false;
    while (s.state.load() == kSlotRunning) {
      // At most 1024 bytes per call: negative is a failure, zero the end of the body.
      const long n = request.Read(block.data(), 1024);
      if (n < 0) {
        failed = true;
        break;
      }
      if (n == 0) break;
      // A short write counts as a failure, so a partial file is never reported as stored.
      if (::write(fd, block.data(), static_cast<std::size_t>(n)) != n) {
        failed = true;
        break;
      }
      total += static_cast<unsigned long long>(n);
      const auto now = std::chrono::steady_clock::now();
      if (now - shown >= std::chrono::seconds(1)) {
        shown = now;
        status(FormatTransferProgress(std::chrono::duration<double>(now - begin).count(), total, 0));
      }
    }
    // Failures during a stop or cancel get no message.
    if (failed && s.state.load() == kSlotRunning) message = "Error reading remote File !";
    stored = !failed && s.state.load() == kSlotRunning;
  }
  if (fd >= 0) ::close(fd);
  // A file is kept only when the whole body was read while the slot still ran.
  if (!stored) ::unlink(file.c_str());
  if (!message.empty()) status(message);
  request.Close();
  s.CloseSession();
  const int state = s.state.load();
  // A cancel tells the window the transfer ended; a stored page reports the slot whose localFile
  // holds it.
  if (state == kSlotCancelled) {
    ui_.PostPrivateMessage(kMsgTransferEnded, 0, 1);
  } else if (stored) {
    ui_.PostPrivateMessage(kMsgFetchDone, slot_, 0);
  }
  // The slot and operation code are released last, so a new Start cannot claim them while this
  // fetch still uses them.
  s.state.store(kSlotFree);
  list_.operationCode.store(0);
}

// Returns false and changes nothing when the user declines.
bool CancelTransfers(UiPort& ui, std::atomic<int>& operationCode) {
  if (ui.MessageBox("Cancel current Download(s) ?", kProgramName, MsgIcon::kQuestion,
                    MsgButtons::kYesNo) != MsgAnswer::kYes)
    return false;
  operationCode.store(0);
  for (int i = 0; i < kSlotCount; ++i) {
    TransferSlot& s = Slot(i);
    int running = kSlotRunning;
    // Only running slots become cancelled, yet every slot is resumed so a paused one can see its
    // state.
    if (s.state.compare_exchange_strong(running, kSlotCancelled)) s.CloseSession();
    s.Resume();
  }
  return true;
}

}  // namespace lt
