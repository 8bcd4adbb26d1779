// Runs the older browser history readers on the input: the first byte picks
// the Mork history reader (0), the Mork form history reader (1), the
// bookmark icon extractor (2) or the paged history reader (any other), the
// rest is the file. Checks that no
// reader reads outside the input (the sanitizers see to that), that every
// row has its column 0 and that no cell is longer than a list cell.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "browser/mork.h"
#include "browser/netscape_history.h"
#include "fuzz_check.h"
#include "platform/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0]) {
    case 0:
    case 1: {
      const auto which = data[0] == 0 ? lt::MorkFile::kHistory : lt::MorkFile::kFormHistory;
      const lt::MorkResult r = lt::ParseMork(file, which);
      LT_CHECK(r.validFormat || r.rows.empty());
      LT_CHECK(r.rows.size() <= lt::kMaxMorkRows);
      for (const auto& row : r.rows) {
        LT_CHECK(!row.cells[0].empty());
        for (const auto& cell : row.cells) LT_CHECK(cell.size() <= lt::kMaxCellBytes);
      }
      break;
    }
    case 2: {
      std::size_t total = 0;
      for (const auto& icon : lt::ExtractBookmarkIcons(file)) {
        LT_CHECK(icon.type == "png" || icon.type == "gif" || icon.type == "ico");
        total += icon.bytes.size();
      }
      LT_CHECK(total <= file.size());
      break;
    }
    default: {
      const lt::NetscapeHistory h = lt::ParseNetscapeHistory(file);
      LT_CHECK(h.records.size() <= lt::kMaxNetscapeRecords);
      LT_CHECK(h.records.empty() || h.layout != lt::NetscapeLayout::kNone);
      LT_CHECK(h.records.size() <= file.size() / lt::kNetscapePageBytes * 1024);
      for (const auto& rec : h.records) {
        LT_CHECK(!rec.url.empty() && rec.url.size() <= lt::kMaxCellBytes);
        LT_CHECK(rec.title.size() <= lt::kMaxCellBytes);
      }
      break;
    }
  }
  return 0;
}
