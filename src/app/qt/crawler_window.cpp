/*
 * Runs a Crawler worker on another thread and shows it as a window of two list tables and the
 * run's controls. The constructor prepares the list stores, builds the Crawler over them, lays out
 * the controls and installs hooks. Through those hooks the worker queues text and selection
 * changes back to this thread and reads control values from atomics that signal connections keep
 * current. Begin stores a set-up, and Start copies the controls into it and launches the worker.
 * Ended, queued by the worker's end hook, brings back the idle buttons and refreshes the tables.
 * Teardown stops and waits for the worker before the models and stores it reads are removed.
 */
#include "app/qt/crawler_window.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTableView>
#include <QThread>
#include <QToolButton>
#include <algorithm>
#include <ctime>

#include "app/qt/list_model.h"
#include "app/qt/qt_text.h"
#include "app/qt/tool_window.h"
#include "net/download.h"
#include "net/transfer.h"

namespace lt::qt {

namespace {

// CancelClicked passes Stop whether the button reads kPauseText; ShowRunning(true) sets that text,
// so during a shown run the comparison is true.
constexpr char kCancelText[] = "&Cancel";
constexpr char kPauseText[] = "&Pause";

// The folder as the run wants it: trimmed and ending in "/" (empty stays
// empty).
std::string DirectoryWithSlash(const QString& text) {
  // For example "  out " becomes "out/", and "out/" stays as it is.
  std::string dir = FromQString(text.trimmed());
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

// Drops trailing slashes but keeps a lone "/", so "/data//" becomes "/data" and "/" stays "/";
// Start hands this form to EnsureDirectory.
std::string WithoutSlash(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

}  // namespace

CrawlerWindow::CrawlerWindow(UiPort& ui, MainList& mainList, bool linkFollowing, QWidget* parent)
    : QDialog(parent), ui_(ui), linkFollowing_(linkFollowing) {
  setObjectName("CRAWLDLG");
  setWindowTitle(kCaption);
  setSizeGripEnabled(true);
  setWindowFlag(Qt::WindowMinMaxButtonsHint, true);
  Slot(kCrawlerSlot).state.store(kSlotReady);
  // Without link following, the one visible list takes the job-list layout and jobs_ gets no setup
  // of its own.
  if (linkFollowing_) {
    SetupCrawlLinkList(links_);
    SetupCrawlJobList(jobs_);
  } else {
    SetupCrawlJobList(links_);
  }
  crawler_ = std::make_unique<Crawler>(mainList, links_, jobs_);
  BuildControls();
  InstallHooks();
  // Created after BuildControls because it is given the ok_ and skip_ buttons; its callbacks reach
  // the worker only through crawler_.
  passClock_ = new PassClock(
      this, [this] { return crawler_->running(); },
      [this]() -> TransferSlot& { return crawler_->slot(); }, [this] { crawler_->DelayTick(); },
      ok_, skip_);
  resize(760, 540);
}

CrawlerWindow::~CrawlerWindow() {
  passClock_->Stop();
  // The worker's hooks use this window and its lists: it ends first.
  crawler_->Stop(false);
  crawler_->Wait();
  crawler_.reset();
  // The tables go before the stores their models read.
  linksTable_->setModel(nullptr);
  jobsTable_->setModel(nullptr);
  delete linksModel_;
  delete jobsModel_;
  linksModel_ = jobsModel_ = nullptr;
  // The slot is freed only once the worker and the models are gone.
  Slot(kCrawlerSlot).state.store(kSlotFree);
}

// The model is parented to this window and returned through `model`; a column whose store width is
// zero or less keeps Qt's default width.
QTableView* CrawlerWindow::NewTable(const char* name, ListView& list, ListModel** model) {
  auto* table = new QTableView;
  table->setObjectName(name);
  *model = new ListModel(list, this);
  ShowListModel(table, *model);
  for (int c = 0; c < list.ColumnCount(); ++c)
    if (list.ColumnWidth(c) > 0) table->setColumnWidth(c, list.ColumnWidth(c));
  return table;
}

void CrawlerWindow::BuildControls() {
  frame_ = new QGroupBox(this);
  frame_->setObjectName("frame");
  splitter_ = new QSplitter(Qt::Vertical, frame_);
  splitter_->setObjectName("splitter");
  linksTable_ = NewTable("links", links_, &linksModel_);
  jobsTable_ = NewTable("jobs", jobs_, &jobsModel_);
  splitter_->addWidget(linksTable_);
  splitter_->addWidget(jobsTable_);
  // The page table gets three parts of the height to the job table's one.
  splitter_->setStretchFactor(0, 3);
  splitter_->setStretchFactor(1, 1);
  jobsTable_->setVisible(linkFollowing_);
  // Each selection change is copied into links_, so the worker reads the selection from the store
  // and never from the widget.
  connect(linksTable_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { SyncSelectionToStore(); });
  auto* frameLayout = new QVBoxLayout(frame_);
  frameLayout->addWidget(splitter_);

  retries_ = NewSpin("retries", 0, 9999, 0);
  delay_ = NewSpin("delay", 0, 99999, 0);
  closeWhenFinished_ = NewCheck("Close &when finished", "closeWhenFinished", false);
  selectedNext_ = NewCheck("Selected item &next", "selectedNext", false);
  collectBaseUrls_ = NewCheck("Collect &Base Urls", "collectBaseUrls", false);
  saveToDirectory_ = NewCheck("Save to directory", "saveToDirectory", false);
  directory_ = new QLineEdit;
  directory_->setObjectName("directory");
  directory_->setMaxLength(1023);
  browse_ = NewSmallButton("browse", "...");
  // These connections keep the atomics in step with the controls, including the changes Begin and
  // the hooks make, so the worker reads values without touching widgets; "Close when finished" has
  // no atomic because only Ended, on this thread, reads it.
  connect(retries_, &QSpinBox::valueChanged, this, [this](int v) { retriesValue_.store(v); });
  connect(delay_, &QSpinBox::valueChanged, this, [this](int v) { delayValue_.store(v); });
  connect(selectedNext_, &QCheckBox::toggled, this,
          [this](bool on) { selectedNextValue_.store(on); });
  connect(collectBaseUrls_, &QCheckBox::toggled, this,
          [this](bool on) { collectBaseUrlsValue_.store(on); });
  connect(saveToDirectory_, &QCheckBox::toggled, this, [this] { UpdateSaveControls(); });
  connect(browse_, &QToolButton::clicked, this, &CrawlerWindow::BrowseClicked);

  status_ = NewLabel("Status:", "status");
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  count_ = NewLabel("Retrieved:", "count");
  // The minimum width fits five-digit counts, so the label does not resize the row as the numbers
  // grow.
  count_->setMinimumWidth(count_->fontMetrics().horizontalAdvance("Retrieved: 00000/00000"));
  proxy_ = NewLabel("Proxy:", "proxy");

  const PassButtons pass = NewPassButtons();
  ok_ = pass.ok;
  skip_ = pass.skip;
  cancel_ = pass.cancel;
  proxies_ = NewButton("&Proxies", "proxies");
  connect(ok_, &QPushButton::clicked, this, &CrawlerWindow::OkClicked);
  connect(skip_, &QPushButton::clicked, this, &CrawlerWindow::SkipClicked);
  connect(cancel_, &QPushButton::clicked, this, &CrawlerWindow::CancelClicked);
  connect(proxies_, &QPushButton::clicked, this, [this] {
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
  addLabelled("Delay(sec):", delay_);
  numbers->addSpacing(12);
  for (QCheckBox* c : {closeWhenFinished_, selectedNext_, collectBaseUrls_}) numbers->addWidget(c);
  numbers->addStretch();

  auto* save = new QHBoxLayout;
  save->addWidget(saveToDirectory_);
  save->addWidget(directory_, 1);
  save->addWidget(browse_);

  auto* state = new QHBoxLayout;
  state->addWidget(status_, 1);
  state->addWidget(count_);
  state->addWidget(proxy_);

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
  layout->addLayout(save);
  layout->addLayout(state);
  layout->addLayout(buttons);
  // Sets the first enabled state of the folder box and "..." to match the unchecked box.
  UpdateSaveControls();
}

// The lambdas capture `this`, which is why every path that ends the window stops and waits for the
// worker first.
void CrawlerWindow::Later(std::function<void()> fn) {
  QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

void CrawlerWindow::InstallHooks() {
  CrawlHooks& h = crawler_->hooks;
  // Text is converted on the worker thread; only the widget update is queued.
  h.status = [this](const std::string& text) {
    Later([this, t = LabelText(text)] { status_->setText(t); });
  };
  h.count = [this](const std::string& text) {
    Later([this, t = LabelText(text)] { count_->setText(t); });
  };
  h.title = [this](const std::string& text) {
    Later([this, t = ToQString(text)] { setWindowTitle(t); });
  };
  h.frameCaption = [this](const std::string& text) {
    Later([this, t = ToQString(text)] { frame_->setTitle(t); });
  };
  h.proxyText = [this](const std::string& text) {
    Later([this, t = LabelText(text)] { proxy_->setText(t); });
  };
  h.selectRow = [this](int row) {
    Later([this, row] { SelectTableRow(linksTable_, linksModel_, row); });
  };
  // Value hooks read atomics and return at once, without waiting for this thread.
  h.retries = [this] { return retriesValue_.load(); };
  h.setRetries = [this](int n) {
    // The atomic is stored at once, so the worker's next read sees the new count before the queued
    // spin box update runs.
    retriesValue_.store(n);
    Later([this, n] { retries_->setValue(n); });
  };
  h.delaySeconds = [this] { return delayValue_.load(); };
  h.selectedNext = [this] { return selectedNextValue_.load(); };
  h.clearSelectedNext = [this] {
    selectedNextValue_.store(false);
    Later([this] { selectedNext_->setChecked(false); });
  };
  // The table's selection is copied into the store, which any thread may
  // read.
  h.firstSelectedRow = [this] { return links_.NextWithState(-1, kRowSelected); };
  // A null callback gives an empty proxy string.
  h.nextProxy = [this] { return nextProxy ? nextProxy() : std::string(); };
  h.dropProxy = [this](const std::string& p) {
    if (dropProxy) dropProxy(p);
  };
  // With no callback, this is the value Start stored, or true once switchToProxyList has run.
  h.useProxyList = [this] { return useProxyList ? useProxyList() : useProxyListValue_.load(); };
  h.switchToProxyList = [this] {
    useProxyListValue_.store(true);
    Later([this] {
      if (switchToProxyList) switchToProxyList();
    });
  };
  h.collectBaseUrls = [this] { return collectBaseUrlsValue_.load(); };
  // The end is copied into the queued call, since the worker's object may not outlive it.
  h.ended = [this](const CrawlEnd& e) { Later([this, e] { Ended(e); }); };
}

// ---------------------------------------------------------------- starting

void CrawlerWindow::Begin(const CrawlerSetup& setup, const CrawlRun& run, bool startNow) {
  // Ignored while a run is shown, so a running crawl keeps its set-up.
  if (runShown_) return;
  setup_ = setup;
  run_ = run;
  saveToDirectory_->setChecked(setup.saveFiles);
  directory_->setText(ToQString(run.saveDirectory));
  // An out-of-range delay is pinned into the spin box range, so 150000 shows as 99999 and a
  // negative value as 0.
  delay_->setValue(std::clamp(setup.delaySeconds, 0, delay_->maximum()));
  collectBaseUrls_->setChecked(setup.collectBaseUrls);
  UpdateSaveControls();
  if (startNow) Start(true);
}

bool CrawlerWindow::Start(bool fresh) {
  if (runShown_ || crawler_->running()) return false;
  CrawlerSetup s = setup_;
  CrawlRun r = run_;
  s.saveFiles = saveToDirectory_->isChecked();
  r.saveDirectory = DirectoryWithSlash(directory_->text());
  // Saving needs a folder that exists or can be made: an empty box or a failed EnsureDirectory
  // stops the start before anything is stored.
  if (s.saveFiles &&
      (r.saveDirectory.empty() || !EnsureDirectory(&ui_, WithoutSlash(r.saveDirectory), true)))
    return false;
  s.delaySeconds = delay_->value();
  s.collectBaseUrls = collectBaseUrls_->isChecked();
  r.fromJob = r.fromJob || fromJob;

  // With "Selected item next" the run begins at the first selected row; a negative result means
  // none is selected and maps to row 0. The box then clears, so the choice applies to one start
  // only.
  int row = 0;
  if (selectedNext_->isChecked()) row = std::max(0, links_.NextWithState(-1, kRowSelected));
  selectedNext_->setChecked(false);

  // Stored before the worker starts, so setup() and run() give these values even if the start
  // fails.
  setup_ = s;
  run_ = r;
  useProxyListValue_.store(r.useProxyList);
  collectBaseUrlsValue_.store(s.collectBaseUrls);
  status_->setText("Status:");
  count_->setText("Retrieved:");
  setWindowTitle(kCaption);
  // A stopped run leaves the slot asking for the stop; a new one needs it
  // ready.
  Slot(kCrawlerSlot).state.store(kSlotReady);
  ShowRunning(true);
  // If the worker does not start, the idle controls come back and started_ keeps its old value.
  if (!crawler_->Start(s, r, fresh, row)) {
    ShowRunning(false);
    return false;
  }
  started_ = true;
  return true;
}

// ---------------------------------------------------------------- buttons

void CrawlerWindow::OkClicked() {
  if (runShown_) {
    // While the worker waits, "&Ok" ends the wait.
    passClock_->EndPause();
    return;
  }
  // A paused run goes on with what it found so far; the first run starts
  // afresh.
  Start(!started_ && !crawler_->paused());
}

void CrawlerWindow::SkipClicked() {
  if (crawler_->running()) crawler_->Skip();
}

void CrawlerWindow::CancelClicked() {
  if (runShown_) {
    if (crawler_->running()) crawler_->Stop(cancel_->text() == kPauseText);
    return;
  }
  // Asks only outside job runs and only with more than 8 rows: 9 rows ask, 8 close at once.
  if (!fromJob && AsksBeforeClosing(links_.RowCount()) &&
      ui_.MessageBox("Close Read Internet Files Window ?", kCaption, MsgIcon::kQuestion,
                     MsgButtons::kYesNo) != MsgAnswer::kYes)
    return;
  close();
}

void CrawlerWindow::BrowseClicked() {
  if (runShown_) return;
  const QString chosen =
      QFileDialog::getExistingDirectory(this, "Select Directory", directory_->text());
  // The chosen folder gets its trailing slash, the form Start expects.
  if (!chosen.isEmpty()) directory_->setText(ToQString(DirectoryWithSlash(chosen)));
}

void CrawlerWindow::reject() {
  // Escape lands here, so during a run it pauses instead of closing the window.
  CancelClicked();
}

void CrawlerWindow::closeEvent(QCloseEvent* event) {
  // The run ends for good; its worker may still queue texts here or ask a
  // question on this thread, so keep serving events while it ends.
  crawler_->Stop(false);
  while (crawler_->running()) {
    // Events are served in 20 ms slices with 5 ms sleeps until the worker reports it has stopped.
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  crawler_->Wait();
  passClock_->Stop();
  event->accept();
  emit closed();
}

// ---------------------------------------------------------------- the run

void CrawlerWindow::UpdateSaveControls() {
  // The folder box and "..." are usable only when saving is on and no run is shown.
  const bool on = saveToDirectory_->isChecked() && !runShown_;
  directory_->setEnabled(on);
  browse_->setEnabled(on);
}

void CrawlerWindow::ShowRunning(bool running) {
  runShown_ = running;
  // "&Ok" and "&Skip" trade places, and the cancel button's text becomes the cue CancelClicked
  // reads.
  ok_->setVisible(!running);
  skip_->setVisible(running);
  cancel_->setText(running ? kPauseText : kCancelText);
  saveToDirectory_->setEnabled(!running);
  UpdateSaveControls();
  if (running)
    passClock_->Start();
  else
    passClock_->Stop();
}

void CrawlerWindow::Ended(const CrawlEnd& end) {
  // An end that arrives when no run is shown is dropped.
  if (!runShown_) return;
  // The worker tells its end as its last act; let it finish.
  crawler_->Wait();
  ShowRunning(false);
  linksModel_->Refresh();
  jobsModel_->Refresh();
  status_->setText(ToQString(IdleStatusText(std::time(nullptr))));
  // The title shows the message only for a failed end.
  if (!end.ok && !end.message.empty()) setWindowTitle(ToQString(end.message));
  emit runEnded(end.ok);
  if (end.messageBox && !end.message.empty())
    ui_.MessageBox(end.message, kCaption, end.ok ? MsgIcon::kInformation : MsgIcon::kError,
                   MsgButtons::kOk);
  if (onEnded) onEnded(end);
  // Closes only after a complete, unpaused, successful run that leaves no rows, and only with
  // "Close when finished" checked.
  if (end.ok && !crawler_->paused() && links_.RowCount() == 0 &&
      closeWhenFinished_->isChecked())
    close();
}

// ---------------------------------------------------------------- selection

void CrawlerWindow::SyncSelectionToStore() {
  // Clears both flags with row -1 first, so rows the user deselected lose them before the current
  // selection and focus are written back.
  links_.SetState(-1, kRowSelected | kRowFocused, 0);
  for (const QModelIndex& i : linksTable_->selectionModel()->selectedRows())
    links_.SetState(i.row(), kRowSelected, kRowSelected);
  const QModelIndex current = linksTable_->currentIndex();
  if (current.isValid()) links_.SetState(current.row(), kRowFocused, kRowFocused);
}

}  // namespace lt::qt
