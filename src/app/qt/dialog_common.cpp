/*
 * Builds the small widgets and windows the dialogs share, and keeps the rules that go with them.
 * History combo boxes are editable but never list what is typed; FillHistoryCombo reloads a list
 * and sets the edit text, and RemoveShownEntry drops the entry that text matches. ComboFocus
 * listens to the application-wide focus signal and records the last of its combo boxes that held
 * the focus, so a button that takes the focus can still find the combo that was meant. The rest
 * makes button rows, named check boxes and the help window, and fits a remembered window rectangle
 * onto the screens.
 */
#include "app/qt/dialog_common.h"

#include <QApplication>
#include <algorithm>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <utility>

#include "app/qt/qt_text.h"

namespace lt::qt {

QComboBox* NewHistoryCombo(QWidget* parent, int maxLength) {
  auto* combo = new QComboBox(parent);
  combo->setEditable(true);
  // NoInsert keeps Enter from adding the typed text to the list, so the list changes only through
  // FillHistoryCombo and RemoveShownEntry.
  combo->setInsertPolicy(QComboBox::NoInsert);
  combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  combo->setMinimumContentsLength(32);
  combo->lineEdit()->setMaxLength(maxLength);
  return combo;
}

void FillHistoryCombo(QComboBox* combo, const std::vector<std::string>& history,
                      const std::string& text) {
  combo->clear();
  for (const std::string& entry : history) combo->addItem(ToQString(entry));
  // The edit text is set after the items because adding the first item to an empty combo makes it
  // current and puts it in the edit.
  combo->setEditText(ToQString(text));
}

std::string ComboText(const QComboBox* combo) {
  return FromQString(combo->currentText());
}

bool RemoveShownEntry(QComboBox* combo) {
  // findText matches exactly and case-sensitively by default, so "Abc" shown against an entry
  // "abc" removes nothing and returns false.
  const int index = combo->findText(combo->currentText());
  if (index < 0) return false;
  combo->removeItem(index);
  // Clearing the index and the edit keeps the neighbouring entry from showing up as if it had been
  // chosen.
  combo->setCurrentIndex(-1);
  combo->setEditText(QString());
  return true;
}

ComboFocus::ComboFocus(QWidget* dialog, std::vector<QComboBox*> combos)
    : dialog_(dialog), combos_(std::move(combos)), connection_(std::make_unique<QObject>()) {
  // The lambda captures this, so the connection is tied to connection_ and ends when this object
  // is destroyed.
  QObject::connect(qApp, &QApplication::focusChanged, connection_.get(),
                   [this](QWidget*, QWidget* now) {
                     // Focus moving to a widget outside the combos leaves last_ as it was, which
                     // is what lets a clicked button still find the combo.
                     if (QComboBox* combo = Owning(now)) last_ = combo;
                   });
}

QComboBox* ComboFocus::Current() const {
  if (QComboBox* combo = Owning(dialog_->focusWidget())) return combo;
  return last_;
}

QComboBox* ComboFocus::Owning(const QWidget* w) const {
  if (w == nullptr) return nullptr;
  for (QComboBox* combo : combos_)
    if (w == combo || combo->isAncestorOf(w)) return combo;
  return nullptr;
}

QPushButton* AddButton(QBoxLayout* row, const QString& text) {
  auto* button = new QPushButton(text);
  // With autoDefault off, Enter in an edit does not press this button; only a button made default
  // explicitly reacts to Enter.
  button->setAutoDefault(false);
  row->addWidget(button);
  return button;
}

QCheckBox* NewNamedCheck(QWidget* parent, const QString& text, const QString& name) {
  auto* check = new QCheckBox(text, parent);
  check->setObjectName(name);
  return check;
}

QHBoxLayout* OkCancelRow(QDialog* dialog, QPushButton** ok) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  QPushButton* okButton = AddButton(row, "&Ok");
  QPushButton* cancel = AddButton(row, "&Cancel");
  okButton->setObjectName("ok");
  cancel->setObjectName("cancel");
  okButton->setDefault(true);
  QObject::connect(okButton, &QPushButton::clicked, dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  if (ok != nullptr) *ok = okButton;
  return row;
}

QDialog* ShowHelpWindow(QWidget* parent, const QString& anchor) {
  // A window of its own beside its parent (not modal), with a Close
  // button; Esc closes it too, and it closes with its parent.
  auto* help = new QDialog(parent, Qt::Window);
  help->setObjectName("helpwindow");
  help->setAttribute(Qt::WA_DeleteOnClose);
  help->setWindowTitle("Linktrawl Help");
  auto* browser = new QTextBrowser;
  browser->setObjectName("helptext");
  browser->setOpenExternalLinks(true);
  browser->setSource(QUrl("qrc:/help/linktrawl.html"));
  if (!anchor.isEmpty()) browser->scrollToAnchor(anchor);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
  QObject::connect(buttons, &QDialogButtonBox::rejected, help, &QDialog::close);
  auto* layout = new QVBoxLayout(help);
  layout->addWidget(browser);
  layout->addWidget(buttons);
  help->resize(760, 640);
  help->show();
  return help;
}

QRect FitToScreens(const QRect& wanted, const QList<QRect>& screens) {
  if (screens.isEmpty()) return wanted;
  const auto sizeOn = [&wanted](const QRect& s) {
    return QSize(std::min(wanted.width(), s.width()), std::min(wanted.height(), s.height()));
  };
  for (const QRect& s : screens) {
    const QRect shown = s.intersected(wanted);
    // A place is kept even when only partly on a screen, but its size is capped to that screen.
    // Example: wanted (1800,0, 800x600) on screen (0,0, 1920x1080) shows 120x600, so it stays at
    // (1800,0) with size 800x600.
    if (shown.width() >= 100 && shown.height() >= 50) return QRect(wanted.topLeft(), sizeOn(s));
  }
  // No screen shows enough of it: e.g. wanted (3000,0, 800x600) against that same screen meets it
  // nowhere, so it goes to (0,0) as 800x600.
  return QRect(screens.front().topLeft(), sizeOn(screens.front()));
}

}  // namespace lt::qt
