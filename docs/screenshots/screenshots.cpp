// Renders the screenshots of the documentation: the main window empty, after
// a search, in the domain view, the "Select Directory", Options, Replace Text
// and crawler dialogs, and the Test Url Status window testing addresses of a
// local web server it starts. Runs on the offscreen platform and writes PNG
// files into the folder it is given:
//
//   QT_QPA_PLATFORM=offscreen linktrawl_screenshots docs
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QPixmap>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeWidget>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/frame.h"
#include "app/qt/dialog_crawler.h"
#include "app/qt/dialog_directory.h"
#include "app/qt/dialog_list_tools.h"
#include "app/qt/dialog_options.h"
#include "app/qt/list_model.h"
#include "app/qt/main_window.h"
#include "app/qt/qt_ui.h"
#include "app/qt/url_status_window.h"
#include "net/transfer.h"
#include "net/url_status.h"
#include "search/file_filter.h"
#include "search/search_driver.h"

namespace {

using lt::qt::MainWindow;

// Lets the event loop run for a while: queued messages, the status tick and
// the layout all settle.
void Settle(int ms = 300) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(10);
  }
}

bool Save(QWidget& widget, const QString& folder, const QString& name) {
  Settle();
  const QString path = QDir(folder).filePath(name);
  if (!widget.grab().save(path, "PNG")) {
    std::fprintf(stderr, "linktrawl_screenshots: cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s\n", qPrintable(path));
  return true;
}

bool WriteFile(const QDir& dir, const QString& name, const char* text) {
  QFile f(dir.filePath(name));
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  return f.write(text) == static_cast<qint64>(std::char_traits<char>::length(text));
}

// A few small files of the kinds people search: notes, a saved web page, a
// bookmarks export and a configuration file.
bool WriteFixtures(const QDir& dir) {
  return WriteFile(dir, "reading-list.txt",
                   "Reading list, spring\n"
                   "\n"
                   "- URL syntax: https://www.rfc-editor.org/rfc/rfc3986\n"
                   "- Percent-encoding: https://en.wikipedia.org/wiki/Percent-encoding\n"
                   "- URIs on MDN: https://developer.mozilla.org/en-US/docs/Web/URI\n"
                   "- Debian release notes: https://www.debian.org/releases/bookworm/releasenotes\n"
                   "- Old mirror (still up?) ftp://ftp.debian.org/debian/\n"
                   "See also https://en.wikipedia.org/wiki/Uniform_Resource_Locator and\n"
                   "http://www.gnu.org/software/wget/manual/wget.html.\n") &&
         WriteFile(dir, "bookmarks.html",
                   "<!DOCTYPE html>\n<html><head><title>Bookmarks</title></head><body>\n"
                   "<h1>Bookmarks</h1>\n<ul>\n"
                   "<li><a href=\"https://doc.qt.io/qt-6/qtextbrowser.html\">QTextBrowser "
                   "Class</a></li>\n"
                   "<li><a href=\"https://doc.qt.io/qt-6/resources.html\">The Qt Resource "
                   "System</a></li>\n"
                   "<li><a href=\"https://cmake.org/cmake/help/latest/module/GNUInstallDirs."
                   "html\">GNUInstallDirs</a></li>\n"
                   "<li><a href=\"https://www.freedesktop.org/wiki/Software/xdg-utils/\">"
                   "xdg-utils</a></li>\n"
                   "<li><a href=\"https://en.wikipedia.org/wiki/Web_crawler\">Web "
                   "crawler</a></li>\n"
                   "<li><a href=\"http://www.gnu.org/software/grep/manual/grep.html\">GNU grep "
                   "manual</a></li>\n"
                   "</ul>\n</body></html>\n") &&
         WriteFile(dir, "release-notes.md",
                   "# 2.4 release notes\n\n"
                   "Downloads: [tarball](https://downloads.example.org/linkcheck/"
                   "linkcheck-2.4.tar.gz)\n"
                   "and the [changelog](https://downloads.example.org/linkcheck/"
                   "CHANGES.txt).\n\n"
                   "Bug reports go to https://bugs.example.org/show_bug.cgi?id=1842, the "
                   "archive\n"
                   "of older releases is at ftp://ftp.example.org/pub/linkcheck/old/\n") &&
         WriteFile(dir, "mirrors.conf",
                   "# package mirrors, nearest first\n"
                   "mirror = http://deb.debian.org/debian\n"
                   "mirror = https://mirrors.kernel.org/debian/\n"
                   "mirror = ftp://ftp.de.debian.org/debian/\n"
                   "security = http://security.debian.org/debian-security\n");
}

// A free port of 127.0.0.1 for the local web server.
int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  ::close(fd);
  return port;
}

