// Runs the index file reader in every mode and the cookie text reader on the
// input and checks that records stay on the 128-byte grid inside the file, in
// order, with texts no longer than the reader's limits. Inputs shorter than
// the first record position are taken as the records of a file with a header,
// so that small seeds reach the record parser.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "browser/index_dat.h"
#include "fuzz_check.h"

namespace {

void CheckScan(const lt::IndexScan& scan, std::size_t size) {
  std::size_t last = 0;
  for (const auto& r : scan.records) {
    LT_CHECK(r.offset >= lt::kIndexFirstRecord);
    LT_CHECK(r.offset % lt::kIndexBlock == 0);
    LT_CHECK(r.offset + lt::kIndexBlock <= size);
    LT_CHECK(last == 0 || r.offset > last);
    last = r.offset;
    LT_CHECK(r.url.size() <= lt::kIndexMaxText);
    LT_CHECK(r.user.size() <= lt::kIndexMaxText);
    LT_CHECK(r.header.size() <= lt::kIndexMaxText);
    LT_CHECK(r.title.size() <= lt::kIndexMaxText);
    LT_CHECK(r.cacheFile.size() <= 260);
    LT_CHECK(r.cookieFile.size() <= 260);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  std::string file;
  if (size < lt::kIndexFirstRecord) {
    file.assign(lt::kIndexFirstRecord, '\0');
    file.replace(0, 27, "Client UrlCache MMF Ver 5.2");
    if (size > 0 && (data[0] & 1)) file[24] = '4';
  }
  file.append(in);

  for (int type = 0; type <= 4; ++type) {
    for (int mode = 0; mode < 3; ++mode) {
      lt::IndexOptions o;
      o.type = static_cast<lt::IndexFileType>(type);
      o.cookieIndex = mode == 1;
      o.historyCommand = mode == 2;
      o.localTimes = type == 2;
      const lt::IndexScan scan = lt::ParseIndexDat(file, o);
      CheckScan(scan, file.size());
    }
  }

  const auto cookies = lt::ParseCookieText(in, false);
  LT_CHECK(cookies.size() <= static_cast<std::size_t>(lt::kCookieTextMaxRecords));
  for (const auto& c : cookies) {
    LT_CHECK(c.name.size() <= 1020);
    LT_CHECK(c.value.size() <= 1020);
    LT_CHECK(c.domain.size() <= lt::kCookieTextMaxBytes);
  }
  return 0;
}
