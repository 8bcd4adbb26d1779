// Tools > Internet: the crawler (Read Internet Files, jobs, restored crawler
// sessions, the one-page read), the downloads (Download File, Batch Download,
// the unattended batch), the Proxy List window and Test Url Status.

#include "app/qt/main_window.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFileDialog>
#include <QProcess>
#include <QTableView>
#include <QTextEdit>
#include <unistd.h>

#include <cstdio>

#include "app/qt/crawler_window.h"
#include "app/qt/dialog_crawler.h"
#include "app/qt/download_window.h"
#include "app/qt/proxy_window.h"
#include "app/qt/qt_text.h"
#include "app/qt/qt_ui.h"
#include "app/qt/url_status_window.h"
#include "net/url_status.h"
#include "platform/text.h"

namespace lt::qt {

namespace {

// The addresses in a text (the clipboard), in order.
std::vector<std::string> UrlsInText(std::string_view text) {
  // The scratch list uses the Test Url Status list's set-up and text parser to find the addresses.
  // Each row's column 0 is one address. Text with no address gives an empty vector.
  ListView scratch;
  SetupUrlStatusList(scratch);
  FillUrlStatusFromText(scratch, text);
  std::vector<std::string> urls;
  for (int r = 0; r < scratch.RowCount(); ++r) urls.push_back(scratch.CellText(r, 0));
  return urls;
}

}  // namespace

// ---------------------------------------------------------------- crawler

CrawlerWindow* MainWindow::crawlerWindow() const {
  return crawlerWindow_.data();
}

bool MainWindow::OpenCrawler(const std::string& jobPath) {
  MainList& list = frame_.list();
  // An open crawler window is only brought to the front, and the call counts as a success.
  if (crawlerWindow_) {
    crawlerWindow_->show();
    crawlerWindow_->raise();
    crawlerWindow_->activateWindow();
    return true;
  }
  // The crawler is refused while any list operation or a one-page read runs.
  if (list.operationCode.load() != 0 || (onePage_ && onePage_->running())) return false;
  // ClaimSlot returns a negative value when no slot in the range can be claimed. The range here is
  // the crawler's single slot.
  if (ClaimSlot(kCrawlerSlot, kCrawlerSlot, kSlotReserved) < 0) {
    // The proxy import holds the slot: its window comes to the front.
    if (proxyWindow_) {
      proxyWindow_->show();
      proxyWindow_->raise();
    }
    return false;
  }
  // Every failure after the claim goes through freeSlot, so the crawler slot is not left reserved.
  const auto freeSlot = [] { Slot(kCrawlerSlot).state.store(kSlotFree); };
  Settings& s = frame_.settings();
  CrawlerSetup setup;
  if (!jobPath.empty()) {
    // A job file skips the dialog. Its settings are loaded and the crawl starts at once, and
    // StartCrawl frees the slot if it refuses.
    if (!LoadCrawlerJob(jobPath, setup, s)) {
      freeSlot();
      ui_.MessageBox("Could not load Settings from File !", kCrawlCaption, MsgIcon::kError,
                     MsgButtons::kOk);
      return false;
    }
    return StartCrawl(setup, true);
  }
  SetupFromInet(s.inet, setup);
  // The start address defaults to the newest history entry, or is empty when there is no history.
  setup.startUrl = setup.urlHistory.empty() ? std::string() : setup.urlHistory.front();
  setup.saveHistory = s.inet.fileHistory;
  // With no save target set, files go to the download directory.
  if (setup.saveTarget.empty()) setup.saveTarget = frame_.DownloadSettings().directory;
  CrawlerSetupDialog dialog(this);
  // The buttons that reach the rest of the program run with the set-up
  // state lifted for their time.
  const auto lifted = [this, &list](const std::function<void()>& fn) {
    list.operationCode.store(0);
    fn();
    list.operationCode.store(kOpCrawlerSetup);
  };
  // The table's selection is first copied into the store. The first selected row of the view being
  // shown then gives the address, or an empty string when nothing is selected.
  dialog.pasteListUrl = [this, &list] {
    SyncSelectionToStore();
    const ListView& v = list.domainViewShown ? list.domainView() : list.view();
    const int row = v.NextWithState(-1, kRowSelected);
    return row >= 0 ? v.CellText(row, 0) : std::string();
  };
  dialog.pastePanes = [this] {
    if (!textPane_) return std::string();
    // The first address found in the text pane is used, or an empty string when the pane holds
    // none.
    const std::vector<std::string> urls = UrlsInText(FromQString(textPane_->toPlainText()));
    return urls.empty() ? std::string() : urls.front();
  };
  dialog.searchOptions = [this, lifted] { lifted([this] { frame_.Command(cmd::kSearchOptions); }); };
  dialog.options = [this, lifted] { lifted([this] { frame_.Command(cmd::kEditOptions); }); };
  dialog.proxyList = [this] { proxyWindow()->EditSettings(true); };
  dialog.saveJob = [this, &s](const CrawlerSetup& current) {
    const QString path = QFileDialog::getSaveFileName(
        this, "Save as", ToQString(s.saveDir), "Linktrawl Jobs (*.ltj);;All files (*)");
    if (path.isEmpty()) return false;
    std::string file = FromQString(path);
    // ".ltj" is appended unless the name already ends in it, compared case-folded. "a.LTJ" stays
    // as it is, "job" becomes "job.ltj", and a name under 4 characters always gets the suffix.
    if (file.size() < 4 || !EqualsFolded(file.substr(file.size() - 4), ".ltj")) file += ".ltj";
    const bool ok = SaveCrawlerJob(file, current, s);
    ui_.MessageBox(ok ? kMsgJobSaved : "Could not save Settings to File !", kCrawlCaption,
                   ok ? MsgIcon::kInformation : MsgIcon::kError, MsgButtons::kOk);
    return ok;
  };
  dialog.loadJob = [this, &s](CrawlerSetup& into) {
    const QString path = QFileDialog::getOpenFileName(
        this, "Load", ToQString(s.openDir), "Linktrawl Jobs (*.ltj);;All files (*)");
    if (path.isEmpty()) return false;
    if (!LoadCrawlerJob(FromQString(path), into, s)) {
      ui_.MessageBox("Could not load Settings from File !", kCrawlCaption, MsgIcon::kError,
                     MsgButtons::kOk);
      return false;
    }
    return true;
  };
  // The set-up code marks the list as busy for as long as the dialog is open. It is cleared below
  // whatever the answer.
  list.operationCode.store(kOpCrawlerSetup);
  bool accepted = false;
  if (modalAllowed_) {
    dialog.Fill(setup);
    accepted = dialog.exec() == QDialog::Accepted;
    if (accepted) dialog.Read(setup);
  } else {
    // Without modal windows (tests) the UI port's dialog hook answers.
    accepted = ui_.AskDialog("INETDLG", setup);
  }
  list.operationCode.store(0);
  // On cancel the reserved slot is released.
  if (!accepted) {
    freeSlot();
    return false;
  }
  // The dialog's choices go into the settings before the crawl starts, so they are kept even if
  // StartCrawl then refuses.
  InetFromSetup(setup, s.inet);
  // The save target moves to the front of the history, stored at no more than 259 characters, and
  // the history keeps at most 7 entries. For example, [a, b, c] with target b becomes [b, a, c].
  if (setup.saveFiles && !setup.saveTarget.empty()) {
    std::vector<std::string>& h = s.inet.fileHistory;
    h.erase(std::remove(h.begin(), h.end(), setup.saveTarget), h.end());
    h.insert(h.begin(), setup.saveTarget.substr(0, 259));
    if (h.size() > 7) h.resize(7);
  }
  return StartCrawl(setup, false);
}

// The caller must already hold the crawler slot. Every refusal here releases it.
bool MainWindow::StartCrawl(const CrawlerSetup& setup, bool fromJob) {
  MainList& list = frame_.list();
  const auto freeSlot = [] { Slot(kCrawlerSlot).state.store(kSlotFree); };
  CrawlRun run = frame_.MakeCrawlRun(setup, fromJob);
  const std::string why = CheckCrawlerSetup(setup, fromJob);
  if (!why.empty()) {
    ui_.MessageBox(why, kCrawlCaption, MsgIcon::kInformation, MsgButtons::kOk);
    freeSlot();
    return false;
  }
  if (!frame_.PrepareCrawlSave(setup, run)) {
    freeSlot();
    return false;
  }
  if (run.kind == CrawlRunKind::kOnePage) {
    // A one-page read runs on one Crawler that is reused from run to run, with no window. Its
    // hooks are reset so the previous run's callbacks do not carry over.
    if (!onePage_) onePage_ = std::make_unique<Crawler>(list, onePageLinks_, onePageJobs_);
    onePage_->hooks = {};
    onePage_->hooks.askRedirect = [this](const std::string& target) {
      return ui_.MessageBox("Redirected to:\r\n" + target + "\r\nRead redirected page ?",
                            kCrawlCaption, MsgIcon::kQuestion, MsgButtons::kYesNo) ==
             MsgAnswer::kYes;
    };
    onePage_->hooks.ended = [this](const CrawlEnd& end) {
      // The queued call runs the body in the main window's thread, whatever thread calls the hook.
      // end is copied so it outlives the call.
      QMetaObject::invokeMethod(
          this,
          [this, end] {
            // The reader's thread is waited for before the slot is freed, so a new run cannot
            // claim the slot while the old one still runs.
            if (onePage_) onePage_->Wait();
            Slot(kCrawlerSlot).state.store(kSlotFree);
            if (!end.ok && !end.message.empty())
              ui_.MessageBox(end.message, kCrawlCaption, MsgIcon::kError, MsgButtons::kOk);
            frame_.list().ShowRowCount(-1);
            RefreshCommandStates();
          },
          Qt::QueuedConnection);
    };
    if (!onePage_->Start(setup, run, true)) {
      freeSlot();
      return false;
    }
    return true;
  }
  const bool following = run.kind == CrawlRunKind::kLinkFollowing;
  // The window has no parent and deletes itself on close. Link following and address lists share
  // this window class.
  auto* w = new CrawlerWindow(ui_, list, following, nullptr);
  w->setAttribute(Qt::WA_DeleteOnClose);
  w->SetFromJob(fromJob);
  frame_.FillCrawlLists(setup, run.kind, w->links(), w->jobs());
  if (!following && !setup.urlsFromTextFile) {
    // A list of addresses without a text file: the selected rows of the
    // list shown, else the addresses on the clipboard (else the job's
    // start address, put there by FillCrawlLists).
    SyncSelectionToStore();
    const ListView& source = list.domainViewShown ? list.domainView() : list.view();
    std::vector<std::string> urls;
    for (int r = source.NextWithState(-1, kRowSelected); r >= 0;
         r = source.NextWithState(r, kRowSelected))
      urls.push_back(source.CellText(r, 0));
    if (urls.empty()) urls = UrlsInText(FromQString(QApplication::clipboard()->text()));
    // The rows FillCrawlLists put in are replaced only when some address was found. Only addresses
    // of at least 8 characters are inserted.
    if (!urls.empty()) {
      w->links().DeleteAllRows();
      for (const std::string& url : urls)
        if (url.size() >= 8) w->links().InsertRow(w->links().RowCount(), std::string_view(url), 0, 0);
    }
  }
  w->proxiesClicked = [this] { proxyWindow()->EditSettings(true); };
  w->nextProxy = [this] { return frame_.NextListProxy(); };
  w->dropProxy = [this](const std::string& p) { frame_.DropListProxy(p); };
  // The worker reads this atomic copy. The window thread refreshes it here and in
  // switchToProxyList.
  proxyListOn_.store(frame_.ProxySettings().useList);
  w->useProxyList = [this] { return proxyListOn_.load(); };
  w->switchToProxyList = [this] {
    ProxyListSettings p = frame_.ProxySettings();
    p.useList = true;
    frame_.SetProxySettings(p);
    proxyListOn_.store(true);
  };
  // Sessions saved while the window is open carry its lists.
  SessionContext& session = frame_.session();
  // The session points at the window's lists, and these pointers are cleared on destruction, so a
  // later save does not use destroyed views.
  session.crawlPageView = &w->links();
  session.crawlJobView = following ? &w->jobs() : nullptr;
  connect(w, &QObject::destroyed, this, [this] {
    frame_.session().crawlPageView = nullptr;
    frame_.session().crawlJobView = nullptr;
  });
  if (fromJob) {
    // A job from the command line ends the program with its window.
    connect(w, &CrawlerWindow::closed, this, [this] {
      // The main window closes with this one only when the program was started with a job file.
      if (frame_.startup().startFile == kStartFileJob) close();
    });
  }
  crawlerWindow_ = w;
  // A link-following run starts at once; a list of addresses waits for "&Ok".
  w->Begin(setup, run, following);
  w->show();
  return true;
}

void MainWindow::RestoreCrawlerSession() {
  SessionContext& session = frame_.session();
  // The slot is claimed only when there is no crawler window, because the || stops at an open
  // window.
  if (crawlerWindow_ || ClaimSlot(kCrawlerSlot, kCrawlerSlot, kSlotReserved) < 0) {
    // The crawler is busy: the session's main rows load alone.
    session.crawlerRestore = true;
    // With a crawler window open, its page list stays the session's target. Otherwise the pointer
    // is cleared before the load.
    session.crawlPageView = crawlerWindow_ ? session.crawlPageView : nullptr;
    LoadSession(session, kLoadReplace, false);
    return;
  }
  Settings& s = frame_.settings();
  // The session's own Internet settings replace the current ones before the set-up is built from
  // them.
  ReadInetSettingsFile(session.sessionPath, true, s);
  CrawlerSetup setup;
  SetupFromInet(s.inet, setup);
  // A page list of one column is taken as a list of addresses. Any other column count counts as
  // link following.
  const bool following = session.crawlPageColumns != 1;
  setup.followLinks = following;
  CrawlRun run = frame_.MakeCrawlRun(setup, false);
  if (setup.saveFiles) {
    std::string dir(TrimBlanks(setup.saveTarget));
    // A trailing '/' is added when missing, so "dl" becomes "dl/", while an empty target stays
    // empty.
    if (!dir.empty() && dir.back() != '/') dir += '/';
    run.saveDirectory = dir;
  }
  auto* w = new CrawlerWindow(ui_, frame_.list(), following, nullptr);
  w->setAttribute(Qt::WA_DeleteOnClose);
  // For an address list, the links view is given the job list's columns.
  if (following) {
    SetupCrawlLinkList(w->links());
    SetupCrawlJobList(w->jobs());
  } else {
    SetupCrawlJobList(w->links());
  }
  w->proxiesClicked = [this] { proxyWindow()->EditSettings(true); };
  w->nextProxy = [this] { return frame_.NextListProxy(); };
  w->dropProxy = [this](const std::string& p) { frame_.DropListProxy(p); };
  w->useProxyList = [this] { return proxyListOn_.load(); };
  session.crawlPageView = &w->links();
  session.crawlJobView = following ? &w->jobs() : nullptr;
  connect(w, &QObject::destroyed, this, [this] {
    frame_.session().crawlPageView = nullptr;
    frame_.session().crawlJobView = nullptr;
  });
  crawlerWindow_ = w;
  // Not started: the user looks at the lists and goes on with "&Ok".
  w->Begin(setup, run, false);
  // Begin is told not to start, and SetContinuing then marks the window as a restored run.
  w->SetContinuing();
  w->show();
  // The flag is set and the window's views are recorded before LoadSession reads the session.
  session.crawlerRestore = true;
  LoadSession(session, kLoadReplace, false);
}

bool MainWindow::ReadOnePage(const std::string& url) {
  // Nothing starts while a list operation, another one-page read or a crawler window is active.
  if (frame_.list().operationCode.load() != 0 || (onePage_ && onePage_->running()) ||
      crawlerWindow_)
    return false;
  if (ClaimSlot(kCrawlerSlot, kCrawlerSlot, kSlotReserved) < 0) return false;
  // One page, its items searched, nothing stored: the reader of "&Read
  // Internet Files" with the settings' filters.
  CrawlerSetup setup;
  SetupFromInet(frame_.settings().inet, setup);
  setup.startUrl = url;
  // The flags are set so that only the one page is read: no link following, no text file of
  // addresses and no saving.
  setup.followLinks = false;
  setup.urlsFromTextFile = false;
  setup.saveFiles = false;
  setup.saveOnly = false;
  return StartCrawl(setup, false);
}

// ---------------------------------------------------------------- downloads and the proxy list

BatchDownloadWindow* MainWindow::batchWindow() const {
  return batchWindow_.data();
}

ProxyListWindow* MainWindow::proxyWindow() {
  // The window is made on first use and then reused. It works on the member copies of the proxy
  // options and settings, and settingsChanged hands proxySettings_ back to the frame.
  if (!proxyWindow_) {
    proxyOptions_ = frame_.ProxyOptions();
    proxySettings_ = frame_.ProxySettings();
    auto* w = new ProxyListWindow(frame_.proxies(), ui_, proxyOptions_, proxySettings_,
                                  frame_.ProxyFile(), nullptr);
    w->settingsChanged = [this] {
      frame_.SetProxySettings(proxySettings_);
      proxyListOn_.store(proxySettings_.useList);
    };
    w->otherOperationRuns = [this] { return frame_.list().operationCode.load() != 0; };
    // "Load &Session" reads a session's rows into the proxy list; the
    // import's source pages typed in its dialog are kept in the settings.
    w->SetSession(&frame_.session());
    w->sourcesChanged = [this](const std::string& a, const std::string& b) {
      frame_.settings().inet.proxySource1 = a;
      frame_.settings().inet.proxySource2 = b;
    };
    // The import reads its pages on the crawler's slot.
    w->pageReader = [this](const std::string& url, std::string& text) {
      // Each page read takes the crawler slot for its own time. It fails at once while a crawl
      // holds it, and releases the slot and closes its session afterwards.
      if (ClaimSlot(kCrawlerSlot, kCrawlerSlot, kSlotReserved) < 0) return false;
      // A default set-up supplies the timeout and proxy that the read uses.
      const CrawlRun run = frame_.MakeCrawlRun(CrawlerSetup{}, false);
      TransferSlot& slot = Slot(kCrawlerSlot);
      const bool ok = Crawler::ReadPage(slot, url, run.timeoutSeconds, run.proxy, text);
      slot.CloseSession();
      slot.state.store(kSlotFree);
      return ok;
    };
    proxyWindow_ = w;
  }
  return proxyWindow_.data();
}

bool MainWindow::OpenDownload() {
  MainList& list = frame_.list();
  const bool domain = list.domainViewShown;
  if (!domain) SyncSelectionToStore();
  const ListView& source = domain ? list.domainView() : list.view();
  // More than one selected row goes to the batch window. With one row or none, a single download
  // starts with that row's address, else the first address on the clipboard, else an empty
  // address.
  if (source.SelectedCount() > 1) return OpenBatchDownload();
  std::string url;
  const int row = source.NextWithState(-1, kRowSelected);
  if (row >= 0) {
    url = source.CellText(row, 0);
  } else {
    const std::vector<std::string> urls = UrlsInText(FromQString(QApplication::clipboard()->text()));
    if (!urls.empty()) url = urls.front();
  }
  // With no window slot free, no window is opened.
  const int slot = SingleDownloadWindow::ClaimWindowSlot();
  if (slot < 0) return false;
  const BatchDownloadSettings d = frame_.DownloadSettings();
  auto* w = new SingleDownloadWindow(ui_, slot, url, d.directory, nullptr);
  w->setAttribute(Qt::WA_DeleteOnClose);
  w->baseOptions.proxy = d.proxy;
  w->baseOptions.timeoutSeconds = d.timeoutSeconds;
  w->baseOptions.logUrl = d.logUrl;
  w->SetCloseWhenFinished(frame_.settings().inet.downloadCloseWhenFinished != 0);
  w->downloadDirectoryChanged = [this](const std::string& dir) {
    frame_.settings().inet.downloadDirectory = dir;
  };
  // Destroyed windows are dropped from the list before the new one is added, so it only holds live
  // windows.
  downloadWindows_.erase(std::remove_if(downloadWindows_.begin(), downloadWindows_.end(),
                                        [](const QPointer<SingleDownloadWindow>& p) { return p.isNull(); }),
                         downloadWindows_.end());
  downloadWindows_.push_back(w);
  w->show();
  return true;
}

bool MainWindow::OpenBatchDownload(bool unattended) {
  MainList& list = frame_.list();
  const bool domain = list.domainViewShown;
  if (!domain) SyncSelectionToStore();
  const ListView& source = domain ? list.domainView() : list.view();
  // While a batch window is open, the rows are written to a hand-over file and a second instance
  // of the program is started with that file's path and this window's geometry.
  if (batchWindow_) {
    // The batch window is busy with its own rows: a second instance takes
    // the selected ones.
    const std::string path = frame_.WriteBatchHandOver(source);
    // An empty path means no hand-over file was written. The open batch window is brought forward
    // instead.
    if (path.empty()) {
      batchWindow_->raise();
      return false;
    }
    const QRect r = geometry();
    const std::string line =
        HandOverCommandLine(":CM3:" + path, r.left(), r.top(), r.right(), r.bottom());
    const QStringList args{ToQString(line)};
    // The startInstance hook, when set, takes the place of starting a real process.
    const bool started = startInstance
                             ? startInstance(args)
                             : QProcess::startDetached(QApplication::applicationFilePath(), args);
    if (!started)
      ui_.MessageBox("Could not start a second window.", kProgramName, MsgIcon::kWarning,
                     MsgButtons::kOk);
    // The call counts as handled even when the second instance could not start; the user has been
    // told.
    return true;
  }
  // The selected rows (all rows when none is, or unattended); without rows,
  // the addresses on the clipboard.
  std::vector<std::string> urls;
  // With 5 rows of which 2 are selected, 2 addresses are taken. With none selected, or when
  // unattended, all 5 are taken.
  const bool selectedOnly = !unattended && source.SelectedCount() > 0;
  for (int r = 0; r < source.RowCount(); ++r)
    if (!selectedOnly || (source.State(r) & kRowSelected)) urls.push_back(source.CellText(r, 0));
  if (urls.empty()) urls = UrlsInText(FromQString(QApplication::clipboard()->text()));
  Settings& s = frame_.settings();
  auto* w = new BatchDownloadWindow(ui_, frame_.DownloadSettings(),
                                    s.inet.downloadCloseWhenFinished != 0, nullptr);
  w->setAttribute(Qt::WA_DeleteOnClose);
  w->FillFromUrls(urls);
  w->downloadDirectoryChanged = [this](const std::string& dir) {
    frame_.settings().inet.downloadDirectory = dir;
  };
  w->proxiesClicked = [this] { proxyWindow()->EditSettings(false); };
  w->nextProxy = [this] { return frame_.NextListProxy(); };
  w->dropProxy = [this](const std::string& p) { frame_.DropListProxy(p); };
  // Read by the worker while it runs: a copy the window thread keeps up to date.
  proxyListOn_.store(frame_.ProxySettings().useList);
  w->useProxyList = [this] { return proxyListOn_.load(); };
  // The window's choices are kept for the next one.
  auto keep = [this, w] {
    InetSettings& n = frame_.settings().inet;
    const BatchDownloadSettings b = w->settings();
    // An empty directory does not overwrite the stored download directory.
    if (!b.directory.empty()) n.downloadDirectory = b.directory;
    n.downloadReflectPaths = b.reflectPaths ? 1 : 0;
    n.downloadLogUrl = b.logUrl ? 1 : 0;
    n.downloadMaxSizeKb = b.maxSizeKb;
    n.downloadCloseWhenFinished = w->closeWhenFinished() ? 1 : 0;
  };
  // The choices are stored when a run ends, not when the window closes.
  connect(w, &BatchDownloadWindow::runEnded, this, keep);
  batchWindow_ = w;
  if (unattended) {
    w->SetUnattended(true);
    // In the unattended case the program ends with the batch window.
    connect(w, &BatchDownloadWindow::closed, this, [this] { close(); });
  }
  w->show();
  // OkClicked runs after show, so the unattended batch starts as soon as its window is up.
  if (unattended) w->OkClicked();
  return true;
}

void MainWindow::SetUnattendedBatch(const std::string& transferFile) {
  // This only records the file and the request. StartUnattendedBatch does the work later.
  unattendedTransferFile_ = transferFile;
  unattendedPending_ = true;
}

void MainWindow::StartUnattendedBatch() {
  if (!unattendedPending_) return;
  // The flag is cleared first, so the batch is started at most once per request.
  unattendedPending_ = false;
  SessionContext& ctx = frame_.session();
  ctx.commandLineTask = false;
  ctx.continueCommandLine = nullptr;
  // The handed-over rows are in; the transfer file has done its work.
  if (!unattendedTransferFile_.empty()) {
    // After the file, its folder (the path up to its last '/') is removed. rmdir removes only an
    // empty folder.
    std::remove(unattendedTransferFile_.c_str());
    rmdir(unattendedTransferFile_.substr(0, unattendedTransferFile_.rfind('/')).c_str());
  }
  // If the batch window cannot open, the program closes.
  if (!OpenBatchDownload(true)) close();
}

// ---------------------------------------------------------------- Test Url Status

UrlStatusWindow* MainWindow::urlStatusWindow() const {
  return urlStatus_.data();
}

bool MainWindow::OpenUrlStatusWindow(bool fromList) {
  MainList& list = frame_.list();
  const bool domain = list.domainViewShown;
  ListView& source = domain ? list.domainView() : list.view();
  if (fromList && domain) {
    // The domain table's selection is not kept in its store otherwise.
    source.SetState(-1, kRowSelected, 0);
    for (const QModelIndex& i : domainTable_->selectionModel()->selectedRows())
      source.SetState(i.row(), kRowSelected, kRowSelected);
  }
  if (urlStatus_ && urlStatus_->isVisible()) {
    // An open window is refilled from the list only while it holds fewer than 8 rows. Otherwise it
    // is just brought forward.
    if (fromList && urlStatus_->list().RowCount() < 8) urlStatus_->RefillFromList(source);
    urlStatus_->raise();
    urlStatus_->activateWindow();
    return true;
  }
  // A window that has been closed but not yet destroyed is deleted before a new one is made.
  // Deleting a null pointer does nothing.
  delete urlStatus_.data();  // closed, not yet gone
  // The window takes one of the Test Url Status slots. When none is free, it is not opened.
  const int slot = ClaimSlot(kUrlStatusFirstSlot, kUrlStatusLastSlot, kSlotReserved);
  if (slot < 0) return false;
  // A window of its own (no owner), so this one stays usable beside it.
  auto* window = new UrlStatusWindow(frame_.settings(), slot);
  window->setAttribute(Qt::WA_DeleteOnClose);
  // Saved lists carry the list code of this window (3).
  window->saveList = [this](const ListView& view) {
    ExportSource src;
    src.view = &view;
    src.listCode = kListTestStatus;
    // The list is saved under the Test Url Status list code, whole or only its selected rows,
    // depending on the choice made in the save dialog.
    SaveListAs(src, frame_.exportSettings(), ui_,
               [this, &view](bool selectedOnly, const std::string& path) {
                 SaveSession(frame_.session(), view, path,
                             selectedOnly ? kSaveSelected : kSaveFull, kListTestStatus);
               });
  };
  window->copyList = [this](const ListView& view) {
    ExportSource src;
    src.view = &view;
    src.listCode = kListTestStatus;
    CopyListToClipboard(src, frame_.exportSettings(), 0, 0, ui_);
  };
  urlStatus_ = window;
  // The window is filled from the view being shown, or else from the addresses on the clipboard.
  if (fromList)
    window->FillFromList(source);
  else
    window->FillFromText(FromQString(QApplication::clipboard()->text()));
  window->show();
  return true;
}

}  // namespace lt::qt
