/*
 * Implements the Test Url Status dialog on the window thread. The constructor marks the transfer
 * slot ready, builds the table over list_ through a ListModel, and installs the tester's hooks,
 * which only queue work back here or read atomics. A run goes from OkClicked through
 * tester_->Start to the ended hook, which queues RunEnded, while runShown_ and the PassClock keep
 * the buttons in step. Table selections are copied into list_ for the worker to read, and sorting
 * and deleting are refused during a run.
 */
#include "app/qt/url_status_window.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QTableView>
#include <QThread>
#include <QTime>
#include <algorithm>

#include "app/qt/list_model.h"
#include "app/qt/qt_text.h"
#include "app/qt/tool_window.h"
#include "platform/text.h"

namespace lt::qt {

UrlStatusWindow::UrlStatusWindow(Settings& settings, int slotIndex, QWidget* parent)
    : QDialog(parent), settings_(settings), slotIndex_(slotIndex) {
  setObjectName("VALIDDLG");
  setWindowTitle(kCaption);
  setSizeGripEnabled(true);
  setWindowFlag(Qt::WindowMinMaxButtonsHint, true);
  // The slot handed in is marked ready for this window, and the destructor frees it.
  Slot(slotIndex_).state.store(kSlotReady);
  SetupUrlStatusList(list_);
  // The tester needs list_ to exist, and it must itself exist before InstallHooks and the
  // PassClock, which both call into it.
  tester_ = std::make_unique<UrlStatusTester>(list_, slotIndex_);
  BuildControls();
  InstallHooks();
  // Built after BuildControls because it needs ok_ and skip_.
  passClock_ = new PassClock(
      this, [this] { return tester_->running(); },
      [this]() -> TransferSlot& { return tester_->slot(); }, [this] { tester_->DelayTick(); },
      ok_, skip_);
  // Wide enough for every column (within the screen).
  int columns = 0;
  for (int c = 0; c < model_->columnCount(); ++c) columns += table_->columnWidth(c);
  const int wanted = columns + 90;  // the frame, the margins and the scroll bar
  const QScreen* shown = screen();
  // Without a screen, 1240 is assumed as the room.
  const int room = shown ? shown->availableGeometry().width() - 40 : 1240;
  // For example, columns totalling 900 want 990, and with 1920 available the room is 1880, so the
  // width is 990; columns of 500 want 590 and are raised to 760.
  resize(std::max(760, std::min(wanted, room)), 480);
}

UrlStatusWindow::~UrlStatusWindow() {
  // Stopped first because its lambdas call tester_, which is reset below while the clock lives on
  // as a child of this window.
  passClock_->Stop();
  // The worker calls the hooks, which use this window: it ends first.
  tester_->Cancel();
  tester_->Wait();
  tester_.reset();
  // The table goes before the store its model reads.
  table_->setModel(nullptr);
  delete model_;
  model_ = nullptr;
  // The slot is freed only after the worker has ended.
  Slot(slotIndex_).state.store(kSlotFree);
}

void UrlStatusWindow::BuildControls() {
  frame_ = new QGroupBox(this);
  frame_->setObjectName("frame");
  table_ = new QTableView(frame_);
  table_->setObjectName("list");
  // The model reads list_ directly; changes made to list_ reach the table when Refresh is called.
  model_ = new ListModel(list_, this);
  ShowListModel(table_, model_);
  // Only positive stored widths are applied, and other columns keep the table's default.
  for (int c = 0; c < list_.ColumnCount(); ++c)
    if (list_.ColumnWidth(c) > 0) table_->setColumnWidth(c, list_.ColumnWidth(c));
  // Each selection change is copied into list_, so the worker's hooks and the sort see it.
  connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { SyncSelectionToStore(); });
  table_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(table_, &QTableView::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu menu(this);
    QAction* save = menu.addAction("S&ave List as");
    QAction* copy = menu.addAction("&Copy List to Clipboard");
    menu.addSeparator();
    QAction* deleteOk = menu.addAction("Delete Ok&Items");
    const bool idle = !tester_->running();
    // Saving and Delete Ok Items need an idle worker; copying is allowed during a run, but like
    // saving it needs rows and a handler set by the owner.
    save->setEnabled(idle && saveList != nullptr && list_.RowCount() > 0);
    copy->setEnabled(copyList != nullptr && list_.RowCount() > 0);
    deleteOk->setEnabled(idle);
    QAction* chosen = menu.exec(table_->viewport()->mapToGlobal(at));
    // A dismissed menu returns null and matches no action.
    if (chosen == save) saveList(list_);
    if (chosen == copy) copyList(list_);
    if (chosen == deleteOk) DeleteOkClicked();
  });
  connect(table_->horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int column) { SortByColumn(column); });
  emptyHint_ = new QLabel(
      "The list is empty. To fill it, copy addresses or the HTML of a page to the clipboard and "
      "open \"Test Url Status\" again, or select rows of the main list and choose \"Test Url "
      "Status\" from its context menu.",
      frame_);
  emptyHint_->setObjectName("emptyHint");
  emptyHint_->setWordWrap(true);
  emptyHint_->setEnabled(false);  // shown greyed, as a hint
  // The hint follows the row count on every model refresh, and the next call sets it once for the
  // rows already present.
  connect(model_, &ListModel::refreshed, this,
          [this](int rows) { emptyHint_->setVisible(rows == 0); });
  emptyHint_->setVisible(list_.RowCount() == 0);
  auto* frameLayout = new QVBoxLayout(frame_);
  frameLayout->addWidget(emptyHint_);
  frameLayout->addWidget(table_);

  retries_ = NewSpin("retries", 0, 9999, 0);
  delay_ = NewSpin("delay", 0, 99999, 0);
  // The stored parallel count is clamped to 1..32 by NewSpin.
  parallel_ = NewSpin("parallel", 1, 32, settings_.inet.parallelTests);
  selectedNext_ = new QCheckBox("Selected item &next");
  selectedNext_->setObjectName("selectedNext");
  // Each change is stored in an atomic, so the worker reads current values without touching the
  // widgets.
  connect(retries_, &QSpinBox::valueChanged, this, [this](int v) { retriesValue_.store(v); });
  connect(delay_, &QSpinBox::valueChanged, this, [this](int v) { delayValue_.store(v); });
  connect(selectedNext_, &QCheckBox::toggled, this,
          [this](bool on) { selectedNextValue_.store(on); });
  // valueChanged does not fire for the starting values, so the atomics are seeded here.
  retriesValue_.store(retries_->value());
  delayValue_.store(delay_->value());
  selectedNextValue_.store(selectedNext_->isChecked());

  status_ = new QLabel("Status: Idle ...");
  status_->setObjectName("status");
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  count_ = new QLabel("OK Items:");
  count_->setObjectName("count");
  // Sized for the widest expected count text, so the row does not jump as the count grows.
  count_->setMinimumWidth(count_->fontMetrics().horizontalAdvance("Ok Items: 00000/00000"));

  const PassButtons pass = NewPassButtons();
  ok_ = pass.ok;
  skip_ = pass.skip;
  cancel_ = pass.cancel;
  deleteOk_ = NewButton("Delete Ok&Items", "deleteOk");
  connect(ok_, &QPushButton::clicked, this, &UrlStatusWindow::OkClicked);
  connect(skip_, &QPushButton::clicked, this, &UrlStatusWindow::SkipClicked);
  connect(cancel_, &QPushButton::clicked, this, &UrlStatusWindow::CancelClicked);
  connect(deleteOk_, &QPushButton::clicked, this, &UrlStatusWindow::DeleteOkClicked);

  auto* controls = new QHBoxLayout;
  auto addLabelled = [controls](const char* text, QWidget* w) {
    auto* label = new QLabel(text);
    label->setBuddy(w);
    controls->addWidget(label);
    controls->addWidget(w);
  };
  addLabelled("&Retries:", retries_);
  addLabelled("&Delay (sec)", delay_);
  addLabelled("&Parallel tests:", parallel_);
  parallel_->setToolTip(QString("Addresses tested at once; at most %1 of them on one host.")
                            .arg(kMaxTestsPerHost));
  controls->addWidget(selectedNext_);
  controls->addStretch();

  auto* state = new QHBoxLayout;
  state->addWidget(status_, 1);
  state->addWidget(count_);

  // "&Ok" and "&Skip" share one place: only one of them is shown.
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ok_);
  buttons->addWidget(skip_);
  buttons->addWidget(cancel_);
  buttons->addStretch();
  buttons->addWidget(deleteOk_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(frame_, 1);
  layout->addLayout(controls);
  layout->addLayout(state);
  layout->addLayout(buttons);
}

