// The two download windows over the core of net/download.h: "Download Url"
// stores one URL in a file the user names, "Download Urls" works through a
// list of URLs in passes on slot 1. Both are top-level windows of their own,
// so the main window stays usable while they run. Their workers reach them
// only through queued calls and atomics; nothing on the worker waits for the
// window thread except the questions asked through the UI port.
#pragma once

#include <QDialog>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/download.h"
#include "platform/list_view.h"
#include "platform/ui.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableView;
class QToolButton;

namespace lt::qt {

class ListModel;
class PassClock;

// ---------------------------------------------------------------- one URL

class SingleDownloadWindow : public QDialog {
  Q_OBJECT
 public:
  static constexpr const char* kCaption = "Download Url";
  // Single downloads share the slots 3..15 with the other tool windows.
  static constexpr int kFirstSlot = 3;
  static constexpr int kLastSlot = 15;
  // Claims a slot for a new window (kSlotReserved); -1 when none is free.
  static int ClaimWindowSlot();

  // slotIndex: claimed by the caller (ClaimWindowSlot); the window holds it
  // while it lives and frees it when destroyed. url: the selected row, the
  // first URL of the clipboard, or empty for "http://". downloadDir: the
  // remembered download directory; "Save to" proposes a name in it.
  SingleDownloadWindow(UiPort& ui, int slotIndex, const std::string& url,
                       const std::string& downloadDir, QWidget* parent = nullptr);
  ~SingleDownloadWindow() override;

  // What each download starts from (proxy, time-out, "Log &Url"); "&Ok"
  // fills in the URL, the file and the directory.
  DownloadOptions baseOptions;

  // The folder of a started download, to be remembered as the download
  // directory.
  std::function<void(const std::string& dir)> downloadDirectoryChanged;

  // "&Ok", the button beside the URL, "&Cancel".
  void OkClicked();
  void ProposeClicked();
  void CancelClicked();

  bool closeWhenFinished() const;
  void SetCloseWhenFinished(bool on);
  bool running() const { return downloader_->running(); }
  int slotIndex() const { return slotIndex_; }
  // The result of the last download (after it ended).
  const DownloadResult& result() const { return downloader_->result(); }

 signals:
  // A download ended and the window shows it (or is about to close).
  void downloadEnded(bool stored);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void BuildControls();
  void InstallHooks();
  void ShowRunning(bool running);
  void Ended(const DownloadResult& r);
  void BrowseClicked();
  void Later(std::function<void()> fn);

  UiPort& ui_;
  const int slotIndex_;
  std::string downloadDir_;
  std::unique_ptr<SingleDownloader> downloader_;

  QLabel* remoteLabel_ = nullptr;
  QLineEdit* url_ = nullptr;
  QToolButton* propose_ = nullptr;
  QLineEdit* saveTo_ = nullptr;
  QToolButton* browse_ = nullptr;
  QCheckBox* closeWhenFinished_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

// ---------------------------------------------------------------- batch

class BatchDownloadWindow : public QDialog {
  Q_OBJECT
 public:
  static constexpr const char* kCaption = "Download Urls";

  // Takes slot 1 (the caller makes sure no other batch window is open) and
  // frees it when destroyed. defaults: the remembered settings ("Save to:",
  // "Reflect &Paths", "Log &Url", "Max.Size (KB)", proxy and proxy list).
  BatchDownloadWindow(UiPort& ui, BatchDownloadSettings defaults, bool closeWhenFinished = true,
                      QWidget* parent = nullptr);
  ~BatchDownloadWindow() override;

  // Adds one row per URL (not while a run is going); the rows added.
  int FillFromUrls(const std::vector<std::string>& urls);

  // The settings as the controls show them now (to be remembered).
  BatchDownloadSettings settings() const;
  bool closeWhenFinished() const;

  // Started by a second instance: the title names the program, the window
  // sits a little off the first one's place, and `closed` tells the caller
  // to end the program.
  void SetUnattended(bool on);

  // The folder of a started run, to be remembered as the download directory.
  std::function<void(const std::string& dir)> downloadDirectoryChanged;
  // "&Proxies": the caller opens the proxy list settings.
  std::function<void()> proxiesClicked;
  // The proxy list (see BatchDownloadHooks). Called on the worker thread and
  // must not wait for the window thread.
  std::function<std::string()> nextProxy;
  std::function<void(const std::string& proxy)> dropProxy;
  std::function<bool()> useProxyList;  // null: the setting the run began with

  // "&Ok", "&Skip", "&Cancel".
  void OkClicked();
  void SkipClicked();
  void CancelClicked();

  bool running() const { return downloader_->running(); }
  ListView& list() { return list_; }
  ListModel* model() { return model_; }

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
  void InstallHooks();
  void SyncSelectionToStore();
  void ShowRunning(bool running);
  void Ended(const BatchDownloadEnd& end);
  void BrowseClicked();
  void SetCaption(const QString& text);
  void Later(std::function<void()> fn);

  UiPort& ui_;
  BatchDownloadSettings defaults_;
  ListView list_;
  std::unique_ptr<BatchDownloader> downloader_;
  ListModel* model_ = nullptr;
  bool unattended_ = false;
  bool runShown_ = false;  // "&Skip" stands in for "&Ok" until the run's end is shown

  QGroupBox* frame_ = nullptr;
  QTableView* table_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* skip_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* proxies_ = nullptr;
  QSpinBox* retries_ = nullptr;
  QSpinBox* delay_ = nullptr;
  QSpinBox* maxSize_ = nullptr;
  QCheckBox* reflectPaths_ = nullptr;
  QCheckBox* closeWhenFinished_ = nullptr;
  QCheckBox* selectedNext_ = nullptr;
  QCheckBox* logUrl_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* count_ = nullptr;
  QLabel* proxy_ = nullptr;
  QLabel* file_ = nullptr;
  QLineEdit* saveTo_ = nullptr;
  QToolButton* browse_ = nullptr;

  // What the worker reads of the controls.
  std::atomic<int> retriesValue_{0};
  std::atomic<int> delayValue_{0};
  std::atomic<long long> maxSizeValue_{0};
  std::atomic<bool> selectedNextValue_{false};

  PassClock* passClock_ = nullptr;
};

}  // namespace lt::qt
