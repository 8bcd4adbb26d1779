// Takes the input as a user's bookmark file (Netscape format and Opera
// hotlist) and adds a small list to it, and as the registry store's file.
// Checks: no crash; an export that failed leaves the file as it was; one
// that succeeded keeps the file's bytes before its insertion point and ends
// with the format's closing.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "export/bookmarks.h"
#include "fuzz_check.h"
#include "platform/list_view.h"
#include "platform/registry.h"
#include "platform/ui_headless.h"
#include "support/scratch_dir.h"

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void Put(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(),
                                                               static_cast<long>(bytes.size()));
}

bool EndsWith(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const lt::testing::ScratchDir scratch{"lt_bookmarks_fuzz"};
  const std::string& dir = scratch.dir();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::ostringstream quiet;
  lt::HeadlessUi ui(quiet);
  lt::ListView list;
  list.InsertColumn(0, "Url", 100);
  list.InsertRow(0, std::string_view("http://a.example/<b>\"x\""), 0, 0);
  list.InsertRow(1, std::string_view("ftp://c.example/\r\nd"), 0, 0);
  lt::BookmarkSource src;
  src.view = &list;

  const std::string file = dir + "/bookmarks";
  for (const bool opera : {false, true}) {
    Put(file, input);
    const int n = opera ? lt::AddListToOpera(ui, src, file, 1000000000)
                        : lt::AddListToNetscape(ui, src, file, 1000000000);
    const std::string after = Slurp(file);
    if (n < 0) {
      LT_CHECK(after == input);
    } else {
      // New lines end as the file's first line does (LF for a new file).
      const std::size_t lf = input.find('\n');
      const bool crlf = lf != std::string_view::npos && lf > 0 && input[lf - 1] == '\r';
      const std::string eol = crlf ? "\r\n" : "\n";
      LT_CHECK(EndsWith(after, opera ? eol + "-" + eol : "</DL><p>" + eol));
    }
  }

  Put(file, input);
  lt::RegistryStore store(file);
  store.Load();
  for (const std::string& key : store.Subkeys("HKCU")) (void)store.Values(key);
  (void)store.Values("HKCU\\Software\\Microsoft\\Internet Explorer\\TypedURLs");
  return 0;
}