void UrlStatusWindow::Later(std::function<void()> fn) {
  QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

void UrlStatusWindow::InstallHooks() {
  UrlStatusHooks& h = tester_->hooks;
  h.status = [this](const std::string& text) {
    // The text is converted on the calling thread and the copy is queued, so the caller's string
    // is never used later.
    Later([this, t = ToQString(text)] { status_->setText(t); });
  };
  h.count = [this](const std::string& text) {
    Later([this, t = ToQString(text)] { count_->setText(t); });
  };
  h.title = [this](const std::string& text) {
    Later([this, t = ToQString(text)] { setWindowTitle(t); });
  };
  h.frameCaption = [this](const std::string& text) {
    Later([this, t = ToQString(text)] { frame_->setTitle(t); });
  };
  h.selectRow = [this](int row) { Later([this, row] { SelectRow(row); }); };
  // Read straight from the atomic, without waiting for the window thread.
  h.retries = [this] { return retriesValue_.load(); };
  h.setRetries = [this](int n) {
    // Stored at once so the worker's next read sees n before the queued spin update; that update
    // fires valueChanged, which stores the same n again.
    retriesValue_.store(n);
    Later([this, n] { retries_->setValue(n); });
  };
  h.delaySeconds = [this] { return delayValue_.load(); };
  h.selectedNext = [this] { return selectedNextValue_.load(); };
  h.clearSelectedNext = [this] {
    // Cleared in the atomic at once; the checkbox follows later, and its toggled signal stores
    // false again.
    selectedNextValue_.store(false);
    Later([this] { selectedNext_->setChecked(false); });
  };
  // The table's selection is copied into the store, which any thread may
  // read.
  h.firstSelectedRow = [this] { return list_.NextWithState(-1, kRowSelected); };
  // The end is queued like the texts, so RunEnded always runs on the window thread.
  h.ended = [this](bool ok) { Later([this, ok] { RunEnded(ok); }); };
}

// ---------------------------------------------------------------- filling

int UrlStatusWindow::FillFromText(std::string_view text) {
  // Refresh is needed because the list is filled behind the model's back.
  const int added = FillUrlStatusFromText(list_, text);
  model_->Refresh();
  return added;
}

int UrlStatusWindow::FillFromList(const ListView& source) {
  const int added = FillUrlStatusFromList(list_, source);
  model_->Refresh();
  return added;
}

int UrlStatusWindow::RefillFromList(const ListView& source) {
  // While a run is shown, the list is left as it is and 0 rows are reported.
  if (runShown_) return 0;
  list_.DeleteAllRows();
  return FillFromList(source);
}

// ---------------------------------------------------------------- sorting

bool UrlStatusWindow::SortByColumn(int column) {
  // The worker writes its answers by row position: the order stays until the
  // run has ended.
  if (runShown_ || tester_->running()) return false;
  // sortFlags_ persists across calls and is handed to the sort; a refused sort leaves the order
  // and the selection as they were.
  if (!SortUrlStatusList(list_, sortFlags_, column)) return false;
  // The selected rows move with the sort.
  showingStoreSelection_ = true;
  ShowStoreSelection(table_, model_);
  showingStoreSelection_ = false;
  return true;
}

// ---------------------------------------------------------------- buttons

void UrlStatusWindow::OkClicked() {
  // While a run is shown, Ok is visible only during the pause, so the click ends the pause and
  // starts nothing.
  if (runShown_) {
    // Between passes "&Ok" ends the delay.
    passClock_->EndPause();
    return;
  }
  if (list_.RowCount() == 0) return;
  // The count, the title and the icon from an earlier run are reset before a new one.
  count_->setText("OK Items:");
  setWindowTitle(kCaption);
  setWindowIcon(QIcon());
  int row = 0;
  // With Selected item next checked, the run starts at the first selected row, or at row 0 when
  // none is selected (-1 is raised to 0); the box is unchecked either way.
  if (selectedNext_->isChecked()) row = std::max(0, list_.NextWithState(-1, kRowSelected));
  selectedNext_->setChecked(false);
  // If the start row's kUsRemoteFile cell has 4 characters or fewer after trimming, no run starts.
  if (TrimBlanks(list_.CellText(row, kUsRemoteFile)).size() <= 4) return;
  UrlStatusSettings s;
  const InetSettings& inet = settings_.inet;
  s.timeoutSeconds = inet.timeoutSeconds;
  s.useProxy = inet.useProxy != 0;
  // Only the first proxy in the history is used, or none when the history is empty.
  s.proxy = inet.proxyHistory.empty() ? std::string() : inet.proxyHistory.front();
  s.parallelTests = parallel_->value();
  // The chosen parallel count is written back to the settings.
  settings_.inet.parallelTests = s.parallelTests;
  // The run is shown before Start, so the queued ended hook always finds it shown; a failed Start
  // reverts at once.
  ShowRunning(true);
  if (!tester_->Start(row, s)) ShowRunning(false);
}

void UrlStatusWindow::SkipClicked() {
  if (tester_->running()) tester_->Skip();
}

void UrlStatusWindow::CancelClicked() {
  // During a run, Cancel only stops the worker and the window stays open.
  if (tester_->running()) {
    tester_->Cancel();
    return;
  }
  // More than 8 rows asks first: 9 rows ask, 8 close at once.
  if (AsksBeforeClosing(list_.RowCount()) && !Ask("Close Test Url Status Window ?")) return;
  close();
}

void UrlStatusWindow::DeleteOkClicked() {
  if (runShown_ || tester_->running()) return;
  // Rows are deleted in list_, then the table and the Ok count are refreshed.
  DeleteOkItems(list_);
  model_->Refresh();
  ShowCount();
}

bool UrlStatusWindow::Ask(const QString& text) {
  // Tests answer through the hook; otherwise a Yes/No box is shown, where only Yes gives true.
  if (askHook_) return askHook_(text);
  return QMessageBox::question(this, "Linktrawl", text, QMessageBox::Yes | QMessageBox::No) ==
         QMessageBox::Yes;
}

void UrlStatusWindow::reject() {
  // Escape takes the same path as Cancel, so it may cancel a run, ask first, or close.
  CancelClicked();
}

void UrlStatusWindow::closeEvent(QCloseEvent* event) {
  // A run is cancelled; its worker may still queue texts here, so keep
  // serving events while it ends.
  tester_->Cancel();
  // Polls with up to 20 ms of event handling and a 5 ms sleep per turn until the worker stops,
  // then joins it.
  while (tester_->running()) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  tester_->Wait();
  passClock_->Stop();
  event->accept();
}

// ---------------------------------------------------------------- the run

void UrlStatusWindow::ShowRunning(bool running) {
  // runShown_ stays true until RunEnded runs on this thread, even if the worker has already
  // stopped.
  runShown_ = running;
  ok_->setVisible(!running);
  skip_->setVisible(running);
  deleteOk_->setEnabled(!running);
  // The parallel value is read only when a run starts, so it is locked for the run.
  parallel_->setEnabled(!running);
  if (running)
    passClock_->Start();
  else
    passClock_->Stop();
}

void UrlStatusWindow::RunEnded(bool ok) {
  ShowRunning(false);
  // For example, at 14:05 the status reads "Status: Idle... (14:05)".
  status_->setText(
      QString("Status: %1 (%2)").arg("Idle...", QTime::currentTime().toString("hh:mm")));
  if (ok) {
    setWindowTitle(kCaption);
    setWindowIcon(QIcon());
  } else {
    // The title keeps the error message.
    setWindowIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
  }
  // Refresh shows the statuses the worker wrote into the list.
  model_->Refresh();
}

void UrlStatusWindow::ShowCount() {
  int ok = 0;
  const int rows = list_.RowCount();
  for (int r = 0; r < rows; ++r)
    if (list_.CellText(r, kUsStatus) == "Ok") ++ok;
  count_->setText(ToQString(OkCountText(ok, rows)));
}

// ---------------------------------------------------------------- selection

void UrlStatusWindow::SyncSelectionToStore() {
  // Skipped while the table is being redrawn from the store, which already holds these states.
  if (showingStoreSelection_) return;
  // Both bits are cleared with row -1 before the table's selection and current row are written
  // back, so rows no longer selected lose them.
  list_.SetState(-1, kRowSelected | kRowFocused, 0);
  for (const QModelIndex& i : table_->selectionModel()->selectedRows())
    list_.SetState(i.row(), kRowSelected, kRowSelected);
  const QModelIndex current = table_->currentIndex();
  if (current.isValid()) list_.SetState(current.row(), kRowFocused, kRowFocused);
}

void UrlStatusWindow::SelectRow(int row) {
  // Reached through the selectRow hook's queued call, so it runs on the window thread.
  SelectTableRow(table_, model_, row);
}

}  // namespace lt::qt
