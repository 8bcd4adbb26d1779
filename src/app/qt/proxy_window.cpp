#include "app/qt/proxy_window.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableView>
#include <QTime>
#include <QUrl>
#include <algorithm>
#include <mutex>

#include "app/qt/dialog_common.h"
#include "app/qt/list_model.h"
#include "app/qt/qt_text.h"
#include "net/transfer.h"
#include "persist/session.h"
#include "platform/text.h"

namespace lt::qt {

namespace {

QPushButton* NewButton(const char* text, const char* name) {
  auto* b = new QPushButton(text);
  b->setObjectName(name);
  b->setAutoDefault(false);
  return b;
}

QLabel* NewLabel(const char* text, const char* name) {
  auto* label = new QLabel(text);
  label->setObjectName(name);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

QString IdleStatus() {
  return QString("Status: %1 (%2)").arg("Idle...", QTime::currentTime().toString("hh:mm"));
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

// ---------------------------------------------------------------- PROXYTEXTDLG

ProxyListSettingsDialog::ProxyListSettingsDialog(ProxyListSettings& settings, bool showError999,
                                                 QWidget* parent)
    : QDialog(parent), settings_(settings) {
  setObjectName("PROXYTEXTDLG");
  setWindowTitle("Proxy List");
  useList_ = new QCheckBox("Use Proxy List");
  useList_->setObjectName("useList");
  useList_->setChecked(settings.useList);
  switchEvery_ = new QLineEdit(QString::number(settings.switchEvery));
  switchEvery_->setObjectName("switchEvery");
  switchEvery_->setMaxLength(15);
  deleteTimedOut_ = new QCheckBox("Delete Proxy from List if timed out");
  deleteTimedOut_->setObjectName("deleteTimedOut");
  deleteTimedOut_->setChecked(settings.deleteTimedOut);
  useOnError999_ = new QCheckBox("Use Proxy List if Yahoo error 999 occurs");
  useOnError999_->setObjectName("useOnError999");
  useOnError999_->setChecked(settings.useOnError999);
  useOnError999_->setVisible(showError999);
  auto* openList = new QPushButton("Proxy &List");
  openList->setObjectName("openList");
  openList->setAutoDefault(false);
  connect(openList, &QPushButton::clicked, this, [this] { done(kOpenList); });

  auto* every = new QHBoxLayout;
  auto* everyLabel = new QLabel("Switch Proxy every");
  everyLabel->setBuddy(switchEvery_);
  every->addWidget(everyLabel);
  every->addWidget(switchEvery_);
  every->addWidget(new QLabel("file"));
  every->addStretch();

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(useList_);
  layout->addLayout(every);
  layout->addWidget(deleteTimedOut_);
  layout->addWidget(useOnError999_);
  auto* buttons = OkCancelRow(this);
  buttons->insertWidget(0, openList);
  layout->addLayout(buttons);
}

void ProxyListSettingsDialog::accept() {
  ProxyListSettings s = settings_;
  s.useList = useList_->isChecked();
  s.deleteTimedOut = deleteTimedOut_->isChecked();
  // Hidden when opened from the batch download: the value stays as it was.
  if (!useOnError999_->isHidden()) s.useOnError999 = useOnError999_->isChecked();
  settings_ = AcceptProxyListSettings(s, FromQString(switchEvery_->text()));
  QDialog::accept();
}

// ---------------------------------------------------------------- TESTURLDLG

TestUrlDialog::TestUrlDialog(std::string& url, int& timeoutSeconds, QWidget* parent)
    : QDialog(parent), url_(url), timeoutSeconds_(timeoutSeconds) {
  setObjectName("TESTURLDLG");
  setWindowTitle("Test Url");
  edit_ = new QLineEdit(ToQString(url));
  edit_->setObjectName("url");
  edit_->setMaxLength(kMaxUrl);
  edit_->setMinimumWidth(edit_->fontMetrics().horizontalAdvance(QString(60, 'x')));
  timeout_ = new QSpinBox;
  timeout_->setObjectName("timeout");
  timeout_->setRange(1, 99999);
  timeout_->setValue(std::clamp(timeoutSeconds, 1, 99999));
  auto* urlLabel = new QLabel("Test Proxies for the following Url:");
  urlLabel->setBuddy(edit_);
  auto* timeoutLabel = new QLabel("Time out seconds:");
  timeoutLabel->setBuddy(timeout_);
  auto* timeoutRow = new QHBoxLayout;
  timeoutRow->addWidget(timeoutLabel);
  timeoutRow->addWidget(timeout_);
  timeoutRow->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(urlLabel);
  layout->addWidget(edit_);
  layout->addLayout(timeoutRow);
  layout->addLayout(OkCancelRow(this));
}

void TestUrlDialog::done(int result) {
  // Kept either way: the next run offers them again.
  url_ = FromQString(edit_->text().trimmed());
  timeoutSeconds_ = timeout_->value();
  QDialog::done(result);
}

// ---------------------------------------------------------------- PROXYIMPORTDLG

bool IsWebPageAddress(std::string_view address) {
  const QString text = ToQString(TrimBlanks(address));
  if (text.isEmpty() || text.contains(QRegularExpression("\\s"))) return false;
  const QUrl url(text, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == "http" || scheme == "https") && !url.host().isEmpty();
}

std::string ProxySourceSetting(const ProxySource& source) {
  std::string name(TrimBlanks(source.name));
  std::erase(name, '|');
  const std::string address(TrimBlanks(source.address));
  if (name.empty() && address.empty()) return {};
  return name + "|" + address;
}

ProxyImportDialog::ProxyImportDialog(ProxySource& sourceA, ProxySource& sourceB, bool& useA,
                                     bool& useB, QWidget* parent)
    : QDialog(parent) {
  setObjectName("PROXYIMPORTDLG");
  setWindowTitle("Import Free Proxy List");
  auto* about = new QLabel(
      "Source 1 is a site with three list pages under one base address (its "
      "transparent_proxy_list, high_anonymity_elite_proxy_list and anonymous_proxy_list); "
      "source 2 is one list page. The name is shown in \"Imported from\".");
  about->setWordWrap(true);
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel("Name"), 0, 1);
  grid->addWidget(new QLabel("Address"), 0, 2);
  const struct {
    ProxySource* source;
    bool* use;
    const char* text;
    const char* name;
    const char* placeholder;
  } rows[] = {
      {&sourceA, &useA, "Source &1", "sourceA", "http://... (the base of its three pages)"},
      {&sourceB, &useB, "Source &2", "sourceB", "http://... (the list page)"},
  };
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    const auto& r = rows[i];
    Source& s = sources_[i];
    s.source = r.source;
    s.use = r.use;
    s.check = new QCheckBox(r.text);
    s.check->setObjectName(r.name);
    s.name = new QLineEdit(ToQString(r.source->name));
    s.name->setObjectName(QString(r.name) + "Name");
    s.name->setMaxLength(63);
    s.address = new QLineEdit(ToQString(r.source->address));
    s.address->setObjectName(QString(r.name) + "Address");
    s.address->setMaxLength(kMaxUrl - 64);
    s.address->setPlaceholderText(r.placeholder);
    s.address->setMinimumWidth(s.address->fontMetrics().horizontalAdvance(QString(48, 'x')));
    s.link = new QLabel;
    s.link->setObjectName(QString(r.name) + "Link");
    s.link->setTextFormat(Qt::RichText);
    s.link->setOpenExternalLinks(true);
    const int row = static_cast<int>(i) + 1;
    grid->addWidget(s.check, row, 0);
    grid->addWidget(s.name, row, 1);
    grid->addWidget(s.address, row, 2);
    grid->addWidget(s.link, row, 3);
    Update(s);
    s.check->setChecked(*r.use && s.check->isEnabled());
    connect(s.address, &QLineEdit::textChanged, this, [this, i] { Update(sources_[i]); });
  }
  grid->setColumnStretch(2, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(about);
  layout->addLayout(grid);
  layout->addLayout(OkCancelRow(this));
}

void ProxyImportDialog::Update(Source& s) {
  const std::string address = FromQString(s.address->text().trimmed());
  const bool usable = IsWebPageAddress(address);
  // Only a page that can be read is offered; a box that loses its address
  // is cleared, not kept checked out of sight.
  if (!usable) s.check->setChecked(false);
  s.check->setEnabled(usable);
  const QString escaped = ToQString(address).toHtmlEscaped();
  s.link->setText(usable ? QString("<a href=\"%1\">view</a>").arg(escaped) : QString());
  s.link->setToolTip(usable ? ToQString(address) : QString());
}

void ProxyImportDialog::accept() {
  for (Source& s : sources_) {
    s.source->name = FromQString(s.name->text().trimmed());
    std::erase(s.source->name, '|');
    s.source->address = FromQString(s.address->text().trimmed());
    *s.use = s.check->isChecked() && IsWebPageAddress(s.source->address);
  }
  QDialog::accept();
}

// ---------------------------------------------------------------- TESTPROXYDLG

std::unique_ptr<TestProxyDialog> TestProxyDialog::Start(std::string_view proxy,
                                                        const std::string& url,
                                                        int timeoutSeconds, QWidget* parent) {
  const int index = ClaimSlot(kProxyTestFirstSlot, kProxyTestLastSlot, kSlotRunning);
  if (index < 0) return nullptr;
  return std::unique_ptr<TestProxyDialog>(
      new TestProxyDialog(index, ProxyWithPort(TrimBlanks(proxy)), url, timeoutSeconds, parent));
}

TestProxyDialog::TestProxyDialog(int slotIndex, std::string proxy, const std::string& url,
                                 int timeoutSeconds, QWidget* parent)
    : QDialog(parent), slotIndex_(slotIndex) {
  setObjectName("TESTPROXYDLG");
  setWindowTitle("Test Proxy");
  text_ = new QLabel(ToQString(Format("Testing Proxy %s ...", proxy.c_str())));
  text_->setObjectName("text");
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  text_->setMinimumWidth(text_->fontMetrics().horizontalAdvance(QString(40, 'x')));
  auto* cancel = new QPushButton("Cancel");
  cancel->setObjectName("cancel");
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text_);
  layout->addLayout(row);

  TransferSlot& slot = Slot(slotIndex_);
  slot.stop.store(false);
  worker_ = std::thread([this, &slot, proxy, url, timeoutSeconds] {
    const auto dots = [this](const std::string& t) {
      QMetaObject::invokeMethod(
          this, [this, q = ToQString(t)] { setWindowTitle(q); }, Qt::QueuedConnection);
    };
    const std::string text = RunSingleProxyTest(slot, proxy, url, timeoutSeconds, dots);
    {
      std::lock_guard<std::mutex> lock(slotMutex_);
      slot.CloseSession();
      slot.stop.store(false);
      slot.state.store(kSlotFree);
      slotReturned_ = true;
    }
    QMetaObject::invokeMethod(
        this, [this, q = ToQString(text)] { Ended(q); }, Qt::QueuedConnection);
  });
}

TestProxyDialog::~TestProxyDialog() {
  StopTest();
  if (worker_.joinable()) worker_.join();
}

QString TestProxyDialog::text() const {
  return text_->text();
}

void TestProxyDialog::StopTest() {
  std::lock_guard<std::mutex> lock(slotMutex_);
  if (slotReturned_) return;
  TransferSlot& slot = Slot(slotIndex_);
  slot.stop.store(true);
  slot.state.store(kSlotStopRequested);
  slot.CloseSession();
}

void TestProxyDialog::Ended(const QString& text) {
  finished_ = true;
  setWindowTitle("Test Proxy");
  // Empty: stopped, and the dialog is closing.
  if (!text.isEmpty()) text_->setText(text);
  emit testEnded(text);
}

void TestProxyDialog::reject() {
  StopTest();
  QDialog::reject();
}

void RunTestProxyDialog(QWidget* parent, std::string_view proxy, const ProxyListOptions& options,
                        int timeoutSeconds) {
  std::unique_ptr<TestProxyDialog> dialog =
      TestProxyDialog::Start(proxy, options.testPage, timeoutSeconds, parent);
  if (dialog) dialog->exec();
}

// ---------------------------------------------------------------- PROXYLISTDLG

ProxyListWindow::ProxyListWindow(ListView& proxies, UiPort& ui, ProxyListOptions& options,
                                 ProxyListSettings& settings, std::string proxyFile,
                                 QWidget* parent)
    : QDialog(parent),
      list_(proxies),
      ui_(ui),
      options_(options),
      settings_(settings),
      programDir_(DirectoryOf(proxyFile)),
      testUrl_(options.testPage) {
  setObjectName("PROXYLISTDLG");
  setWindowTitle(kCaption);
  setSizeGripEnabled(true);
  setWindowFlag(Qt::WindowMinMaxButtonsHint, true);
  if (list_.ColumnCount() == 0) SetupProxyList(list_);
  tester_ = std::make_unique<ProxyTester>(list_);
  BuildControls();
  file_->setText(ToQString(proxyFile));
  InstallHooks();
  resize(760, 480);
}

ProxyListWindow::~ProxyListWindow() {
  *alive_ = false;
  // The workers call hooks that use this window: they end first.
  StopAll();
  tester_->Wait();
  if (importer_.joinable()) importer_.join();
  tester_.reset();
  // The table goes before the model; the store is the program's.
  table_->setModel(nullptr);
  delete model_;
  model_ = nullptr;
}

void ProxyListWindow::BuildControls() {
  table_ = new QTableView(this);
  table_->setObjectName("list");
  model_ = new ListModel(list_, this);
  ShowListModel(table_, model_);
  for (int c = 0; c < list_.ColumnCount(); ++c)
    if (list_.ColumnWidth(c) > 0) table_->setColumnWidth(c, list_.ColumnWidth(c));

  file_ = new QLineEdit;
  file_->setObjectName("file");
  auto* fileLabel = new QLabel("Proxy Text File:");
  fileLabel->setBuddy(file_);
  auto* browse = NewButton("...", "browse");
  connect(browse, &QPushButton::clicked, this, &ProxyListWindow::BrowseFile);
  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(fileLabel);
  fileRow->addWidget(file_, 1);
  fileRow->addWidget(browse);

  status_ = NewLabel("Status:", "status");
  count_ = NewLabel("OK Items:", "count");
  count_->setMinimumWidth(count_->fontMetrics().horizontalAdvance("Ok Items: 00000/00000"));
  proxy_ = NewLabel("Proxy:", "proxy");
  auto* state = new QHBoxLayout;
  state->addWidget(status_, 1);
  state->addWidget(count_);
  state->addWidget(proxy_);

  auto* ok = new QPushButton("&Ok");
  ok->setObjectName("ok");
  ok->setDefault(true);
  auto* cancel = NewButton("&Cancel", "cancel");
  test_ = NewButton("&Test Url", "test");
  clearList_ = NewButton("Clear &List", "clearList");
  clearResults_ = NewButton("Clear Test &Results", "clearResults");
  load_ = NewButton("&Load from Text file", "load");
  import_ = NewButton("&Import from Internet", "import");
  save_ = NewButton("&Save to Text file", "save");
  loadSession_ = NewButton("Load Sessi&on", "loadSession");
  loadSession_->setToolTip("Adds the rows of a session file to the list");
  loadSession_->setEnabled(false);  // until there is a session state to load with
  connect(ok, &QPushButton::clicked, this, &ProxyListWindow::OkClicked);
  connect(cancel, &QPushButton::clicked, this, &ProxyListWindow::CancelClicked);
  connect(test_, &QPushButton::clicked, this, &ProxyListWindow::TestClicked);
  connect(clearList_, &QPushButton::clicked, this, &ProxyListWindow::ClearListClicked);
  connect(clearResults_, &QPushButton::clicked, this, &ProxyListWindow::ClearResultsClicked);
  connect(load_, &QPushButton::clicked, this, &ProxyListWindow::LoadClicked);
  connect(import_, &QPushButton::clicked, this, &ProxyListWindow::ImportClicked);
  connect(save_, &QPushButton::clicked, this, &ProxyListWindow::SaveClicked);
  connect(loadSession_, &QPushButton::clicked, this, &ProxyListWindow::LoadSessionClicked);

  auto* tools = new QHBoxLayout;
  for (QPushButton* b : {test_, clearResults_, clearList_}) tools->addWidget(b);
  tools->addStretch();
  for (QPushButton* b : {load_, save_, loadSession_, import_}) tools->addWidget(b);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addStretch();

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(table_, 1);
  layout->addLayout(fileRow);
  layout->addLayout(state);
  layout->addLayout(tools);
  layout->addLayout(buttons);
}

void ProxyListWindow::Later(std::function<void()> fn) {
  QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

void ProxyListWindow::InstallHooks() {
  ProxyTestHooks& h = tester_->hooks;
  h.status = [this](const std::string& text) {
    Later([this, t = ToQString(text)] { status_->setText(t); });
  };
  h.count = [this](const std::string& text) {
    Later([this, t = ToQString(text)] { count_->setText(t); });
  };
  h.proxy = [this](const std::string& text) {
    Later([this, t = ToQString(text)] { proxy_->setText(QString(t).replace("\r\n", "\n")); });
  };
  h.ended = [this] { Later([this] { RunEnded(); }); };
}

void ProxyListWindow::Message(const std::string& text, MsgIcon icon) {
  ui_.MessageBox(text, kProgramName, icon, MsgButtons::kOk);
}

std::string ProxyListWindow::ProxyFile() const {
  return ProxyFilePath(FromQString(file_->text().trimmed()), programDir_);
}

void ProxyListWindow::SetState(State state) {
  state_ = state;
  const bool idle = state == State::kIdle;
  // What would pull rows from under the workers waits for the end.
  for (QWidget* w : std::initializer_list<QWidget*>{clearList_, clearResults_, load_, file_})
    w->setEnabled(idle);
  loadSession_->setEnabled(idle && session_ != nullptr);
}

// ---------------------------------------------------------------- buttons

void ProxyListWindow::TestClicked() {
  if (busy() || tester_->running() || (otherOperationRuns && otherOperationRuns())) {
    Message(kMsgProxyBusy);
    return;
  }
  if (list_.RowCount() == 0) {
    Message(kMsgProxyListEmpty);
    return;
  }
  const bool go = askTestUrl ? askTestUrl(testUrl_, testTimeout_) : [this] {
    TestUrlDialog dialog(testUrl_, testTimeout_, this);
    return dialog.exec() == QDialog::Accepted;
  }();
  if (!go || testUrl_.empty()) return;
  ProxyTestSettings s;
  s.url = testUrl_;
  s.timeoutSeconds = std::max(1, testTimeout_);
  switch (tester_->Begin(s)) {
    case ProxyTester::Start::kStarted:
      SetState(State::kTesting);
      count_->setText(ToQString(Format("Ok Items: %d/%d", 0, list_.RowCount())));
      break;
    case ProxyTester::Start::kBusy:
      Message(kMsgProxyBusy);
      break;
    case ProxyTester::Start::kEmpty:
      Message(kMsgProxyListEmpty);
      break;
    case ProxyTester::Start::kNoUrl:
      break;
  }
}

void ProxyListWindow::RunEnded() {
  // The last worker has ended; its thread is joined here, not in the hook.
  tester_->Wait();
  SetState(State::kIdle);
  model_->Refresh();
  emit runEnded();
}

void ProxyListWindow::ClearListClicked() {
  if (busy()) return;
  {
    std::lock_guard<std::mutex> lock(ProxyListMutex());
    list_.DeleteAllRows();
  }
  count_->setText("OK Items:");
  model_->Refresh();
}

void ProxyListWindow::ClearResultsClicked() {
  if (busy()) return;
  ClearProxyTestResults(list_);
  count_->setText("OK Items:");
  model_->Refresh();
}

void ProxyListWindow::LoadClicked() {
  if (busy()) return;
  {
    std::lock_guard<std::mutex> lock(ProxyListMutex());
    list_.DeleteAllRows();
  }
  const ProxyFileResult r = LoadProxyFile(list_, ProxyFile());
  model_->Refresh();
  if (!r.ok) Message(r.message, MsgIcon::kWarning);
}

void ProxyListWindow::SaveClicked() {
  const ProxyFileResult r = SaveProxyFile(list_, ProxyFile());
  if (!r.ok) Message(r.message, MsgIcon::kWarning);
}

int ProxyListWindow::EnsureRows() {
  const int rows =
      EnsureProxyRows(list_, ProxyFile(), settings_.useList || settings_.useOnError999);
  model_->Refresh();
  return rows;
}

int ProxyListWindow::EditSettings(bool showError999) {
  ProxyListSettingsDialog dialog(settings_, showError999, this);
  const int result = dialog.exec();
  if (result == QDialog::Accepted && settingsChanged) settingsChanged();
  if (result == ProxyListSettingsDialog::kOpenList) {
    show();
    raise();
    activateWindow();
  }
  return result;
}

void ProxyListWindow::BrowseFile() {
  const QString chosen = QFileDialog::getOpenFileName(
      this, "Proxy Text File", ToQString(ProxyFile()), "Text files (*.txt);;All files (*)");
  if (!chosen.isEmpty()) file_->setText(chosen);
}

// ---------------------------------------------------------------- import

void ProxyListWindow::ImportClicked() {
  if (busy() || tester_->running() || (otherOperationRuns && otherOperationRuns())) {
    Message(kMsgProxyBusy);
    return;
  }
  if (!pageReader) {
    Message("Importing proxies needs the crawler, which is not available.");
    return;
  }
  bool useA = importA_;
  bool useB = importB_;
  const std::string source1 = ProxySourceSetting(options_.sourceA);
  const std::string source2 = ProxySourceSetting(options_.sourceB);
  const bool go = askImport ? askImport(useA, useB) : [&] {
    ProxyImportDialog dialog(options_.sourceA, options_.sourceB, useA, useB, this);
    return dialog.exec() == QDialog::Accepted;
  }();
  if (!go) return;
  // The typed sources are kept with the settings, imported or not.
  const std::string now1 = ProxySourceSetting(options_.sourceA);
  const std::string now2 = ProxySourceSetting(options_.sourceB);
  if ((now1 != source1 || now2 != source2) && sourcesChanged) sourcesChanged(now1, now2);
  importA_ = useA;
  importB_ = useB;
  const ProxyPageGenerator pages(options_, useA, useB);
  if (pages.First().empty()) return;
  if (importer_.joinable()) importer_.join();
  importStop_.store(false);
  SetState(State::kImporting);
  status_->setText("Status: Importing ...");
  importer_ = std::thread([this, pages, reader = pageReader] {
    const int added = ImportProxies(list_, pages, reader, [this] { return importStop_.load(); });
    Later([this, added] { ImportEnded(added); });
  });
}

void ProxyListWindow::ImportEnded(int) {
  if (importer_.joinable()) importer_.join();
  status_->setText(IdleStatus());
  SetState(State::kIdle);
  model_->Refresh();
  emit runEnded();
}

// ---------------------------------------------------------------- session

void ProxyListWindow::SetSession(SessionContext* session) {
  session_ = session;
  loadSession_->setEnabled(session_ != nullptr && !busy());
}

void ProxyListWindow::LoadSessionClicked() {
  if (!session_) return;
  if (busy() || tester_->running() || session_->list.operationCode.load() != 0) {
    Message(kMsgProxyBusy);
    return;
  }
  const QString path =
      QFileDialog::getOpenFileName(this, "Load Session", ToQString(programDir_),
                                   "Session files (*.ltp);;All files (*)");
  if (!path.isEmpty()) LoadSessionFile(FromQString(path));
}

bool ProxyListWindow::LoadSessionFile(const std::string& path) {
  if (!session_ || busy() || tester_->running()) return false;
  // Told on the loader's thread; this window may be gone by the time the
  // message is served.
  session_->reportProxyResult = [this, alive = alive_](int added) {
    QMetaObject::invokeMethod(
        qApp,
        [this, alive, added] {
          if (*alive) SessionLoadEnded(added);
        },
        Qt::QueuedConnection);
  };
  if (!LoadProxySession(*session_, list_, path)) {
    if (session_->list.operationCode.load() != 0) Message(kMsgProxyBusy);
    return false;
  }
  SetState(State::kLoadingSession);
  status_->setText("Status: Loading session ...");
  return true;
}

void ProxyListWindow::SessionLoadEnded(int added) {
  SetState(State::kIdle);
  model_->Refresh();
  if (added >= 0)
    status_->setText(QString("Status: %1 Proxies loaded (%2)")
                         .arg(added)
                         .arg(QTime::currentTime().toString("hh:mm")));
  else
    status_->setText(IdleStatus());
  emit runEnded();
}

// ---------------------------------------------------------------- closing

void ProxyListWindow::StopAll() {
  tester_->Stop();
  importStop_.store(true);
  if (state_ == State::kLoadingSession && session_) session_->stopRequest.store(true);
}

void ProxyListWindow::OkClicked() {
  // A run is stopped; the window stays until it has ended.
  if (busy()) {
    StopAll();
    return;
  }
  hide();
}

void ProxyListWindow::CancelClicked() {
  OkClicked();
}

void ProxyListWindow::accept() {
  OkClicked();
}

void ProxyListWindow::reject() {
  CancelClicked();
}

void ProxyListWindow::closeEvent(QCloseEvent* event) {
  if (busy()) {
    StopAll();
    event->ignore();
    return;
  }
  event->accept();
}

}  // namespace lt::qt
