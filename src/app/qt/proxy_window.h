// The "Proxy List" window and its small dialogs. The window shows the one
// proxy list of the program (the batch download rotates through the same
// store), loads and saves it, imports proxies from list pages and tests every
// proxy against a page. It is made once and afterwards only shown and
// hidden: the list outlives its visibility.
//
// The test workers and the import run on their own threads; what they tell
// the window is queued to its thread, never waited for.
#pragma once

#include <QDialog>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "net/proxy_list.h"
#include "platform/ui.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableView;

namespace lt {
struct SessionContext;
}

namespace lt::qt {

class ListModel;

// "PROXYTEXTDLG": the proxy list settings. Its result is QDialog::Rejected,
// QDialog::Accepted (the settings were stored) or kOpenList ("Proxy &List":
// the caller opens the Proxy List window).
class ProxyListSettingsDialog : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kOpenList = 2;
  // showError999: false when opened from the batch download.
  ProxyListSettingsDialog(ProxyListSettings& settings, bool showError999,
                          QWidget* parent = nullptr);

 protected:
  void accept() override;

 private:
  ProxyListSettings& settings_;
  QCheckBox* useList_ = nullptr;
  QCheckBox* deleteTimedOut_ = nullptr;
  QCheckBox* useOnError999_ = nullptr;
  QLineEdit* switchEvery_ = nullptr;
};

// "TESTURLDLG": the page a test run opens through each proxy and its
// time-out. Both values are kept whether it ends with "&Ok" or "&Cancel".
class TestUrlDialog : public QDialog {
  Q_OBJECT
 public:
  TestUrlDialog(std::string& url, int& timeoutSeconds, QWidget* parent = nullptr);

 protected:
  void done(int result) override;

 private:
  std::string& url_;
  int& timeoutSeconds_;
  QLineEdit* edit_ = nullptr;
  QSpinBox* timeout_ = nullptr;
};

// "PROXYIMPORTDLG": the two proxy list sources and which of them an import
// reads. The name and the address of each source are typed here (no address
// is built in); a source's box can be checked once its address is an http
// or https address, and a link beside it opens the page in the browser.
// "&Ok" stores the typed sources and the two choices.
class ProxyImportDialog : public QDialog {
  Q_OBJECT
 public:
  ProxyImportDialog(ProxySource& sourceA, ProxySource& sourceB, bool& useA, bool& useB,
                    QWidget* parent = nullptr);

 protected:
  void accept() override;

 private:
  struct Source {
    ProxySource* source = nullptr;
    bool* use = nullptr;
    QCheckBox* check = nullptr;
    QLineEdit* name = nullptr;
    QLineEdit* address = nullptr;
    QLabel* link = nullptr;
  };
  void Update(Source& s);

  std::array<Source, 2> sources_;
};

// Whether a typed address is one an import can read: http or https with a
// host, no blanks.
bool IsWebPageAddress(std::string_view address);
// A source as the settings keep it (ProxySource1/ProxySource2:
// "name|address", read back by splitting at the first "|"); empty for a
// source with neither. A "|" in the name is dropped.
std::string ProxySourceSetting(const ProxySource& source);

// "TESTPROXYDLG": tests one proxy against a page on a transfer slot of its
// own, shows the dots while it runs and "Proxy is active !" or the failure
// at the end. "Cancel" stops the test and closes the dialog.
class TestProxyDialog : public QDialog {
  Q_OBJECT
 public:
  // Claims a slot among the proxy test slots; nullptr when none is free
  // (then nothing happens). The test starts at once.
  static std::unique_ptr<TestProxyDialog> Start(std::string_view proxy, const std::string& url,
                                                int timeoutSeconds, QWidget* parent = nullptr);
  ~TestProxyDialog() override;

  bool finished() const { return finished_; }
  QString text() const;
  int slotIndex() const { return slotIndex_; }

 signals:
  void testEnded(const QString& text);

 protected:
  void reject() override;

 private:
  TestProxyDialog(int slotIndex, std::string proxy, const std::string& url, int timeoutSeconds,
                  QWidget* parent);
  void StopTest();
  void Ended(const QString& text);

  const int slotIndex_;
  QLabel* text_ = nullptr;
  bool finished_ = false;
  // The worker gives its slot back under the lock; a stop after that must
  // not touch the slot any more.
  std::mutex slotMutex_;
  bool slotReturned_ = false;
  std::thread worker_;
};

// Shows "Test Proxy" modally for proxy (":80" added when it has no port)
// against options.testPage; returns at once when no slot is free.
void RunTestProxyDialog(QWidget* parent, std::string_view proxy, const ProxyListOptions& options,
                        int timeoutSeconds);

