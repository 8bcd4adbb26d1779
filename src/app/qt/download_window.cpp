/*
 * Runs downloads in two dialog windows, each driving a worker on another thread.
 * SingleDownloadWindow fetches one URL into one file; BatchDownloadWindow works through the rows
 * of a list, with retries, a delay, a size limit and optional proxies. Workers report through hook
 * functions that queue every widget change onto the window's thread with Later. The values a
 * worker reads back live in fields that the spin boxes and check box keep current. Each window
 * marks its transfer slot ready when built and free when destroyed, and stops and waits for its
 * worker before the window goes away.
 */
#include "app/qt/download_window.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QTableView>
#include <QThread>
#include <QToolButton>
#include <algorithm>
#include <ctime>
#include <filesystem>

#include "app/qt/list_model.h"
#include "app/qt/qt_text.h"
#include "app/qt/tool_window.h"
#include "net/transfer.h"
#include "platform/text.h"

namespace lt::qt {

namespace {

std::string TrimmedText(const QLineEdit* edit) {
  return FromQString(edit->text().trimmed());
}

// A folder as typed: trimmed, without the separator at its end (the core
// joins names with one).
std::string FolderOf(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  // For example, "/dl//" becomes "/dl", while "/" stays "/" because the loop always keeps one
  // character.
  return dir;
}

// Errors are shown in the title with the critical icon; the start of a new run clears the icon
// again with QIcon().
void ShowEndedWithError(QWidget* w, const std::string& message) {
  w->setWindowTitle(ToQString(message));
  w->setWindowIcon(w->style()->standardIcon(QStyle::SP_MessageBoxCritical));
}

}  // namespace

// ================================================================ one URL

int SingleDownloadWindow::ClaimWindowSlot() {
  // Claims one of the slots from kFirstSlot to kLastSlot through ClaimSlot, passing kSlotReserved;
  // the constructor later marks the slot ready.
  return ClaimSlot(kFirstSlot, kLastSlot, kSlotReserved);
}

SingleDownloadWindow::SingleDownloadWindow(UiPort& ui, int slotIndex, const std::string& url,
                                           const std::string& downloadDir, QWidget* parent)
    : QDialog(parent), ui_(ui), slotIndex_(slotIndex), downloadDir_(FolderOf(downloadDir)) {
  setObjectName("DOWNDLG");
  setWindowTitle(kCaption);
  // The slot is marked ready before the downloader that uses it is built.
  Slot(slotIndex_).state.store(kSlotReady);
  downloader_ = std::make_unique<SingleDownloader>(slotIndex_);
  BuildControls();
  // The hooks are installed after the controls exist, because they write to them.
  InstallHooks();
  url_->setText(url.empty() ? QString("http://") : ToQString(url));
  std::string local;
  // Unlike ProposeClicked, this proposal does not go through MakeFileNameFree; OkClicked deals
  // with an existing file when the download starts.
  BuildLocalFileName(downloadDir_, local, nullptr, TrimmedText(url_), 48, false);
  saveTo_->setText(ToQString(local));
  // The width is fixed at 560, and the height follows the layout.
  resize(560, sizeHint().height());
  // Several of these may be open: each sits a little off the one before.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QPoint centre = screen->availableGeometry().center();
    // For example, slot 3 sits 36 pixels right of and below the centred position.
    const int shift = 12 * slotIndex_;
    move(centre.x() - width() / 2 + shift, centre.y() - height() / 2 + shift);
  }
}

SingleDownloadWindow::~SingleDownloadWindow() {
  // The worker's hooks use this window: it ends first.
  downloader_->Stop();
  downloader_->Wait();
  downloader_.reset();
  // The slot is freed last, so another window can claim it only after this worker is gone.
  Slot(slotIndex_).state.store(kSlotFree);
}

