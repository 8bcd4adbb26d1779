// A forwarding HTTP proxy for the tests: runs tests/support/forward_proxy.py
// in a child process bound to 127.0.0.1 ("good", "slow" or "504" mode) and
// ends it again. It is started the same way as the test web server.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace lt::testing {

class ForwardProxy {
 public:
  // mode "good", "slow" (every answer delayMs late) or "504".
  explicit ForwardProxy(const std::string& mode, int delayMs = 0) {
    std::vector<std::string> args = {Python(), Script(),     "--mode",
                                     mode,     "--delay-ms", std::to_string(delayMs)};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return;
    if (pipe2(out, O_CLOEXEC) != 0) {
      close(in[0]);
      close(in[1]);
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      execv(argv[0], argv.data());
      execvp(argv[0], argv.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    stdinFd_ = in[1];
    stdoutFd_ = out[0];
    if (pid_ < 0) {
      Stop();
      return;
    }
    setpgid(pid_, pid_);
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (line.find('\n') == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0) break;
      pollfd p{stdoutFd_, POLLIN, 0};
      const int r = poll(&p, 1, static_cast<int>(left));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      char buf[256];
      const ssize_t n = read(stdoutFd_, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      line.append(buf, static_cast<std::size_t>(n));
    }
    if (line.rfind("PORT ", 0) == 0 && line.find('\n') != std::string::npos)
      port_ = std::atoi(line.c_str() + 5);
    if (port_ <= 0) {
      port_ = 0;
      Stop();
    }
  }
  ~ForwardProxy() { Stop(); }
  ForwardProxy(const ForwardProxy&) = delete;
  ForwardProxy& operator=(const ForwardProxy&) = delete;

  bool ok() const { return port_ > 0; }
  // "127.0.0.1:<port>", as a proxy list row holds it.
  std::string HostPort() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  static std::string Python() {
    return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
  }
  // Beside the test web server's script.
  static std::string Script() {
    std::string path = LT_TEST_SERVER_SCRIPT;
    const std::size_t slash = path.rfind('/');
    return path.substr(0, slash + 1) + "forward_proxy.py";
  }
  void Stop() {
    if (stdinFd_ >= 0) close(stdinFd_);
    stdinFd_ = -1;
    if (pid_ > 0) {
      kill(-pid_, SIGKILL);
      kill(pid_, SIGKILL);
      while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
    pid_ = -1;
    if (stdoutFd_ >= 0) close(stdoutFd_);
    stdoutFd_ = -1;
  }

  pid_t pid_ = -1;
  int stdinFd_ = -1;
  int stdoutFd_ = -1;
  int port_ = 0;
};

}  // namespace lt::testing
