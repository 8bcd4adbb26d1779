// Renders the screenshots of the documentation: the main window empty, after
// a search, in the domain view, the "Select Directory" and the Options
// dialogs. Runs on
// the offscreen platform and writes PNG files into the folder it is given:
//
//   QT_QPA_PLATFORM=offscreen linktrawl_screenshots docs
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QPixmap>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeWidget>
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

  window.close();
  frame.list().WaitForWorker();
  return 0;
}