void SingleDownloadWindow::BuildControls() {
  remoteLabel_ = new QLabel("Remote file");
  remoteLabel_->setObjectName("remoteLabel");
  url_ = new QLineEdit;
  url_->setObjectName("url");
  url_->setMaxLength(kMaxUrl);
  remoteLabel_->setBuddy(url_);
  propose_ = NewSmallButton("propose", "<");
  propose_->setToolTip("Propose the local name again");
  auto* saveLabel = new QLabel("Save to");
  saveTo_ = new QLineEdit;
  saveTo_->setObjectName("saveTo");
  saveTo_->setMaxLength(1023);
  saveLabel->setBuddy(saveTo_);
  browse_ = NewSmallButton("browse", "...");
  closeWhenFinished_ = NewCheck("Close &when finished", "closeWhenFinished", true);
  ok_ = new QPushButton("&Ok");
  ok_->setObjectName("ok");
  ok_->setDefault(true);
  cancel_ = new QPushButton("&Cancel");
  cancel_->setObjectName("cancel");
  // Enter triggers "&Ok", never "&Cancel".
  cancel_->setAutoDefault(false);
  connect(ok_, &QPushButton::clicked, this, &SingleDownloadWindow::OkClicked);
  connect(cancel_, &QPushButton::clicked, this, &SingleDownloadWindow::CancelClicked);
  connect(propose_, &QToolButton::clicked, this, &SingleDownloadWindow::ProposeClicked);
  connect(browse_, &QToolButton::clicked, this, &SingleDownloadWindow::BrowseClicked);

  auto* grid = new QGridLayout;
  grid->addWidget(remoteLabel_, 0, 0, 1, 2);
  grid->addWidget(url_, 1, 0);
  grid->addWidget(propose_, 1, 1);
  grid->addWidget(saveLabel, 2, 0, 1, 2);
  grid->addWidget(saveTo_, 3, 0);
  grid->addWidget(browse_, 3, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(closeWhenFinished_);
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);
}