// "PROXYLISTDLG".
class ProxyListWindow : public QDialog {
  Q_OBJECT
 public:
  static constexpr const char* kCaption = "Proxy List";
  enum class State { kIdle, kTesting, kImporting, kLoadingSession };

  // proxies: the program's proxy list store (set up here when it has no
  // columns yet); proxyFile: the full path of "proxies.txt". All references
  // must outlive the window.
  ProxyListWindow(ListView& proxies, UiPort& ui, ProxyListOptions& options,
                  ProxyListSettings& settings, std::string proxyFile,
                  QWidget* parent = nullptr);
  ~ProxyListWindow() override;

  // The buttons.
  void OkClicked();
  void CancelClicked();
  void TestClicked();
  void ClearListClicked();
  void ClearResultsClicked();
  void LoadClicked();
  void SaveClicked();
  void ImportClicked();
  // "Load &Session": asks for a session file and loads its rows.
  void LoadSessionClicked();
  // Loads the rows of the session file at path behind those of the list
  // (the session loader's proxy list mode, on the main list's worker);
  // false when it was not started. runEnded follows the end.
  bool LoadSessionFile(const std::string& path);
  // The program's session state, which loads sessions; unset, "Load
  // &Session" stays disabled.
  void SetSession(SessionContext* session);

  // The row count after loading the proxy file into an empty list when
  // "Use Proxy List" (or its error-999 twin) is on; for the batch download
  // and the crawler before they start.
  int EnsureRows();
  // Opens the settings dialog over this window's settings; "Proxy &List"
  // shows this window. The dialog's result.
  int EditSettings(bool showError999);

  State state() const { return state_; }
  bool busy() const { return state_ != State::kIdle; }
  ListView& list() { return list_; }
  ListModel* model() { return model_; }
  ProxyTester& tester() { return *tester_; }
  // The proxy file as the "Proxy Text File:" edit names it.
  std::string ProxyFile() const;
  const std::string& testUrl() const { return testUrl_; }
  int testTimeoutSeconds() const { return testTimeout_; }
  bool importA() const { return importA_; }
  bool importB() const { return importB_; }

  // Hooks the owner sets.
  // The settings were changed by the settings dialog (store them).
  std::function<void()> settingsChanged;
  // The import dialog's "&Ok" changed the sources: the two settings
  // (ProxySourceSetting of source A and source B) to keep.
  std::function<void(const std::string& source1, const std::string& source2)> sourcesChanged;
  // The import's page reader (the crawler). Empty: "&Import from Internet"
  // tells that importing needs the crawler.
  ProxyPageReader pageReader;
  // Whether another operation of the program runs (tests and imports are
  // refused then).
  std::function<bool()> otherOperationRuns;
  // Instead of the modal dialogs (tests): the "Test Url" dialog (url and
  // time-out in/out; true for "&Ok") and the import dialog (true for
  // "&Ok").
  std::function<bool(std::string& url, int& timeoutSeconds)> askTestUrl;
  std::function<bool(bool& useA, bool& useB)> askImport;

 signals:
  // A test run or an import ended (the window is idle again).
  void runEnded();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
  void accept() override;

 private:
  void BuildControls();
  void InstallHooks();
  void Message(const std::string& text, MsgIcon icon = MsgIcon::kInformation);
  void SetState(State state);
  void RunEnded();
  void ImportEnded(int added);
  void SessionLoadEnded(int added);
  void StopAll();
  void BrowseFile();
  void Later(std::function<void()> fn);

  ListView& list_;
  UiPort& ui_;
  ProxyListOptions& options_;
  ProxyListSettings& settings_;
  const std::string programDir_;
  std::unique_ptr<ProxyTester> tester_;
  ListModel* model_ = nullptr;
  State state_ = State::kIdle;
  std::string testUrl_;
  int testTimeout_ = 20;
  bool importA_ = true;
  bool importB_ = true;
  std::atomic<bool> importStop_{false};
  std::thread importer_;
  SessionContext* session_ = nullptr;
  // The session loader may end after this window: what it posts checks this
  // first (on the window thread, where it is cleared).
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  QTableView* table_ = nullptr;
  QLineEdit* file_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* count_ = nullptr;
  QLabel* proxy_ = nullptr;
  QPushButton* test_ = nullptr;
  QPushButton* clearList_ = nullptr;
  QPushButton* clearResults_ = nullptr;
  QPushButton* load_ = nullptr;
  QPushButton* import_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* loadSession_ = nullptr;
};

}  // namespace lt::qt
