// The main list: the one table every collecting command fills, its global
// state, and the shared operations that add, find, select and clear rows and
// report in the status bar. Columns and list kinds are in list_kinds.h.
//
// Threading: one long operation owns the list at a time (operationCode is
// nonzero for its whole run); it is the single writer of the plain fields
// below. The views themselves are thread-safe, so the window thread may read,
// scroll and select while a worker adds.
#pragma once

#include <array>
#include <map>
#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/list_view.h"
#include "platform/ui.h"
#include "platform/worker.h"

namespace lt {

inline constexpr int kListKindCount = 34;
inline constexpr int kListColumns = 9;  // columns a list kind can have

// Private messages of the main window used by the list.
inline constexpr int kMsgRetryFocus = 2385;
inline constexpr int kMsgDomainSelect = 2387;

// Status bar timers.
inline constexpr int kTimerClearTransient = 980;  // 2000 ms
inline constexpr int kTimerClearPassed = 981;     // 2000 ms
inline constexpr int kTimerClearLong = 982;       // 4000 ms

// Icons of the own image list (index = image of a row).
enum RowIconIndex : int {
  ICO_FOLDCL = 0,
  ICO_LINE = 1,
  ICO_TXT = 2,
  ICO_ZIP = 3,
  ICO_EXE = 4,
  ICO_IMAGE = 5,
  ICO_JS = 6,
  ICO_AVI = 7,
  ICO_WAV = 8,
  ICO_BIN = 9,
  ICO_FONT = 10,
  ICO_DLL = 11,
  ICO_DEL = 12,
  ICO_ASP = 13,
  ICO_BAT = 14,
  ICO_JPG = 15,
  ICO_BMP = 16,
  ICO_CPP = 17,
  ICO_RAR = 18,
  ICO_OK = 19,
  ICO_PDF = 20,
  ICO_FOLDCL2 = 21,
  ICO_WORD = 22,
  ICO_PPT = 23,
  ICO_CSV = 24,
};
inline constexpr int kOwnIconCount = 25;

enum class IconMode { kOwn, kSystem };

// Widths from the settings file; 0 in `saved` means the column's default.
struct ColumnWidthSettings {
  std::array<int, kListColumns> saved{};
  int date = 125;
  int size = 80;
  int line = 50;
  int offset = 70;
  int ip = 110;
  int work_area = 1280;  // width of the screen's work area in pixels
};

// Which form a list kind with several forms takes (set by its producer).
struct KindForms {
  bool hitDetails = false;     // kind 6: with hit details
  int indexFileForm = 0;       // kind 5: 0 unknown index file, 1 history, 2 cache
  bool recentUserDir = false;  // kind 16: "User dir" column
  int parseForm = 0;           // kind 18: 0 parsed text, 1 with "File" column, 2 CSV
  bool operator==(const KindForms&) const = default;
};

struct ColumnMenuItem {
  int id = 0;  // 0 for the "(empty)" item
  std::string caption;
};
// The column menus of the main window: "&Hit rates" > "Per &Column" (ids from
// 5800, columns 1 on), "&Delete Column" (ids from 6500, all columns) and the
// third column menu (ids from 5820, all columns).
struct ColumnMenus {
  std::vector<ColumnMenuItem> perColumn;
  std::vector<ColumnMenuItem> deleteColumn;
  std::vector<ColumnMenuItem> third;
};
inline constexpr int kCmdHitRatesOverAll = 1439;
inline constexpr int kCmdHitRatesFirst = 5800;
inline constexpr int kCmdThirdColumnFirst = 5820;
inline constexpr int kCmdDeleteColumnFirst = 6500;

// A record of up to six cell texts for AddListRecord; empty = no cell.
using ListRecord = std::array<std::string_view, 6>;

// Direction flags of the sorts of one view (list/list_sort.h).
struct SortFlags {
  std::array<bool, 6> mode{};              // per sort-by mode 1..5 (menu sorts)
  std::array<bool, kMaxColumns> column{};  // per column (header clicks)
  int lastColumn = -1;                     // the column clicked last
};

// The options of the WARNDLG question (confirm or cancel only).
struct WarnDialogOptions : DialogOptions {};

class MainList {
 public:
  explicit MainList(UiPort& ui, const ColumnWidthSettings& widths = {});
  ~MainList();
  MainList(const MainList&) = delete;
  MainList& operator=(const MainList&) = delete;

  ListView& view() { return view_; }
  const ListView& view() const { return view_; }
  ListView& domainView() { return domain_; }
  const ListView& domainView() const { return domain_; }
  UiPort& ui() { return ui_; }

  // ---- global state of the main list (the program's own names)
  int ListKind = 0;
  int previousListKind = 0;
  std::array<int, kMaxColumns> ColumnType{};
  std::array<std::string, 7> pendingColumnText;  // columns 2..8 of the next row
  int itemCounter = -1;
  std::uint32_t paramCounter = 0xFFFFFFFFu;
  int lastAddedRow = -1;
  // Names `row` as the last added row again after a row was inserted since
  // (lastAddedRow names that one): a scanner adds the second address found
  // inside an address behind it, but a title that follows belongs to the first.
  void RestoreLastAddedRow(int row) {
    if (row >= 0 && lastAddedRow >= 0 && lastAddedRow <= row) ++row;
    lastAddedRow = row;
  }
  int hitRateMode = 0;    // 0 off, 1 "Hits" in column 1, 2 item and "Hits" only
  int searchForKind = 0;  // 0..7
  int duplicateMode = 2;  // 0..4; 2 = "Omit &all duplicates"
  bool caseSensitive = false;
  std::atomic<int> operationCode{0};