void SingleDownloadWindow::Later(std::function<void()> fn) {
  // Queued on this object, so fn runs on the window's thread from its event loop even when called
  // from the worker.
  QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

void SingleDownloadWindow::InstallHooks() {
  DownloadHooks& h = downloader_->hooks;
  h.connecting = [this](const std::string& text) {
    // The text is converted on the worker's thread and copied into the lambda; only setWindowTitle
    // runs later.
    Later([this, t = ToQString(text)] { setWindowTitle(t); });
  };
  // Progress updates the title the same way as the connecting text does.
  h.progress = h.connecting;
  h.remoteSize = [this](unsigned long long size, const std::string& text) {
    // A zero size or an empty text puts the plain "Remote file" label back.
    const QString t = size == 0 || text.empty()
                          ? QString("Remote file")
                          : QString("Remote file: %1").arg(ToQString(text).trimmed());
    Later([this, t] { remoteLabel_->setText(t); });
  };
  // Asked through the port, which shows it on the window thread while the
  // worker waits.
  h.followRedirect = [this](const std::string& target) {
    // Returns true only when the user answers Yes.
    return ui_.MessageBox(Format("Redirected to:\r\n%s\r\nRead redirected page ?", target.c_str()),
                          kProgramName, MsgIcon::kQuestion, MsgButtons::kYesNo) == MsgAnswer::kYes;
  };
  // The result is copied into the queued call, so it outlives the worker's reference.
  downloader_->ended = [this](const DownloadResult& r) { Later([this, r] { Ended(r); }); };
}

bool SingleDownloadWindow::closeWhenFinished() const {
  return closeWhenFinished_->isChecked();
}

void SingleDownloadWindow::SetCloseWhenFinished(bool on) {
  closeWhenFinished_->setChecked(on);
}

void SingleDownloadWindow::ProposeClicked() {
  // Editing actions are ignored while a download runs; ShowRunning also disables their controls.
  if (downloader_->running()) return;
  std::string local;
  std::string parent;
  BuildLocalFileName(downloadDir_, local, &parent, TrimmedText(url_), 48, false);
  // The proposal goes through MakeFileNameFree with the parent name from BuildLocalFileName, so it
  // may differ from the constructor's proposal.
  MakeFileNameFree(ui_, local, parent, true);
  saveTo_->setText(ToQString(local));
}

void SingleDownloadWindow::BrowseClicked() {
  if (downloader_->running()) return;
  const QString chosen = QFileDialog::getSaveFileName(this, "Save to", saveTo_->text());
  if (!chosen.isEmpty()) saveTo_->setText(chosen);
}

void SingleDownloadWindow::OkClicked() {
  if (downloader_->running()) return;
  std::string url = TrimmedText(url_);
  // URLs shorter than 7 characters are ignored without a message.
  if (url.size() < 7) return;
  if (url.rfind("http", 0) != 0 && url.rfind("ftp:", 0) != 0) url = "http://" + url;
  std::string path = TrimmedText(saveTo_);
  // Save paths shorter than 4 characters are ignored without a message.
  if (path.size() < 4) return;
  // The folder of the save path without trailing slashes; a bare file name has no folder, so dir
  // is empty and the click stops.
  const std::string dir = FolderOf(std::filesystem::path(path).parent_path().string());
  if (dir.empty() || !EnsureDirectory(&ui_, dir, true)) return;
  // A false from MakeFileNameFree, for an existing file, stops the start.
  if (!MakeFileNameFree(ui_, path, {}, false)) return;
  // The folder becomes the base for later proposals and is reported to the owner.
  downloadDir_ = dir;
  if (downloadDirectoryChanged) downloadDirectoryChanged(dir);

  // baseOptions supplies the rest of the transfer settings; only the fields below are set on each
  // click.
  DownloadOptions o = baseOptions;
  o.url = url;
  o.localFile = path;
  o.downloadDirectory = dir;
  o.parentName.clear();
  // The user agreed to replace an existing file above.
  o.uniqueName = false;
  o.reflectPaths = false;
  // Clears the icon and texts left by an earlier run.
  setWindowIcon(QIcon());
  setWindowTitle("Connect to server");
  remoteLabel_->setText("Remote file");
  ShowRunning(true);
  // If the worker does not start, the controls and caption return to idle, since no result will
  // arrive.
  if (!downloader_->Start(o)) {
    ShowRunning(false);
    setWindowTitle(kCaption);
  }
}

void SingleDownloadWindow::CancelClicked() {
  // While running, "&Cancel" only asks the worker to stop; the window stays open until the next
  // "&Cancel".
  if (downloader_->running()) {
    downloader_->Stop();
    return;
  }
  close();
}

// Escape calls reject(); routing it to CancelClicked makes Escape stop a run rather than close the
// window.
void SingleDownloadWindow::reject() {
  CancelClicked();
}

void SingleDownloadWindow::ShowRunning(bool running) {
  // "&Cancel" and the close-when-finished box stay enabled during a run.
  for (QWidget* w : std::initializer_list<QWidget*>{url_, propose_, saveTo_, browse_, ok_})
    w->setEnabled(!running);
}

void SingleDownloadWindow::Ended(const DownloadResult& r) {
  // A new run may have started between the worker's end and this call.
  if (downloader_->running()) return;
  const bool stored = r.outcome == DownloadOutcome::kStored;
  emit downloadEnded(stored);
  // The main window's status bar keeps what was stored after this window goes.
  if (stored) ui_.SetStatusPart(1, "Downloaded: " + r.localFile);
  // Closing here skips the idle reset below; the close goes through closeEvent.
  if (stored && closeWhenFinished_->isChecked()) {
    close();
    return;
  }
  ShowRunning(false);
  // A file that was too large ends quietly: only the final text is shown, with no error box.
  if (stored || r.outcome == DownloadOutcome::kTooLarge) {
    if (!r.finalText.empty()) setWindowTitle(ToQString(r.finalText));
  } else if (!r.message.empty()) {
    ShowEndedWithError(this, r.message);
    // A failure is said in a box, not only in the title.
    if (r.messageBox || r.outcome == DownloadOutcome::kFailed)
      ui_.MessageBox(r.message, "Error", MsgIcon::kError, MsgButtons::kOk);
  } else if (r.outcome == DownloadOutcome::kFailed) {
    // Without a message, the failure text uses the status text, or the URL when that is empty.
    const std::string text = "Download failed: " + (r.statusText.empty() ? r.url : r.statusText);
    ShowEndedWithError(this, text);
    ui_.MessageBox(text, "Error", MsgIcon::kError, MsgButtons::kOk);
  } else if (!r.finalText.empty()) {
    setWindowTitle(ToQString(r.finalText));
  }
}

void SingleDownloadWindow::closeEvent(QCloseEvent* event) {
  // The worker may be waiting for a question on this thread: keep serving
  // events while it ends.
  downloader_->Stop();
  // Polls events in 20 ms batches with 5 ms pauses until the worker reports it has stopped; Wait
  // then joins it.
  while (downloader_->running()) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  downloader_->Wait();
  // Always accepted: once the worker is done, nothing holds the window open.
  event->accept();
}

// ================================================================ batch

BatchDownloadWindow::BatchDownloadWindow(UiPort& ui, BatchDownloadSettings defaults,
                                         bool closeWhenFinished, QWidget* parent)
    : QDialog(parent), ui_(ui), defaults_(std::move(defaults)) {
  setObjectName("BDOWNDLG");
  setWindowTitle(kCaption);
  setSizeGripEnabled(true);
  setWindowFlag(Qt::WindowMinMaxButtonsHint, true);
  // The batch window always uses the fixed kBatchDownloadSlot rather than a claimed one.
  Slot(kBatchDownloadSlot).state.store(kSlotReady);
  // The list gets its columns before the downloader and the model use it.
  SetupBatchDownloadList(list_);
  downloader_ = std::make_unique<BatchDownloader>(list_, kBatchDownloadSlot);
  BuildControls();
  // The caller's choice replaces the box's built-in default of true.
  closeWhenFinished_->setChecked(closeWhenFinished);
  InstallHooks();
  // Built after the buttons exist, because it is handed ok_ and skip_.
  passClock_ = new PassClock(
      this, [this] { return downloader_->running(); },
      [this]() -> TransferSlot& { return downloader_->slot(); },
      [this] { downloader_->DelayTick(); }, ok_, skip_);
  resize(720, 480);
}

BatchDownloadWindow::~BatchDownloadWindow() {
  // The clock stops first, so it no longer ticks into a downloader that is stopping.
  passClock_->Stop();
  downloader_->Stop();
  downloader_->Wait();
  downloader_.reset();
  // The table goes before the store its model reads.
  table_->setModel(nullptr);
  delete model_;
  model_ = nullptr;
  Slot(kBatchDownloadSlot).state.store(kSlotFree);
}

void BatchDownloadWindow::BuildControls() {
  frame_ = new QGroupBox(this);
  frame_->setObjectName("frame");
  table_ = new QTableView(frame_);
  table_->setObjectName("list");
  model_ = new ListModel(list_, this);
  ShowListModel(table_, model_);
  // Only positive stored widths are applied; other columns keep the view's default.
  for (int c = 0; c < list_.ColumnCount(); ++c)
    if (list_.ColumnWidth(c) > 0) table_->setColumnWidth(c, list_.ColumnWidth(c));
  // Every selection change is copied into list_, which the worker reads.
  connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { SyncSelectionToStore(); });
  auto* frameLayout = new QVBoxLayout(frame_);
  frameLayout->addWidget(table_);

  retries_ = NewSpin("retries", 0, 9999, 0);
  delay_ = NewSpin("delay", 0, 99999, 0);
  // Only the size limit starts from the defaults; retries and delay start at 0.
  maxSize_ = NewSpin("maxSize", 0, 999999999, defaults_.maxSizeKb);
  reflectPaths_ = NewCheck("Reflect &Paths", "reflectPaths", defaults_.reflectPaths);
  closeWhenFinished_ = NewCheck("Close &when finished", "closeWhenFinished", true);
  selectedNext_ = NewCheck("Selected item &next", "selectedNext", false);
  logUrl_ = NewCheck("Log &Url", "logUrl", defaults_.logUrl);
  // The spin boxes write through to the fields the worker reads, so edits made during a run take
  // effect.
  connect(retries_, &QSpinBox::valueChanged, this, [this](int v) { retriesValue_.store(v); });
  connect(delay_, &QSpinBox::valueChanged, this, [this](int v) { delayValue_.store(v); });
  connect(maxSize_, &QSpinBox::valueChanged, this, [this](int v) { maxSizeValue_.store(v); });
  connect(selectedNext_, &QCheckBox::toggled, this,
          [this](bool on) { selectedNextValue_.store(on); });
  // The starting values are copied as well, because valueChanged fires only on a change.
  retriesValue_.store(retries_->value());
  delayValue_.store(delay_->value());
  maxSizeValue_.store(maxSize_->value());

  status_ = new QLabel("Status:");
  status_->setObjectName("status");
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  count_ = new QLabel("Retrieved:");
  count_->setObjectName("count");
  // Wide enough for "Retrieved:" with two five-digit numbers, so the layout does not shift as the
  // count grows.
  count_->setMinimumWidth(count_->fontMetrics().horizontalAdvance("Retrieved: 00000/00000"));
  proxy_ = new QLabel("Proxy:");
  proxy_->setObjectName("proxy");
  file_ = new QLabel;
  file_->setObjectName("file");
  file_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* saveLabel = new QLabel("Save to:");
  saveTo_ = new QLineEdit(ToQString(defaults_.directory));
  saveTo_->setObjectName("saveTo");
  saveTo_->setMaxLength(1023);
  saveLabel->setBuddy(saveTo_);
  browse_ = NewSmallButton("browse", "...");
  connect(browse_, &QToolButton::clicked, this, &BatchDownloadWindow::BrowseClicked);

  const PassButtons pass = NewPassButtons();
  ok_ = pass.ok;
  skip_ = pass.skip;
  cancel_ = pass.cancel;
  proxies_ = NewButton("&Proxies", "proxies");
  connect(ok_, &QPushButton::clicked, this, &BatchDownloadWindow::OkClicked);
  connect(skip_, &QPushButton::clicked, this, &BatchDownloadWindow::SkipClicked);
  connect(cancel_, &QPushButton::clicked, this, &BatchDownloadWindow::CancelClicked);
  connect(proxies_, &QPushButton::clicked, this, [this] {
    // Without a proxiesClicked handler the button does nothing.
    if (proxiesClicked) proxiesClicked();
  });

  auto* numbers = new QHBoxLayout;
  auto addLabelled = [numbers](const char* text, QWidget* w) {
    auto* label = new QLabel(text);
    label->setBuddy(w);
    numbers->addWidget(label);
    numbers->addWidget(w);
  };
  addLabelled("Retries:", retries_);
  addLabelled("Delay (sec)", delay_);
  addLabelled("Max.Size (KB)", maxSize_);
  numbers->addStretch();

  auto* checks = new QHBoxLayout;
  for (QCheckBox* c : {reflectPaths_, closeWhenFinished_, selectedNext_, logUrl_})
    checks->addWidget(c);
  checks->addStretch();

  auto* save = new QHBoxLayout;
  save->addWidget(saveLabel);
  save->addWidget(saveTo_, 1);
  save->addWidget(browse_);

  auto* state = new QHBoxLayout;
  state->addWidget(status_, 1);
  state->addWidget(count_);
  auto* place = new QHBoxLayout;
  place->addWidget(file_, 1);
  place->addWidget(proxy_);

  // "&Ok" and "&Skip" share one place: only one of them is shown.
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ok_);
  buttons->addWidget(skip_);
  buttons->addWidget(cancel_);
  buttons->addStretch();
  buttons->addWidget(proxies_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(frame_, 1);
  layout->addLayout(numbers);
  layout->addLayout(checks);
  layout->addLayout(save);
  layout->addLayout(place);
  layout->addLayout(state);
  layout->addLayout(buttons);
}

