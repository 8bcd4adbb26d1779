// The window's own tools: Tools > Generate (Urls, Date Pattern), Edit >
// Delete all list entries, printing and the printer font, opening a row in
// the browser or its file in the file manager, New window / Text window, and
// the Help menu.

#include "app/qt/main_window.h"

#include <QApplication>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QTableView>
#include <QTextDocument>
#include <QUrl>

#include "app/qt/dialog_common.h"
#include "app/qt/dialog_generate.h"
#include "app/qt/dialog_list_tools.h"
#include "app/qt/list_model.h"
#include "app/qt/qt_text.h"
#include "app/qt/qt_ui.h"
#include "engine/url_norm.h"
#include "platform/files.h"
#include "platform/text.h"

namespace lt::qt {

// ---------------------------------------------------------------- generate

void MainWindow::OpenGenerateUrls() {
  if (!modalAllowed_) return;
  GenerateUrlsDialog dialog(this, &ui_);
  dialog.Fill(generateOptions_);
  dialog.SetStarter([this](const GenerateUrlsOptions& o) {
    generateOptions_ = o;
    return StartGenerateUrls(frame_.list(), o);
  });
  dialog.exec();
  dialog.Read(generateOptions_);
}

void MainWindow::OpenDatePatterns() {
  if (!modalAllowed_) return;
  PrepareDatePatterns(dateOptions_, frame_.paths().programDir);
  DatePatternDialog dialog(this);
  dialog.Fill(dateOptions_);
  // The lines go into the search string box of the options bar.
  dialog.SetSearchBoxSink([this](const std::vector<std::string>& lines) {
    if (userString_ == nullptr || lines.empty()) return;
    searchBarUpdating_ = true;
    userString_->clear();
    for (const std::string& line : lines) userString_->addItem(ToQString(line));
    userString_->setCurrentIndex(0);
    searchBarUpdating_ = false;
    ReadSearchBar();
  });
  dialog.exec();
  dialog.Read(dateOptions_);
}

// ---------------------------------------------------------------- list tools and printing

bool MainWindow::OpenDeleteDialog() {
  if (deleteDialog_) {
    ui_.MessageBox("Currently unavailable !", kProgramName, MsgIcon::kInformation, MsgButtons::kOk);
    return false;
  }
  ListTools& tools = frame_.tools();
  tools.remove.captions = tools.ShownCaptions();
  auto* dialog = new DeleteDialog(this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->Fill(tools.remove, ui_.dialogContext());
  deleteDialog_ = dialog;
  tools.onDeleteDone = [this] {
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (deleteDialog_) deleteDialog_->SetBusy(false);
          RefreshCommandStates();
        },
        Qt::QueuedConnection);
  };
  connect(dialog, &DeleteDialog::okClicked, this, [this, dialog] {
    ListTools& t = frame_.tools();
    dialog->Read(t.remove);
    SyncSelectionToStore();
    if (t.StartDelete()) dialog->SetBusy(true);
    RefreshCommandStates();
  });
  dialog->show();
  return true;
}

void MainWindow::PrintList() {
  if (!modalAllowed_) return;
  int rows = 0;
  const std::string text =
      BuildListText(frame_.MainExportSource(), frame_.exportSettings(), false, 0, &rows);
  if (rows == 0) {
    ui_.MessageBox("List is empty !", kProgramName, MsgIcon::kInformation, MsgButtons::kOk);
    return;
  }
  QPrinter printer;
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() != QDialog::Accepted) return;
  QTextDocument doc;
  doc.setDefaultFont(printerFont_);
  doc.setPlainText(ToQString(text));
  doc.print(&printer);
}

void MainWindow::ChoosePrinterFont() {
  if (!modalAllowed_) return;
  bool ok = false;
  const QFont f = QFontDialog::getFont(&ok, printerFont_, this, "Printer Font");
  if (ok) printerFont_ = f;
}

// ---------------------------------------------------------------- rows, files and windows

