// Feeds the input to the readers of outside files the file lists use: the
// prefetch file reader, the recently-used list and the mount table. Checks
// that none reads outside its bytes (the sanitizers see to that) and that
// what they return stays within what the input can give.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "fuzz_check.h"
#include "platform/files.h"
#include "search/file_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const std::string name = lt::PrefetchProgramNameFrom(bytes, "x.pf");
  LT_CHECK(name.size() <= 1023);
  LT_CHECK(name.size() <= size / 2);

  for (const auto& b : lt::ParseRecentlyUsed(bytes)) {
    LT_CHECK(!b.target.empty());
    LT_CHECK(b.target.size() <= size);
    LT_CHECK(b.name.size() <= b.target.size());
  }

  const auto mounts = lt::LocalMountPointsFrom(bytes);
  LT_CHECK(mounts.size() <= static_cast<std::size_t>(lt::kMaxDrives));
  for (const auto& m : mounts) LT_CHECK(!m.empty() && m[0] == '/' && m.size() <= size);
  return 0;
}
