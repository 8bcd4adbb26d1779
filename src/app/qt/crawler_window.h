// The window of "&Read Internet Files" over the core of net/crawler.h: the
// page list and the job list of a link-following run (or the one URL list of
// a run over a text file's URLs), the run's numbers and its buttons. It is a
// top-level window of its own, so the main window stays usable while it
// runs. The worker reaches it only through queued calls and atomics.
#pragma once

#include <QDialog>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "net/crawler.h"
#include "platform/list_view.h"
#include "platform/ui.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QSplitter;
class QTableView;
class QToolButton;

namespace lt {
class MainList;
}

namespace lt::qt {

class ListModel;
class PassClock;

class CrawlerWindow : public QDialog {
  Q_OBJECT
 public:
  static constexpr const char* kCaption = kCrawlCaption;

  // Takes slot 0 (the caller makes sure no other crawl window is open) and
  // frees it when destroyed. linkFollowing: the page list and the job list;
  // else the one "Remote File" list (the job table stays hidden).
  CrawlerWindow(UiPort& ui, MainList& mainList, bool linkFollowing, QWidget* parent = nullptr);
  ~CrawlerWindow() override;

  // Takes the set-up and the run the next start uses; the window's "Save to
  // directory", "Delay(sec):" and "Collect &Base Urls" show the set-up's
  // values. startNow: starts at once (a fresh run).
  void Begin(const CrawlerSetup& setup, const CrawlRun& run, bool startNow);

  // "&Ok", "&Skip", "&Cancel" / "&Pause".
  void OkClicked();
  void SkipClicked();
  void CancelClicked();

  // Started from a job file or the command line: no question before closing.
  bool fromJob = false;
  void SetFromJob(bool on) { fromJob = on; }
  // The lists came from a session: the first "&Ok" goes on with the main
  // list as loaded instead of starting afresh.
  void SetContinuing() { started_ = true; }

  // "&Proxies": the caller opens the proxy list settings.
  std::function<void()> proxiesClicked;
  // The proxy list (see CrawlHooks). Called on the worker thread and must
  // not wait for the window thread.
  std::function<std::string()> nextProxy;
  std::function<void(const std::string& proxy)> dropProxy;
  std::function<bool()> useProxyList;  // null: the setting the run began with
  // Turns "Use Proxy List" on; called on the window thread.
  std::function<void()> switchToProxyList;
  // A run ended (after the window showed it, before it may close).
  std::function<void(const CrawlEnd&)> onEnded;

  ListView& links() { return links_; }
  ListView& jobs() { return jobs_; }
  Crawler& crawler() { return *crawler_; }
  ListModel* linksModel() { return linksModel_; }
  ListModel* jobsModel() { return jobsModel_; }
  bool linkFollowing() const { return linkFollowing_; }
  bool running() const { return crawler_->running(); }
  // The set-up and run the last start used (or Begin gave).
  const CrawlerSetup& setup() const { return setup_; }
  const CrawlRun& run() const { return run_; }

  static bool AsksBeforeClosing(int rows) { return rows > 8; }

 signals:
  // A run ended and the window shows it.
  void runEnded(bool ok);
  // The window was closed.
  void closed();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void BuildControls();
  QTableView* NewTable(const char* name, ListView& list, ListModel** model);
  void InstallHooks();
  bool Start(bool fresh);
  void SyncSelectionToStore();
  void ShowRunning(bool running);
  void Ended(const CrawlEnd& end);
  void BrowseClicked();
  void UpdateSaveControls();
  void Later(std::function<void()> fn);

  UiPort& ui_;
  const bool linkFollowing_;
  ListView links_;
  ListView jobs_;
  std::unique_ptr<Crawler> crawler_;
  ListModel* linksModel_ = nullptr;
  ListModel* jobsModel_ = nullptr;
  CrawlerSetup setup_;
  CrawlRun run_;
  bool started_ = false;   // a run was started in this window
  bool runShown_ = false;  // "&Skip" and "&Pause" stand in until the run's end is shown

  QGroupBox* frame_ = nullptr;
  QSplitter* splitter_ = nullptr;
  QTableView* linksTable_ = nullptr;
  QTableView* jobsTable_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* skip_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* proxies_ = nullptr;
  QSpinBox* retries_ = nullptr;
  QSpinBox* delay_ = nullptr;
  QCheckBox* closeWhenFinished_ = nullptr;
  QCheckBox* selectedNext_ = nullptr;
  QCheckBox* collectBaseUrls_ = nullptr;
  QCheckBox* saveToDirectory_ = nullptr;
  QLineEdit* directory_ = nullptr;
  QToolButton* browse_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* count_ = nullptr;
  QLabel* proxy_ = nullptr;

  // What the worker reads of the controls.
  std::atomic<int> retriesValue_{0};
  std::atomic<int> delayValue_{0};
  std::atomic<bool> selectedNextValue_{false};
  std::atomic<bool> collectBaseUrlsValue_{false};
  std::atomic<bool> useProxyListValue_{false};

  PassClock* passClock_ = nullptr;
};

}  // namespace lt::qt
