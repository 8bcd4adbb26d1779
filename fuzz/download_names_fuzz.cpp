// Builds local file names from hostile addresses and reads proxy files:
// whatever the address, the name stays inside the download folder (no "."
// or ".." component, no control byte, components of at most 255 bytes), in
// both the plain and the reflected-path form; a proxy file yields only
// valid host:port entries.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "net/download.h"
#include "net/proxy_list.h"

namespace {

constexpr std::string_view kFolder = "/dl/folder";

void CheckInside(const std::string& path) {
  LT_CHECK(path.compare(0, kFolder.size(), kFolder) == 0);
  LT_CHECK(path.size() > kFolder.size() && path[kFolder.size()] == '/');
  std::string_view rest = std::string_view(path).substr(kFolder.size() + 1);
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    LT_CHECK(!part.empty());
    LT_CHECK(part != "." && part != "..");
    LT_CHECK(part.size() <= 255);
    for (char c : part) LT_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const std::string url(in.substr(0, 4096));
  for (bool reflect : {false, true}) {
    for (int maxBase : {0, 48}) {
      std::string out, parent;
      lt::BuildLocalFileName(kFolder, out, &parent, url, maxBase, reflect);
      CheckInside(out);
    }
  }
  for (const std::string& proxy : lt::ProxyFileLines(in)) LT_CHECK(lt::IsValidProxy(proxy));
  return 0;
}