void BatchDownloadWindow::Later(std::function<void()> fn) {
  QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

void BatchDownloadWindow::SetCaption(const QString& text) {
  // In unattended mode the plain caption gets kProgramName and " - " in front; any other text is
  // shown as it is.
  if (unattended_ && text == kCaption)
    setWindowTitle(QString("%1 - %2").arg(kProgramName, text));
  else
    setWindowTitle(text);
}

void BatchDownloadWindow::InstallHooks() {
  BatchDownloadHooks& h = downloader_->hooks;
  h.status = [this](const std::string& text) {
    Later([this, t = LabelText(text)] { status_->setText(t); });
  };
  h.count = [this](const std::string& text) {
    Later([this, t = LabelText(text)] { count_->setText(t); });
  };
  h.title = [this](const std::string& text) {
    Later([this, t = ToQString(text)] { SetCaption(t); });
  };
  h.frameCaption = [this](const std::string& text) {
    Later([this, t = ToQString(text)] { frame_->setTitle(t); });
  };
  h.fileText = [this](const std::string& text) {
    Later([this, t = ToQString(text)] { file_->setText(t); });
  };
  h.proxyText = [this](const std::string& text) {
    Later([this, t = LabelText(text)] { proxy_->setText(t); });
  };
  // Row selection is queued like the texts, so the view changes only on the window's thread.
  h.selectRow = [this](int row) { Later([this, row] { SelectTableRow(table_, model_, row); }); };
  // Called directly on the worker's thread, not queued: each returns the value the widgets last
  // stored.
  h.retries = [this] { return retriesValue_.load(); };
  // The field changes at once and the spin box later; the box's valueChanged then stores the same
  // n again.
  h.setRetries = [this](int n) {
    retriesValue_.store(n);
    Later([this, n] { retries_->setValue(n); });
  };
  h.delaySeconds = [this] { return delayValue_.load(); };
  h.maxSizeKb = [this] { return maxSizeValue_.load(); };
  h.selectedNext = [this] { return selectedNextValue_.load(); };
  // Same pattern: the worker's flag clears immediately, and the check box follows on the window's
  // thread.
  h.clearSelectedNext = [this] {
    selectedNextValue_.store(false);
    Later([this] { selectedNext_->setChecked(false); });
  };
  // The table's selection is copied into the store, which any thread may
  // read.
  h.firstSelectedRow = [this] { return list_.NextWithState(-1, kRowSelected); };
  // Without a nextProxy handler the worker gets an empty proxy.
  h.nextProxy = [this] { return nextProxy ? nextProxy() : std::string(); };
  h.dropProxy = [this](const std::string& p) {
    if (dropProxy) dropProxy(p);
  };
  h.ended = [this](const BatchDownloadEnd& e) { Later([this, e] { Ended(e); }); };
}

// Refused while a run is shown, returning 0 and adding nothing. Empty URLs are skipped: {"a", "",
// "b"} appends two rows and returns 2.
int BatchDownloadWindow::FillFromUrls(const std::vector<std::string>& urls) {
  if (runShown_) return 0;
  int added = 0;
  for (const std::string& u : urls) {
    if (u.empty()) continue;
    list_.InsertRow(list_.RowCount(), u, 0, 0);
    ++added;
  }
  // One refresh after all the inserts.
  model_->Refresh();
  return added;
}

BatchDownloadSettings BatchDownloadWindow::settings() const {
  // Starts from the defaults, so fields the window does not edit pass through unchanged.
  BatchDownloadSettings s = defaults_;
  s.directory = FolderOf(TrimmedText(saveTo_));
  s.reflectPaths = reflectPaths_->isChecked();
  s.logUrl = logUrl_->isChecked();
  s.maxSizeKb = maxSize_->value();
  return s;
}

bool BatchDownloadWindow::closeWhenFinished() const {
  return closeWhenFinished_->isChecked();
}

void BatchDownloadWindow::SetUnattended(bool on) {
  // Only the switch from attended to unattended shifts the window, by 20 and 14 pixels; setting it
  // again does not move it further.
  if (on && !unattended_) move(pos() + QPoint(20, 14));
  unattended_ = on;
  // Re-captions so the program-name prefix appears or goes.
  SetCaption(kCaption);
}

// ---------------------------------------------------------------- buttons

void BatchDownloadWindow::OkClicked() {
  if (runShown_) {
    passClock_->EndPause();  // between passes "&Ok" ends the delay
    return;
  }
  // An empty list gives nothing to download.
  if (list_.RowCount() == 0) return;
  status_->setText("Status:");
  count_->setText("Retrieved:");
  SetCaption(kCaption);
  setWindowIcon(QIcon());
  int row = 0;
  // With "Selected item next" the run starts at the first selected row; a negative result, with
  // nothing selected, becomes row 0.
  if (selectedNext_->isChecked()) row = std::max(0, list_.NextWithState(-1, kRowSelected));
  // The choice applies to one start only.
  selectedNext_->setChecked(false);
  // A start row whose remote-file cell has 4 or fewer non-blank characters stops the start.
  if (TrimBlanks(list_.CellText(row, kBdRemoteFile)).size() <= 4) return;
  BatchDownloadSettings s = settings();
  // An empty folder, or a false from EnsureDirectory, stops the start before anything runs.
  if (s.directory.empty() || !EnsureDirectory(&ui_, s.directory, true)) return;
  if (downloadDirectoryChanged) downloadDirectoryChanged(s.directory);
  // Read while the run goes on, so switching the list on or off takes effect.
  downloader_->hooks.useProxyList = useProxyList;
  ShowRunning(true);
  // If the worker does not start, the idle controls come back, since no end will arrive.
  if (!downloader_->Start(row, s)) ShowRunning(false);
}

void BatchDownloadWindow::SkipClicked() {
  // "&Skip" has an effect only while the worker runs.
  if (downloader_->running()) downloader_->Skip();
}

void BatchDownloadWindow::CancelClicked() {
  if (downloader_->running()) {
    downloader_->Stop();
    return;
  }
  // AsksBeforeClosing decides from the row count whether to ask; any answer but Yes keeps the
  // window open.
  if (AsksBeforeClosing(list_.RowCount()) &&
      ui_.MessageBox("Close Batch Download Window ?", kProgramName, MsgIcon::kQuestion,
                     MsgButtons::kYesNo) != MsgAnswer::kYes)
    return;
  close();
}

void BatchDownloadWindow::BrowseClicked() {
  if (runShown_) return;
  const QString chosen =
      QFileDialog::getExistingDirectory(this, "Select Directory", saveTo_->text());
  if (!chosen.isEmpty()) saveTo_->setText(chosen);
}

void BatchDownloadWindow::reject() {
  CancelClicked();
}

void BatchDownloadWindow::closeEvent(QCloseEvent* event) {
  // A run is stopped; its worker may still queue texts here, so keep
  // serving events while it ends.
  downloader_->Stop();
  while (downloader_->running()) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  downloader_->Wait();
  passClock_->Stop();
  event->accept();
  // Emitted after the event is accepted, once the worker has ended.
  emit closed();
}

// ---------------------------------------------------------------- the run

void BatchDownloadWindow::ShowRunning(bool running) {
  // runShown_ is the window's own record of a run. It gates FillFromUrls, BrowseClicked and
  // OkClicked's pause handling, separately from the worker's running().
  runShown_ = running;
  // "&Ok" and "&Skip" swap in their shared place.
  ok_->setVisible(!running);
  skip_->setVisible(running);
  for (QWidget* w : std::initializer_list<QWidget*>{saveTo_, browse_, reflectPaths_, logUrl_})
    w->setEnabled(!running);
  if (running)
    passClock_->Start();
  else
    passClock_->Stop();
}

void BatchDownloadWindow::Ended(const BatchDownloadEnd& end) {
  // A stale end: a new run started after this result was queued.
  if (downloader_->running()) return;
  ShowRunning(false);
  model_->Refresh();
  // Whether the run ended on a stop request is read from the slot's state.
  const bool stopped = Slot(kBatchDownloadSlot).state.load() == kSlotStopRequested;
  // The idle status text is stamped with the current time.
  status_->setText(ToQString(IdleStatusText(std::time(nullptr))));
  if (!end.ok) {
    ShowEndedWithError(this, end.message);
    if (end.messageBox) ui_.MessageBox(end.message, "Error", MsgIcon::kError, MsgButtons::kOk);
  } else if (stopped) {
    SetCaption(kCaption);
    setWindowIcon(QIcon());
  }
  emit runEnded(end.ok);
  // Closes only after a run that succeeded, was not stopped and left the list empty, and only
  // while the box is checked.
  if (end.ok && !stopped && list_.RowCount() == 0 && closeWhenFinished_->isChecked()) close();
}

// ---------------------------------------------------------------- selection

void BatchDownloadWindow::SyncSelectionToStore() {
  // Clears the selected and focused flags (row -1), then sets them again from the view, so the
  // store matches the table.
  list_.SetState(-1, kRowSelected | kRowFocused, 0);
  for (const QModelIndex& i : table_->selectionModel()->selectedRows())
    list_.SetState(i.row(), kRowSelected, kRowSelected);
  const QModelIndex current = table_->currentIndex();
  if (current.isValid()) list_.SetState(current.row(), kRowFocused, kRowFocused);
}

}  // namespace lt::qt
