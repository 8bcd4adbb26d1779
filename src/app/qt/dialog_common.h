// Small pieces the dialogs share: history combo boxes, the button row and
// the text conversions of the options structs.
#pragma once

#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <memory>
#include <string>
#include <vector>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QDialog;
class QHBoxLayout;
class QPushButton;
class QWidget;

namespace lt::qt {

// The search-for kinds as the "Search for" choices list them, top to
// bottom, with the kind each stands for (the Options dialog's buttons, the
// directory dialog's popup).
struct SearchKindChoice {
  const char* text;
  int kind;
};
inline constexpr SearchKindChoice kSearchKindChoices[] = {
    {"&http, ftp", 0},    {"&Javascript functions", 5}, {"&emails", 6},
    {"&mailto, news", 1}, {"&gopher, wais", 2},         {"&telnet", 3},
    {"&User defined", 4}, {"&IP's,  sum  >", 7},
};
// The duplicate modes 0..4, in order.
inline constexpr const char* kDuplicateModeChoices[] = {
    "Do &not omit duplicates", "Omit close duplicates within same &file", "Omit &all duplicates",
    "Only &1 hit per file",    "Search string equals &File header",
};

// An editable combo box that never adds what is typed to its list.
QComboBox* NewHistoryCombo(QWidget* parent, int maxLength);
// Replaces the list of `combo` by `history` and shows `text` in its edit.
void FillHistoryCombo(QComboBox* combo, const std::vector<std::string>& history,
                      const std::string& text);
std::string ComboText(const QComboBox* combo);
// Removes the entry shown in the edit of `combo` from its list; false when
// the text is not one of its entries.
bool RemoveShownEntry(QComboBox* combo);

// Remembers which of a dialog's combo boxes had the keyboard focus last, so
// that a button ("&Delete") can act on it after taking the focus itself.
class ComboFocus {
 public:
  ComboFocus(QWidget* dialog, std::vector<QComboBox*> combos);
  // The combo box holding the focus now or, failing that, the last one that
  // held it; nullptr when none did.
  QComboBox* Current() const;

 private:
  QComboBox* Owning(const QWidget* w) const;

  QWidget* dialog_;
  std::vector<QComboBox*> combos_;
  QComboBox* last_ = nullptr;
  // Holds the focus connection; gone (and disconnected) with this object.
  std::unique_ptr<QObject> connection_;
};

// A push button added to `row`.
QPushButton* AddButton(QBoxLayout* row, const QString& text);
// A check box with an object name (the tests find it by that).
QCheckBox* NewNamedCheck(QWidget* parent, const QString& text, const QString& name);
// The right-aligned "&Ok" (default, named "ok") and "&Cancel" ("cancel")
// row that accepts or rejects `dialog`; `ok`, when given, gets the button.
QHBoxLayout* OkCancelRow(QDialog* dialog, QPushButton** ok = nullptr);

// The help page in a window of its own (Close button, Esc), scrolled to
// `anchor` when one is given; it goes when it is closed or its parent goes.
QDialog* ShowHelpWindow(QWidget* parent, const QString& anchor);

// A window place read from the settings, made to fit the screens given
// (their available areas): no larger than the screen it lies on, and moved
// onto the first screen when less than 100 by 50 pixels of it would show
// (a place from another monitor set-up, or a damaged value).
QRect FitToScreens(const QRect& wanted, const QList<QRect>& screens);

}  // namespace lt::qt
