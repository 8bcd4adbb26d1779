// Parses arbitrary bytes as a robots.txt and asks it about a few paths,
// including one made of the input's first bytes. Checks: no crash, and a
// file without a rule for every agent allows everything.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "net/crawler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const lt::RobotsRules rules = lt::ParseRobotsTxt(text);
  LT_CHECK(rules.rules.size() <= 2000);
  std::string probe = "/" + std::string(text.substr(0, 300));
  for (const char* path : {"/", "/a/b", "/private/x.pdf"}) (void)rules.Allows(path);
  (void)rules.Allows(probe);
  if (rules.rules.empty()) LT_CHECK(rules.Allows(probe));
  return 0;
}
