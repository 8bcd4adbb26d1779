// A forwarding HTTP proxy for the tests: runs tests/support/forward_proxy.py
// in a child process bound to 127.0.0.1 ("good", "slow" or "504" mode) and
// ends it again, as the test web server is run.
#pragma once

#include <string>

#include "support/test_servers.h"

namespace lt::testing {

class ForwardProxy : public TestServer {
 public:
  // mode "good", "slow" (every answer delayMs late) or "504".
  explicit ForwardProxy(const std::string& mode, int delayMs = 0)
      : TestServer("forward_proxy.py", {"--mode", mode, "--delay-ms", std::to_string(delayMs)}) {}

  // "127.0.0.1:<port>", as a proxy list row holds it.
  std::string HostPort() const { return "127.0.0.1:" + std::to_string(port()); }
};

}  // namespace lt::testing