std::string MainWindow::RowPath() const {
  const MainList& list = frame_.list();
  int row = table_->currentIndex().isValid() ? table_->currentIndex().row() : -1;
  if (list.domainViewShown) {
    // A row of the domain view stands for the main list's row of its
    // address, whose file is shown.
    const QModelIndex at = domainTable_->currentIndex();
    row = at.isValid() ? FindListItem(list.view(), list.domainView().CellText(at.row(), 0), -1)
                       : -1;
  }
  if (row < 0) return {};
  if (list.ListKind == 33) return list.view().CellText(row, 1);
  const bool ctrl = QApplication::keyboardModifiers() & Qt::ControlModifier;
  for (int c = 0; c < list.columnCount(); ++c) {
    const std::string caption = list.columnCaption(c);
    if ((ctrl && EqualsFolded(caption, "Duplicate")) || (!ctrl && EqualsFolded(caption, "File"))) {
      std::string path = list.view().CellText(row, c);
      if (!path.empty() && path[0] != '/' && !list.relativeBase.empty())
        path = JoinPath(list.relativeBase, path);
      return path;
    }
  }
  return {};
}

void MainWindow::ShowInFileManager() {
  const std::string path = RowPath();
  if (path.empty()) return;
  const QUrl url = QUrl::fromLocalFile(ToQString(path));
  QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1",
                                                     "/org/freedesktop/FileManager1",
                                                     "org.freedesktop.FileManager1", "ShowItems");
  call << QStringList{url.toString()} << QString();
  const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
  if (reply.type() == QDBusMessage::ReplyMessage) return;
  // No file manager answers: open the folder instead.
  const QString folder = QFileInfo(ToQString(path)).absolutePath();
  if (QDesktopServices::openUrl(QUrl::fromLocalFile(folder))) return;
  ui_.MessageBox(FromQString(QString("No file manager could show %1.\n\nInstall one (for example "
                                     "pcmanfm or nautilus) and the package xdg-utils.")
                                 .arg(folder)),
                 kProgramName, MsgIcon::kWarning, MsgButtons::kOk);
}

void MainWindow::OpenRow(const QModelIndex& index) {
  if (!index.isValid()) return;
  const ListView& v =
      index.model() == domainModel_ ? frame_.list().domainView() : frame_.list().view();
  std::string text = v.CellText(index.row(), 0);
  std::string domain;
  if (text.rfind("www.", 0) == 0) text = "http://" + text;
  if (!UrlDomain(text, domain)) return;  // not an address
  const QUrl url(ToQString(text));
  const QString scheme = url.scheme().toLower();
  if (scheme != "http" && scheme != "https" && scheme != "ftp") return;
  const Settings& s = frame_.settings();
  if (s.standardBrowser == 0 && !s.browserProgram.empty()) {
    // The program chosen in the options gets the address as one argument.
    if (QProcess::startDetached(ToQString(s.browserProgram), {url.toString()})) return;
    ui_.MessageBox(FromQString(QString("The browser program %1 could not be started.\n\nCorrect "
                                       "it under Options > Edit Options > Misc > Browser "
                                       "(Other), or choose the Standard Browser there.")
                                   .arg(ToQString(s.browserProgram))),
                   kProgramName, MsgIcon::kWarning, MsgButtons::kOk);
    return;
  }
  if (QDesktopServices::openUrl(url)) return;
  ui_.MessageBox(FromQString(QString("No web browser could be opened for %1.\n\nInstall one "
                                     "(for example firefox-esr) and the package xdg-utils, or "
                                     "name a browser program under Options > Edit Options > "
                                     "Misc > Browser (Other).")
                                 .arg(url.toString())),
                 kProgramName, MsgIcon::kWarning, MsgButtons::kOk);
}

void MainWindow::StartSecondInstance(bool textWindow) {
  // The new instance starts from the settings of this one.
  frame_.SaveSettingsForSecondInstance();
  const QRect r = geometry();
  const std::string payload = textWindow ? ":CM2:" : std::string();
  const std::string line = HandOverCommandLine(payload, r.left(), r.top(), r.right(), r.bottom());
  // The new instance gets the hand-over as one argument; no shell is involved.
  const bool started =
      QProcess::startDetached(QApplication::applicationFilePath(), {ToQString(line)});
  if (!started)
    ui_.MessageBox("Could not start a second window.", kProgramName, MsgIcon::kWarning,
                   MsgButtons::kOk);
}

// ---------------------------------------------------------------- help

void MainWindow::ShowHelp() {
  ShowHelpWindow(this, QString());
}

void MainWindow::ShowAbout() {
  ui_.MessageBox(
      "Linktrawl " LT_VERSION "\n\nFinds URLs, e-mail addresses, IP addresses and other items in files, "
      "directory trees, standard input and web pages, and keeps them in one list.\n\n"
      "Licence: MIT. Built with Qt " QT_VERSION_STR ".",
      "About Linktrawl", MsgIcon::kInformation, MsgButtons::kOk);
}

}  // namespace lt::qt
