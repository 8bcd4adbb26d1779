// The list-view store: the storage of the main list, the domain view and every
// dialog list. Rows of up to kMaxColumns byte-string cells plus an image
// index, a 32-bit param and state bits; columns with captions and widths;
// optional auto-sort by column 0; lookups by exact text and by param.
//
// Contract:
// - Row indices are positions 0..RowCount()-1. Missing rows and columns read
//   as empty; writes to them fail with false / -1 and change nothing.
// - InsertRow refuses (-1) once the row limit is reached.
// - Cell texts are cut at kMaxCellBytes bytes, captions at 63.
// - Column 0 comparisons are byte order through the lower-case table.
// - Insertion (sorted or at a position), row access by index, FindExact and
//   FindParam cost O(log n) amortised; rows sharing a key or param add the
//   shorter of the walks from either end of their chain to the start row or
//   insertion point. FindContaining is the one deliberate scan.
// - Thread-safe: any thread may call any member. Structural writers are
//   serialised; readers run beside each other and are only held up by the
//   short exclusive part of a write. Sort runs its comparisons without
//   holding the reader lock, so views stay readable (and selectable) while a
//   slow or interactive comparison runs.
// - ChangeCounter() increases with every change a view must show.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"

namespace lt {

// Nine cells as the lists define them, plus room for the temporary key column
// that the key sort appends after the last column of a full list.
inline constexpr int kMaxColumns = 10;
inline constexpr std::size_t kMaxCaptionBytes = 63;

enum RowStateBits : std::uint32_t {
  kRowSelected = 1u << 0,
  kRowFocused = 1u << 1,
};

enum class AutoSort { kOff = 0, kAscending = 1, kDescending = 2 };

namespace detail {
struct Row;
struct Node;
struct Leaf;
struct Inner;
class ChainIndex;
class RowArena;
}  // namespace detail

// Read-only access to one row during a sort comparison.
class RowRef {
 public:
  explicit RowRef(const detail::Row* row) : row_(row) {}
  std::string_view Cell(int column) const;
  int Image() const;
  std::uint32_t Param() const;

 private:
  const detail::Row* row_;
};

// A copy of one row's contents.
struct RowData {
  std::vector<std::string> cells;  // cells[c] for c < cells.size(); others empty
  int image = 0;
  std::uint32_t param = 0;
  std::uint32_t state = 0;
};

struct ColumnInfo {
  std::string caption;
  int width = 0;
};

class ListView {
 public:
  ListView();
  ~ListView();
  ListView(const ListView&) = delete;
  ListView& operator=(const ListView&) = delete;

  // ---- columns
  int ColumnCount() const;
  std::string ColumnCaption(int column) const;
  int ColumnWidth(int column) const;
  std::vector<ColumnInfo> Columns() const;
  // Inserts a column before `at` (clamped to the end); cells of the rows move
  // with their columns. Returns the new column's index or -1 when full.
  int InsertColumn(int at, std::string_view caption, int width);
  // Removes a column and its cells; the cells to its right move one left.
  bool DeleteColumn(int column);
  bool SetColumnCaption(int column, std::string_view caption);
  bool SetColumnWidth(int column, int width);

  // ---- rows
  int RowCount() const;
  // Inserts a row. With auto-sort on, `position` is ignored and the row goes
  // after the rows whose column 0 compares equal or lower (higher when
  // descending); otherwise at `position` clamped to 0..RowCount(). Returns the
  // row's index.
  int InsertRow(int position, std::span<const std::string_view> cells, int image,
                std::uint32_t param);
  int InsertRow(int position, std::string_view text0, int image, std::uint32_t param) {
    return InsertRow(position, std::span<const std::string_view>(&text0, 1), image, param);
  }
  // InsertRow unless a row's column 0 equals text (case-insensitive; with
  // matchCase only byte-equal rows count): then kDuplicateRow.
  static constexpr int kDuplicateRow = -2;
  int InsertRowIfNew(int position, std::span<const std::string_view> cells, int image,
                     std::uint32_t param, bool matchCase);
  bool DeleteRow(int row);
  void DeleteAllRows();

  std::string CellText(int row, int column) const;
  // Calls f with a view of the cell while the row is held; no copy.
  void WithCell(int row, int column, const std::function<void(std::string_view)>& f) const;
  RowData GetRow(int row) const;
  // Setting column 0 does not move the row, even under auto-sort.
  bool SetCellText(int row, int column, std::string_view text);
  int Image(int row) const;
  bool SetImage(int row, int image);
  std::uint32_t Param(int row) const;
  bool SetParam(int row, std::uint32_t param);

  // ---- state bits
  std::uint32_t State(int row) const;
  // Sets the bits of `mask` to those of `bits`. row -1 applies to every row.
  // Only one row is focused at a time.
  bool SetState(int row, std::uint32_t mask, std::uint32_t bits);
  // First row after `start` (-1: from the top) that has all bits of `mask`.
  int NextWithState(int start, std::uint32_t mask) const;
  int SelectedCount() const;

  // ---- lookups
  // First row after `start` whose column 0 equals text (case-insensitive).
  int FindExact(std::string_view text, int start) const;
  // First row after `start` with this param; with wrap the search continues
  // from the top up to `start`.
  int FindParam(std::uint32_t param, int start, bool wrap = false) const;
  // First row after `start` whose folded column 0 contains `folded_needle`
  // (already lower-cased); a row with an empty column 0 ends the scan.
  int FindContaining(std::string_view folded_needle, int start) const;

