// Runs the SQLite history readers on the input as a database file: first
// detecting what it is, then asking for each of the four databases. Checks
// that a reader never fails to answer, that a failure gives no rows, that
// every row has its column 0, that no cell is longer than a list cell and
// that the private copies are gone afterwards.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "browser/sqlite_history.h"
#include "fuzz_check.h"
#include "platform/text.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

void CheckResult(const lt::SqliteHistoryResult& r) {
  if (r.status != lt::SqliteHistoryStatus::kOk) {
    LT_CHECK(r.rows.empty());
    return;
  }
  LT_CHECK(r.kind != lt::SqliteHistoryKind::kUnknown);
  LT_CHECK(r.rows.size() <= lt::kMaxSqliteHistoryRows);
  for (const lt::MorkRow& row : r.rows) {
    LT_CHECK(!row.update);
    LT_CHECK(!row.cells[0].empty());
    for (const std::string& cell : row.cells) LT_CHECK(cell.size() <= lt::kMaxCellBytes);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A folder of this run: the input file and, below it, the readers' copies.
  static const lt::testing::ScratchDir folder{"sqlite_history_fuzz"};
  LT_CHECK(folder.ok());
  const std::string input = folder.Path("input");
  const std::string temp = folder.Path("copies");
  std::error_code ec;
  fs::create_directory(temp, ec);
  {
    std::ofstream out(input, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    LT_CHECK(out.good());
  }

  const lt::SqliteHistoryKind detected = lt::DetectSqliteHistory(input, temp);
  const lt::SqliteHistoryResult any =
      lt::ReadSqliteHistoryRows(input, lt::SqliteHistoryKind::kUnknown, temp);
  CheckResult(any);
  LT_CHECK(any.status != lt::SqliteHistoryStatus::kCannotOpen);
  if (any.status == lt::SqliteHistoryStatus::kOk) LT_CHECK(any.kind == detected);
  for (lt::SqliteHistoryKind kind :
       {lt::SqliteHistoryKind::kFirefoxHistory, lt::SqliteHistoryKind::kFirefoxForms,
        lt::SqliteHistoryKind::kChromiumHistory, lt::SqliteHistoryKind::kChromiumForms}) {
    const lt::SqliteHistoryResult r = lt::ReadSqliteHistoryRows(input, kind, temp);
    CheckResult(r);
    if (r.status == lt::SqliteHistoryStatus::kOk) LT_CHECK(r.kind == kind);
  }
  LT_CHECK(fs::is_empty(temp, ec) && !ec);
  return 0;
}