// Waits until the web server answers on the port.
bool WaitForServer(int port) {
  for (int i = 0; i < 100; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool up = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    if (fd >= 0) ::close(fd);
    if (up) return true;
    QThread::msleep(50);
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: linktrawl_screenshots OUTPUT_FOLDER\n");
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  QApplication::setApplicationName("linktrawl");
  QApplication::setApplicationDisplayName(lt::kProgramName);
  const QString out = QString::fromLocal8Bit(argv[1]);
  if (!QDir().mkpath(out)) {
    std::fprintf(stderr, "linktrawl_screenshots: cannot create %s\n", argv[1]);
    return 1;
  }

  lt::qt::QtUi ui;
  // Messages ("12 Urls found !") are answered here instead of shown.
  ui.SetAnswerHook([](std::string_view text, lt::MsgButtons) {
    std::fprintf(stderr, "message: %.*s\n", static_cast<int>(text.size()), text.data());
    return lt::MsgAnswer::kOk;
  });
  lt::Frame frame(ui, lt::AppPaths{});
  MainWindow window(frame, ui);
  window.SetModalAllowed(false);
  window.resize(1100, 700);
  window.show();

  // (a) the empty window
  if (!Save(window, out, "main-empty.png")) return 1;

  // (b) a search of a folder of small files, as a drop gives it
  QTemporaryDir temp(QDir::tempPath() + "/demo-XXXXXX");
  if (!temp.isValid()) return 1;
  QDir root(temp.path());
  if (!root.mkdir("Documents") || !root.cd("Documents") || !WriteFixtures(root)) {
    std::fprintf(stderr, "linktrawl_screenshots: cannot write the sample files\n");
    return 1;
  }
  window.DropPaths({root.absolutePath()});
  frame.list().WaitForWorker();
  Settle();
  window.model()->Refresh();
  window.RefreshStatus();
  if (window.model()->rowCount() == 0) {
    std::fprintf(stderr, "linktrawl_screenshots: the search found nothing\n");
    return 1;
  }
  window.RunCommand(1445);  // "R&esize List columns"
  if (!Save(window, out, "main-search.png")) return 1;

  // (c) the domain view, with the domain of the most addresses chosen
  if (!window.RunCommand(1488)) return 1;
  if (auto* tree = window.findChild<QTreeWidget*>()) {
    QTreeWidgetItem* best = nullptr;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
      QTreeWidgetItem* item = tree->topLevelItem(i);
      if (!best || item->text(1).toInt() > best->text(1).toInt()) best = item;
    }
    if (best) tree->setCurrentItem(best);
    // As a user would drag them: the columns as wide as their texts.
    tree->resizeColumnToContents(0);
    tree->resizeColumnToContents(1);
  }
  Settle();
  for (QTableView* table : window.findChildren<QTableView*>()) {
    if (table == window.table()) continue;
    table->resizeColumnsToContents();
    table->resizeRowsToContents();
  }
  window.RefreshStatus();
  if (!Save(window, out, "main-domains.png")) return 1;

  // (d) the "Select Directory" dialog with its recent lists
  lt::FileFilter& filter = frame.driver().filter;
  filter.recentDirectories = {"/home/ann/Documents/site", "/home/ann/Downloads"};
  filter.recentIncludeMasks = {"*.htm *.html *.txt", "*.md"};
  filter.recentExcludedFolders = {".git;node_modules;.cache"};
  lt::DirectoryDialogOptions options = lt::DirectoryDialogFrom(filter, false);
  options.directory = "/home/ann/Documents/site";
  options.includeSubdirectories = true;
  options.maskMode = lt::kMaskInclude;
  options.includeMasks = "*.htm *.html *.txt";
  options.excludeFoldersOn = true;
  options.excludedFolders = ".git;node_modules;.cache";
  lt::qt::DialogContext context;
  context.driver = &frame.driver();
  context.restrictions = &frame.restrictions();
  lt::qt::DirectoryDialog dialog(false);
  dialog.Fill(options, context);
  dialog.show();
  if (!Save(dialog, out, "dialog-folder.png")) return 1;
  dialog.hide();

  // (e) the Options dialog on its first page
  lt::OptionsDialogOptions opts = lt::OptionsDialogFrom(frame.settings());
  opts.userStrings = {"TICKET-", "invoice"};
  opts.userString = "TICKET-";
  lt::qt::OptionsDialog optionsDialog;
  optionsDialog.Fill(opts, context);
  optionsDialog.show();
  if (!Save(optionsDialog, out, "dialog-options.png")) return 1;
  optionsDialog.hide();

  // (f) Replace Text, cutting the addresses off at their parameters
  lt::ReplaceDialogOptions replace;
  replace.mode = lt::ReplaceDialogOptions::kCutOff;
  replace.find = "?";
  replace.fromLeft = true;
  replace.keep = lt::ReplaceDialogOptions::kKeepLeft;
  replace.captions = {"Url", "Title", "File", "File Date", "File Size"};
  lt::qt::ReplaceDialog replaceDialog;
  replaceDialog.Fill(replace, context);
  replaceDialog.show();
  if (!Save(replaceDialog, out, "dialog-replace.png")) return 1;
  replaceDialog.hide();

  // (g) Read Internet Files: a site followed two links deep, pages stored
  lt::CrawlerSetup crawl;
  crawl.startUrl = "https://docs.example.org/manual/index.html";
  crawl.urlHistory = {crawl.startUrl, "https://www.example.com/"};
  crawl.followLinks = true;
  crawl.level = 2;
  crawl.restrictToDomain = true;
  crawl.followMust = "manual";
  crawl.saveFiles = true;
  crawl.saveTarget = "/home/user/Downloads/manual/";
  crawl.honourRobots = true;
  crawl.hostDelayMs = 250;
  lt::qt::CrawlerSetupDialog crawlDialog;
  crawlDialog.Fill(crawl);
  crawlDialog.show();
  if (!Save(crawlDialog, out, "dialog-crawler.png")) return 1;
  crawlDialog.hide();

  // (h) Test Url Status on the pages of a small local site: found, moved,
  // missing
  QDir site(temp.path());
  if (!site.mkpath("site/manual") ||
      !WriteFile(site, "site/index.html", "<html><title>Home</title>Welcome</html>\n") ||
      !WriteFile(site, "site/manual/install.html", "<html><title>Install</title></html>\n") ||
      !WriteFile(site, "site/manual/index.html", "<html><title>Manual</title></html>\n") ||
      !WriteFile(site, "site/linktrawl-2.4.tar.gz", "not really a tarball\n")) {
    return 1;
  }
  const int port = FreePort();
  QProcess server;
  server.start("python3", {"-m", "http.server", QString::number(port), "--bind", "127.0.0.1",
                           "--directory", site.filePath("site")});
  if (port == 0 || !server.waitForStarted(5000) || !WaitForServer(port)) {
    std::fprintf(stderr, "linktrawl_screenshots: the local web server did not start\n");
    return 1;
  }
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  const std::string addresses = base + "/index.html\n" + base + "/manual\n" + base +
                                "/manual/install.html\n" + base + "/manual/upgrade.html\n" +
                                base + "/linktrawl-2.4.tar.gz\n" + base + "/old/news.html\n";
  const int slot = lt::ClaimSlot(lt::kUrlStatusFirstSlot, lt::kUrlStatusLastSlot, lt::kSlotReserved);
  if (slot < 0) return 1;
  {
    lt::qt::UrlStatusWindow status(frame.settings(), slot);
    status.FillFromText(addresses);
    status.show();
    status.resize(1060, 420);  // as wide as a real screen gives it
    status.OkClicked();
    QElapsedTimer clock;
    clock.start();
    Settle(500);
    while (status.running() && clock.elapsed() < 20000) Settle(100);
    // As a user would drag them: the address and status columns as wide as
    // their texts.
    for (QTableView* table : status.findChildren<QTableView*>()) {
      table->resizeColumnToContents(0);
      table->resizeColumnToContents(1);
    }
    Settle();
    if (!Save(status, out, "tool-url-status.png")) return 1;
  }
  server.terminate();
  server.waitForFinished(3000);

  window.close();
  frame.list().WaitForWorker();
  return 0;
}