  // Further state the operations read.
  IconMode iconMode = IconMode::kOwn;
  bool userPrefixOption = false;     // user-defined search option "Prefix"
  bool engineDuplicateFlag = false;  // set by the scanner set-up
  bool noTitleText = true;           // no row has a column-1 text yet
  bool domainViewShown = false;
  bool textPaneWindow = false;       // this window is a text-pane window
  bool selectionSuppressed = false;  // during bulk edits
  bool sortedByColumn0 = true;       // rows are in column-0 order
  int relativePathMode = 0;
  std::string relativeBase;  // the directory relative "File" cells start from
  bool progressShown = false;  // a progress bar is in the status bar
  int rowImage = ICO_LINE;     // image of the next row while operationCode is 110
  int domainCounter = -1;
  std::string currentProxy;
  KindForms forms;
  ColumnWidthSettings widths;
  // A session load (ApplyListKind mode 1) takes these.
  int sessionColumnCount = 0;
  std::array<int, kListColumns> sessionWidths{};
  // Index of a column added temporarily for a view; -1 none.
  int pendingExtraColumn = -1;
  // Icons added to the own image list beyond the fixed 25 (files in use).
  int extraIcons = 0;
  // Sort directions of the main list (columns reset by ClearMainList) and
  // of the domain view.
  SortFlags mainSort;
  SortFlags domainSort;

  int columnCount() const { return view_.ColumnCount(); }
  std::string columnCaption(int c) const { return view_.ColumnCaption(c); }
  const ColumnMenus& columnMenus() const { return menus_; }

  // ---- rows
  int AddListItem(std::string_view text0, std::string_view text1, unsigned hits);
  int AddListRecord(const ListRecord& record, long long hits);
  int AddDomainItem(std::string_view text0, int iconMode);
  void ClearMainList(int mode);
  void SelectListRow(ListView& view, int row, bool clearOthers);
  int RowIcon(std::string_view text0) const;

  // ---- status bar
  void ShowRowCount(int count);
  void SetStatusText(std::string_view text, int part, int timerMode);
  void ShowStartEndTime(int which);
  void ShowListStatus(int code);
  std::string savedStatus(int part) const;

  // ---- columns and kinds (list_kinds.cpp)
  void ApplyListKind(int mode, int searchFor);
  void BuildColumns(int mode, int subMode);
  void DeleteListColumn(int column);
  void DeriveColumnTypes();
  // ---- hit rates (hit_rates.cpp); column 0 = over all
  void PrepareHitRates(int column);
  // Runs a long operation's body on the list's worker thread (the caller has
  // set operationCode). False when no thread could be started.
  bool StartWorker(std::function<void()> body) { return worker_.Start(std::move(body)); }
  // Waits for a running worker (tests, shutdown).
  void WaitForWorker() { worker_.Join(); }
  bool WorkerRunning() const { return worker_.Running(); }
  // Waits up to `limit` for the worker's operation; true once it has ended.
  bool WaitForWorkerFor(std::chrono::milliseconds limit) { return worker_.WaitFor(limit); }

 private:
  bool DuplicateCheckApplies() const;
  bool IsDuplicate(std::string_view text0) const;
  int InsertMainRow(std::string_view text0, std::string_view text1, const std::string_view* more,
                    int moreCount, bool unique, int savedItemCounter,
                    std::uint32_t savedParamCounter);
  void AdvanceCounters(long long hits);
  void ReportAddError(std::string_view text0);
  int DefaultWidth(int column) const;
  int CheckedWidth(int column, int width) const;
  bool InsertColumnAt(int at, std::string_view caption, int width, int type);
  bool RemoveColumnAt(int column);
  void RebuildColumnMenus();
  void HitRateWorker(bool overAll, bool switchedAutoSortOff);
  void OnTimer(int id);
  void ShowStartEndTimeLocked(int which);

  UiPort& ui_;
  ListView view_;
  ListView domain_;
  Worker worker_;
  ColumnMenus menus_;

  // What the columns were last built for (ApplyListKind step 4).
  int builtKind_ = -1;
  int builtSearchFor_ = -1;
  int builtHitRate_ = -1;
  KindForms builtForms_;
  // The widths each set of columns (by its captions) had when the list last
  // changed away from it: a URL list gets its own widths back after an
  // e-mail search instead of inheriting that kind's narrow columns.
  std::map<std::string, std::vector<int>> kindWidths_;
  std::string ColumnSetKey() const;
  bool kindDirty_ = true;

  // Status bar; timers may fire on another thread.
  mutable std::mutex statusMutex_;
  std::array<std::string, 3> savedStatus_;
  std::string part1Text_;
  std::time_t startTime_ = 0;
  std::time_t endTime_ = 0;
  bool startShown_ = false;
};

// ---- operations on any list view
int AddViewRow(ListView& view, const std::array<std::string_view, 10>& texts, int image,
               std::uint32_t param, int* itemCounter);
int AddSmallRow(ListView& view, std::string_view t0, std::string_view t1, std::string_view t2,
                std::string_view t3, bool duplicateCheck, int* itemCounter,
                std::uint32_t* paramCounter, int columns);
int FindListItem(const ListView& view, std::string_view text, int start);
std::string GetCellText(const ListView& view, int row, int column);
void SetCellText(ListView& view, int row, int column, std::string_view text);
int GetRowCount(const ListView& view);
void SetAutoSort(ListView& view, int mode);

// The row icon rule for a text (own-icon table).
int IconForText(std::string_view text0, int listKind, int searchForKind, bool userPrefix);

}  // namespace lt
