/*
 * Starts a Python server script as a child process in its own process group, joined by two pipes,
 * and reads its first output line "PORT <n>" to learn the port. When that line does not come
 * within the timeout, the constructor leaves the port at 0 and stops the child. Stop closes the
 * child's stdin, kills its group and reaps it; the destructor calls it, and SharedHttpServer keeps
 * one instance for the life of the process.
 */
#include "support/test_servers.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace lt::testing {
namespace {

constexpr int kStartTimeoutMs = 10000;

// Debian's interpreter is the one scripts/deps.sh installs pyftpdlib for;
// another python3 earlier on PATH would not have it.
std::string PythonPath() {
  if (access("/usr/bin/python3", X_OK) == 0) return "/usr/bin/python3";
  return "python3";
}

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

TestServer::TestServer(std::vector<std::string> extraArgs) : TestServer({}, std::move(extraArgs)) {}

TestServer::TestServer(const std::string& scriptName, std::vector<std::string> extraArgs) {
  // Only a "--ftp" followed by another argument switches the scheme to ftp; a trailing "--ftp"
  // does not.
  for (std::size_t i = 0; i + 1 < extraArgs.size(); ++i)
    if (extraArgs[i] == "--ftp") scheme_ = "ftp";

  // Other scripts live beside the web server's.
  std::string script = LT_TEST_SERVER_SCRIPT;
  // Swaps the file name after the last slash, e.g. "/a/http_test_server.py" with "x.py" gives
  // "/a/x.py".
  if (!scriptName.empty()) script = script.substr(0, script.rfind('/') + 1) + scriptName;
  std::vector<std::string> args = {PythonPath(), script};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int in[2], out[2];
  // O_CLOEXEC keeps the pipe ends from leaking into the child; the dup2 copies on 0 and 1 lose the
  // flag and survive exec.
  if (pipe2(in, O_CLOEXEC) != 0) return;
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return;
  }
  pid_ = fork();
  if (pid_ == 0) {
    // The child: only async-signal-safe calls until exec.
    setpgid(0, 0);
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    // An absolute path is run as is; "python3" is looked up on PATH.
    if (argv[0][0] == '/')
      execv(argv[0], argv.data());
    else
      execvp(argv[0], argv.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  stdinFd_ = in[1];
  stdoutFd_ = out[0];
  // After a failed fork the pipe ends are already stored, so Stop closes them, and the negative
  // pid_ means nothing is killed.
  if (pid_ < 0) {
    Stop();
    return;
  }
  setpgid(pid_, pid_);  // also here, so that Stop never races the child's own call

  // Wait for "PORT <n>\n".
  std::string line;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
  // Stops at a newline, the deadline, a poll or read failure, or end of output; EINTR retries.
  while (line.find('\n') == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0) break;
    pollfd p{stdoutFd_, POLLIN, 0};
    int r = poll(&p, 1, static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    char buf[256];
    ssize_t n = read(stdoutFd_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    line.append(buf, static_cast<std::size_t>(n));
  }
  // e.g. "PORT 8123\n" gives 8123; any other text, or a port of 0 or less, counts as failure.
  if (line.rfind("PORT ", 0) == 0 && line.find('\n') != std::string::npos)
    port_ = std::atoi(line.c_str() + 5);
  if (port_ <= 0) {
    port_ = 0;
    Stop();
  }
}

TestServer::~TestServer() {
  Stop();
}

void TestServer::Stop() {
  CloseFd(stdinFd_);  // the server also ends by itself when its stdin closes
  if (pid_ > 0) {
    // The negative pid kills the whole group, including processes the script started, and the next
    // call kills the child by its own pid.
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    // Retries on EINTR so the child is always reaped.
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  pid_ = -1;
  CloseFd(stdoutFd_);
}

std::string TestServer::Url(std::string_view path) const {
  return scheme_ + "://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

TestServer& SharedHttpServer() {
  // A function-local static is started on the first call and stopped by its destructor at program
  // exit.
  static TestServer server;
  return server;
}

}  // namespace lt::testing
