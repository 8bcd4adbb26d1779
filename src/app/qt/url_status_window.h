// The "Test Url Status" window: a list of URLs tested against the network by
// a UrlStatusTester on its own worker, with the answers written into the
// list. A top-level window of its own, so the main window stays usable while
// it runs. The worker talks to it through hooks that never wait for the
// window thread: texts and selections are queued to it, and the values of
// the controls the worker reads are kept in atomics.
#pragma once

#include <QDialog>
#include <atomic>
#include <functional>
#include <memory>
#include <string_view>

#include "list/main_list.h"
#include "net/url_status.h"
#include "persist/settings.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableView;

namespace lt::qt {

class ListModel;
class PassClock;

class UrlStatusWindow : public QDialog {
  Q_OBJECT
 public:
  static constexpr const char* kCaption = "Test Url Status";
  // slotIndex is the transfer slot the caller claimed (kSlotReserved); the
  // window holds it while it lives and frees it when destroyed.
  UrlStatusWindow(Settings& settings, int slotIndex, QWidget* parent = nullptr);
  ~UrlStatusWindow() override;

  // Adds the URLs found in a text (the clipboard); the rows added.
  int FillFromText(std::string_view text);
  // Adds the selected rows of a source list; the rows added.
  int FillFromList(const ListView& source);
  // Empties the list and fills it again from a source list (not while a
  // run is going); the rows added.
  int RefillFromList(const ListView& source);

  // A click on a column header: sorts the list by that column, the same
  // column again the other way round. Refused (false) while a run is going.
  bool SortByColumn(int column);

  // "&Ok", "&Skip", "&Cancel" and "Delete Ok&Items".
  void OkClicked();
  void SkipClicked();
  void CancelClicked();
  void DeleteOkClicked();

  bool running() const { return tester_->running(); }
  ListView& list() { return list_; }
  ListModel* model() { return model_; }
  UrlStatusTester& tester() { return *tester_; }
  int slotIndex() const { return slotIndex_; }

  // The list's context menu: "S&ave List as" and "&Copy List to Clipboard"
  // (set by the main window, which owns the export settings and sessions).
  std::function<void(const ListView&)> saveList;
  std::function<void(const ListView&)> copyList;

  // Whether "&Cancel" asks before closing a window with this many rows.
  static bool AsksBeforeClosing(int rows) { return rows > 8; }
  // Answers the close question instead of a message box (tests): true for
  // Yes.
  using AskHook = std::function<bool(const QString& text)>;
  void SetAskHook(AskHook hook) { askHook_ = std::move(hook); }

 protected:
  void closeEvent(QCloseEvent* event) override;
  // Escape works as "&Cancel".
  void reject() override;

 private:
  void BuildControls();
  void InstallHooks();
  void SyncSelectionToStore();
  void SelectRow(int row);
  void ShowRunning(bool running);
  void RunEnded(bool ok);
  void ShowCount();
  bool Ask(const QString& text);
  // Runs fn on the window thread later; dropped when the window is gone.
  void Later(std::function<void()> fn);

  Settings& settings_;
  const int slotIndex_;
  ListView list_;
  std::unique_ptr<UrlStatusTester> tester_;
  ListModel* model_ = nullptr;
  AskHook askHook_;
  bool runShown_ = false;  // "&Skip" stands in for "&Ok" until the run's end is shown
  SortFlags sortFlags_;
  bool showingStoreSelection_ = false;  // the table follows the store: no copy back

  QGroupBox* frame_ = nullptr;
  QTableView* table_ = nullptr;
  QLabel* emptyHint_ = nullptr;  // how to fill the list, while it is empty
  QPushButton* ok_ = nullptr;
  QPushButton* skip_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* deleteOk_ = nullptr;
  QSpinBox* retries_ = nullptr;
  QSpinBox* delay_ = nullptr;
  QSpinBox* parallel_ = nullptr;
  QCheckBox* selectedNext_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* count_ = nullptr;

  // What the worker reads of the controls.
  std::atomic<int> retriesValue_{0};
  std::atomic<int> delayValue_{0};
  std::atomic<bool> selectedNextValue_{false};

  // Watches for the pause between passes while a run is going; the delay
  // clock ticks once a second while the worker waits.
  PassClock* passClock_ = nullptr;
};

}  // namespace lt::qt
