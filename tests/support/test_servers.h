// Local servers for the network tests: runs tests/support/http_test_server.py
// (the scripted HTTP routes, or with "--ftp DIR" an anonymous read-only FTP
// server) in a child process bound to 127.0.0.1, and ends it again.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace lt::testing {

class TestServer {
 public:
  // Starts the server with extra arguments (none: the HTTP routes; {"--ftp",
  // dir}: FTP) and waits (10 s at most) for it to tell its port.
  explicit TestServer(std::vector<std::string> extraArgs = {});
  // The same for another script of this folder (its name and arguments).
  TestServer(const std::string& scriptName, std::vector<std::string> args);
  // Kills the server's process group and reaps it.
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  // False when the server did not start (then port() is 0).
  bool ok() const { return port_ > 0; }
  int port() const { return port_; }
  // "http://127.0.0.1:<port>" + path ("ftp://..." for an FTP server).
  std::string Url(std::string_view path) const;

 private:
  void Stop();

  std::string scheme_ = "http";
  pid_t pid_ = -1;
  int stdinFd_ = -1;
  int stdoutFd_ = -1;
  int port_ = 0;
};

// One HTTP server for the whole test binary, started on first use.
TestServer& SharedHttpServer();

}  // namespace lt::testing
