// The text pane below the list (and the text-pane window): showing it, opening
// a file in it, its toolbar commands (open, save, find, word break, font,
// reload) and the HTML tag tools of its context menu.

#include "app/qt/main_window.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QSplitter>
#include <QTextEdit>

#include "app/qt/dialog_tools.h"
#include "app/qt/qt_text.h"
#include "app/qt/qt_ui.h"
#include "list/html_tags.h"
#include "platform/atomic_file.h"
#include "platform/ini.h"
#include "platform/text.h"

namespace lt::qt {

// ---------------------------------------------------------------- text pane

bool MainWindow::TextPaneShown() const {
  const QList<int> sizes = split_->sizes();
  return sizes.size() == 2 && sizes[1] > 0;
}

void MainWindow::ShowTextPane(bool shown) {
  if (textPaneMode_) return;
  const int total = std::max(2, split_->height());
  if (shown) {
    split_->setSizes({total * 2 / 3, total - total * 2 / 3});
  } else {
    split_->setSizes({total, 0});
  }
  if (textPaneAction_) textPaneAction_->setChecked(shown);
}

bool MainWindow::OpenInTextPane(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    ui_.SetStatusPart(0, FromQString(QString("Cannot open %1").arg(path)));
    return false;
  }
  const QByteArray bytes = f.read(64 << 20);
  textPane_->setPlainText(ToQString(std::string_view(bytes.constData(), bytes.size())));
  textPaneFile_ = path;
  ShowTextPane(true);
  ui_.SetStatusPart(0, "Ready.");
  return true;
}

void MainWindow::TextPaneCommand(int id) {
  switch (id) {
    case 6200: {
      if (!modalAllowed_) return;
      const QString path = QFileDialog::getOpenFileName(this, "Open File");
      if (!path.isEmpty()) OpenInTextPane(path);
      break;
    }
    case 6202: {
      if (!modalAllowed_) return;
      const QString path = QFileDialog::getSaveFileName(this, "Save as", textPaneFile_);
      if (path.isEmpty()) return;
      AtomicFile out;
      if (!out.Open(FromQString(path), false) ||
          !out.Write(FromQString(textPane_->toPlainText())) || !out.Commit()) {
        ui_.MessageBox(
            Format("Can not write %s !\n%s", FromQString(path).c_str(), out.error().c_str()),
            kProgramName, MsgIcon::kError, MsgButtons::kOk);
      }
      break;
    }
    case 6204: {
      if (!modalAllowed_) return;
      bool ok = false;
      const QString what = QInputDialog::getText(this, "Find", "Find:", QLineEdit::Normal, {}, &ok);
      if (ok && !what.isEmpty() && !textPane_->find(what)) {
        textPane_->moveCursor(QTextCursor::Start);
        textPane_->find(what);
      }
      break;
    }
    case 6206:
      textPane_->setLineWrapMode(textPane_->lineWrapMode() == QTextEdit::NoWrap
                                     ? QTextEdit::WidgetWidth
                                     : QTextEdit::NoWrap);
      break;
    case 6208: {
      if (!modalAllowed_) return;
      bool ok = false;
      const QFont f = QFontDialog::getFont(&ok, textPane_->font(), this, "Font");
      if (ok) {
        textPane_->setFont(f);
        FontRecord& record = frame_.settings().font;
        record.face = FromQString(f.family());
        record.numbers[0] = f.pixelSize() > 0 ? -f.pixelSize() : -f.pointSize() * 4 / 3;
        record.numbers[2] = f.bold() ? 700 : 400;
        record.numbers[3] = f.italic() ? 1 : 0;
        const Settings& s = frame_.settings();
        IniFile ini;
        if (s.settingsWritable && !frame_.paths().settingsFile.empty() &&
            ini.Load(frame_.paths().settingsFile)) {
          WriteFontRecord(ini, "ReFont", record);
          ini.Save(frame_.paths().settingsFile);
        }
      }
      break;
    }
    case 6210:
      frame_.Command(cmd::kStop);
      break;
    case 6212:
      if (!textPaneFile_.isEmpty()) OpenInTextPane(textPaneFile_);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- HTML tag tools of the pane

void MainWindow::CountHtmlTagsOfPane() {
  if (textPane_->document()->isEmpty()) return;
  CountTagsOptions o;
  o.tags = frame_.settings().htmlTags;
  if (!countTags_) {
    countTags_ = new CountTagsDialog(this);
    countTags_->textSource = [this] { return FromQString(textPane_->toPlainText()); };
    countTags_->tagsChanged = [this](const std::string& tags) {
      frame_.settings().htmlTags = tags;
    };
  }
  countTags_->Fill(o, ui_.dialogContext());
  countTags_->show();
  countTags_->raise();
}

void MainWindow::HighlightTag(const std::string& tag) {
  const std::string text = FromQString(textPane_->toPlainText());
  if (text.empty()) return;
  // Byte offsets of the UTF-8 text to the pane's character positions.
  const QString pane = textPane_->toPlainText();
  std::vector<int> position(text.size() + 1, 0);
  {
    std::size_t byte = 0;
    for (int i = 0; i < pane.size(); ++i) {
      const std::size_t n = pane.mid(i, 1).toUtf8().size();
      for (std::size_t k = 0; k < n && byte + k < position.size(); ++k) position[byte + k] = i;
      byte += n;
    }
    for (std::size_t b = byte; b < position.size(); ++b) position[b] = pane.size();
  }
  QList<QTextEdit::ExtraSelection> marks;
  for (const auto& [begin, end] : FindTagRanges(text, tag)) {
    QTextEdit::ExtraSelection mark;
    mark.cursor = QTextCursor(textPane_->document());
    mark.cursor.setPosition(position[std::min(begin, text.size())]);
    mark.cursor.setPosition(position[std::min(end, text.size())], QTextCursor::KeepAnchor);
    const bool closing = begin + 1 < text.size() && text[begin + 1] == '/';
    mark.format.setBackground(closing ? QColor(255, 214, 170) : QColor(190, 226, 255));
    marks.push_back(mark);
  }
  textPane_->setExtraSelections(marks);
  ui_.SetStatusPart(0, "Done.");
  if (marks.isEmpty()) frame_.list().SetStatusText("Tag not found.", 1, 1);
  RefreshStatus();
}

}  // namespace lt::qt