  // ---- order
  AutoSort GetAutoSort() const;
  // Decides where later rows go; the rows already there keep their order.
  void SetAutoSort(AutoSort mode);
  // Stable sort by a comparison (<0: a before b). The comparison must not call
  // back into this store. `stop` is polled between comparisons; once it
  // answers true the sort stops comparing and keeps the order reached. Returns
  // false when it was stopped.
  using Compare = std::function<int(const RowRef&, const RowRef&)>;
  bool Sort(const Compare& compare, const std::function<bool()>& stop = nullptr);
  // The same over the rows' positions before the sort, so that a caller can
  // compare data it computed once per row (compare(a, b) < 0: the row that
  // was at a goes before the one at b). Rows added or removed by others wait
  // until the sort is done.
  using IndexCompare = std::function<int(int, int)>;
  bool SortIndexed(const IndexCompare& compare, const std::function<bool()>& stop = nullptr);

  // Puts the rows in a new order: row i becomes the row that was at
  // order[i]. False (nothing changes) unless order holds every present
  // position once.
  bool Reorder(const std::vector<int>& order);
  // Calls f for every row in order. The row must not be kept, and f must
  // not call back into this store; rows may be added or removed by others
  // between slices of the walk.
  void ForEachRow(const std::function<void(int, const RowRef&)>& f) const;

  // ---- sorted batches
  // While a batch is open, rows that auto-sort would place one by one are
  // appended instead, and closing it puts them where auto-sort would have
  // put them (a stable sort by column 0, in one pass instead of a search
  // per row). Only an empty store with auto-sort on opens a batch; otherwise
  // Begin does nothing. Meanwhile the rows stand in the order they came:
  // indices returned, FindExact and row access agree with that order until
  // the batch closes. Anything that depends on the sorted order (sorting,
  // Reorder, SetAutoSort, deleting a row, changing column 0,
  // FindContaining) closes the batch first.
  void BeginSortedBatch();
  void EndSortedBatch();
  bool InSortedBatch() const { return batch_.load(std::memory_order_acquire); }
  // During a batch: whether FindContaining(folded_needle, -1) would find a
  // row once the batch is closed, and, with `exact`, whether one of the rows
  // it would go on to find has column 0 equal to *exact. Answers without
  // closing the batch.
  bool BatchHasRowContaining(std::string_view folded_needle,
                             const std::string_view* exact = nullptr) const;

  // ---- views
  std::uint64_t ChangeCounter() const { return changes_.load(std::memory_order_acquire); }
  void SetRedraw(bool on) { redraw_.store(on, std::memory_order_release); }
  bool Redraw() const { return redraw_.load(std::memory_order_acquire); }

  // The store refuses rows beyond this many (InsertRow returns -1).
  void SetRowLimit(int limit);

  // Bytes held by rows and indexes (for benchmarks).
  std::size_t MemoryBytes() const;

 private:
  detail::Row* RowAtLocked(int index) const;
  int IndexOfLocked(const detail::Row* row) const;
  int InsertRowWriterLocked(int position, std::span<const std::string_view> cells, int image,
                            std::uint32_t param, const std::uint64_t* hash = nullptr);
  int InsertAtLocked(int position, detail::Row* row);
  int InsertSortedLocked(detail::Row* row);
  void UnlinkLocked(detail::Row* row);
  void RelocateLocked(detail::Row* from, detail::Row* to);
  void ResyncSelectionLocked(const std::vector<detail::Row*>& rows);
  // rehash: column 0 of the rows changed since their hashes were taken.
  void RebuildLocked(std::vector<detail::Row*>& rows, bool rehash = true);
  // Puts the same rows in a new order (the caller holds write_mutex_ only).
  void ReorderWriterLocked(const std::vector<detail::Row*>& rows);
  void FreeTreeLocked();
  void CollectLocked(std::vector<detail::Row*>& out) const;
  void Touch() { changes_.fetch_add(1, std::memory_order_acq_rel); }
  // Closes an open batch (the caller holds write_mutex_ only).
  void EndBatchWriterLocked();

  mutable std::mutex write_mutex_;      // serialises structural writers
  mutable std::shared_mutex rw_mutex_;  // readers shared, writes exclusive
  std::unique_ptr<detail::RowArena> arena_;
  detail::Node* root_ = nullptr;
  int count_ = 0;
  std::unique_ptr<detail::ChainIndex> key_index_;
  std::unique_ptr<detail::ChainIndex> param_index_;
  std::vector<detail::Row*> selected_;  // unordered set of selected rows
  detail::Row* focused_ = nullptr;
  std::vector<ColumnInfo> columns_;
  std::atomic<int> column_count_{0};  // columns_.size(), readable without the lock
  AutoSort auto_sort_ = AutoSort::kOff;
  int row_limit_ = 50'000'000;
  std::atomic<std::uint64_t> changes_{0};
  std::atomic<bool> redraw_{true};
  std::atomic<bool> batch_{false};  // changed under write_mutex_ and rw_mutex_
};

}  // namespace lt
