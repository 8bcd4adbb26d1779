// The dialogs of the list editing tools: SEARCHDLG ("Find"), SELECTDLG,
// DELETEDLG (modeless), REPLACEDLG, RENAMEDLG ("Edit List Entry") and
// REMTXTDLG. Each only shows and reads back its options struct; the work is
// done elsewhere.
#pragma once

#include <QDialog>
#include <QWidget>
#include <array>
#include <string>
#include <vector>

#include "app/qt/dialogs.h"
#include "list/list_tool_options.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace lt::qt {

// One check box per list column (object names "column0" to "column8"),
// captioned with the list's current column captions; the boxes beyond the
// captions are hidden. Without any captions the three named columns show.
class ColumnBoxes : public QWidget {
 public:
  explicit ColumnBoxes(QWidget* parent = nullptr);

  void Fill(const std::vector<std::string>& captions, const ColumnFlags& flags);
  void Read(ColumnFlags& flags) const;

  QCheckBox* box(int column) const { return boxes_[static_cast<std::size_t>(column)]; }

 private:
  std::array<QCheckBox*, kListColumns> boxes_{};
};

// SEARCHDLG. "&Ok" accepts; the caller searches and, when nothing is found,
// simply opens the dialog again (Fill puts the focus into the text box).
class FindDialog : public QDialog {
  Q_OBJECT
 public:
  explicit FindDialog(QWidget* parent = nullptr);

  void Fill(const FindDialogOptions& o, const DialogContext& context);
  // Leaves the history alone: putting the text in front is the caller's.
  void Read(FindDialogOptions& o) const;

 private:
  QComboBox* text_;
  ColumnBoxes* columns_;
  QCheckBox* addToSelection_;
};

// SELECTDLG.
class SelectDialog : public QDialog {
  Q_OBJECT
 public:
  explicit SelectDialog(QWidget* parent = nullptr);

  void Fill(const SelectDialogOptions& o, const DialogContext& context);
  void Read(SelectDialogOptions& o) const;

 private:
  QLineEdit* containing_;
  QLineEdit* notContaining_;
  ColumnBoxes* columns_;
  QCheckBox* addToSelection_;
};

// DELETEDLG, shown modeless: "&Ok" only emits okClicked() and the dialog
// stays open; the caller reads the options, starts the worker and brackets
// it with SetBusy(true) / SetBusy(false). "&Close" closes (rejects) it.
class DeleteDialog : public QDialog {
  Q_OBJECT
 public:
  explicit DeleteDialog(QWidget* parent = nullptr);

  void Fill(const DeleteDialogOptions& o, const DialogContext& context);
  void Read(DeleteDialogOptions& o) const;

 public slots:
  // Disables "&Ok" while the worker runs.
  void SetBusy(bool busy);

 signals:
  void okClicked();

 private:
  QLineEdit* containing_;
  QLineEdit* notContaining_;
  ColumnBoxes* columns_;
  QPushButton* ok_;
};

// REPLACEDLG ("Replace sub string of list items ..."). The "C&hars" button
// beside the "Replace" box (object name "charClass", mode 1 only) pops up
// the character classes; a chosen class empties the box and shows itself
// there in brackets, and typing into the box goes back to a text.
class ReplaceDialog : public QDialog {
  Q_OBJECT
 public:
  explicit ReplaceDialog(QWidget* parent = nullptr);

  void Fill(const ReplaceDialogOptions& o, const DialogContext& context);
  void Read(ReplaceDialogOptions& o) const;

 private:
  void ModeChosen(int mode);
  void SideToggled(QCheckBox* side, bool checked);
  void ChooseCharClass(ReplaceDialogOptions::CharClass charClass);
  void UpdateControls();

  QLabel* findLabel_;
  QLineEdit* find_;
  QToolButton* charClassButton_;
  ReplaceDialogOptions::CharClass charClass_ = ReplaceDialogOptions::CharClass::kNone;
  QLabel* withLabel_;
  QLineEdit* with_;
  QButtonGroup* modes_;
  ColumnBoxes* columns_;
  QCheckBox* matchCase_;
  QCheckBox* selectedOnly_;
  QCheckBox* fromLeft_;
  QCheckBox* fromRight_;
  QGroupBox* ifEndsWith_;
  QCheckBox* onlyAtEdge_;
  QButtonGroup* keep_;
  QCheckBox* keepDelimiter_;
  QCheckBox* copyFirstWord_;
  QCheckBox* toOppositeSide_;
};

// RENAMEDLG ("Edit List Entry"): "&Ok" and "&Add to List" both accept; Read
// tells them apart through addToList. The text comes back with LF line ends.
class EditEntryDialog : public QDialog {
  Q_OBJECT
 public:
  explicit EditEntryDialog(QWidget* parent = nullptr);

  void Fill(const EditEntryOptions& o, const DialogContext& context);
  void Read(EditEntryOptions& o) const;

 private:
  QGroupBox* entry_;
  QPlainTextEdit* text_;
  QCheckBox* saveToFile_;
  QPushButton* ok_;
  bool addToList_ = false;
};

// REMTXTDLG: the column whose text is looked up in the text file.
class RemoveListedDialog : public QDialog {
  Q_OBJECT
 public:
  explicit RemoveListedDialog(QWidget* parent = nullptr);

  void Fill(const RemoveListedOptions& o, const DialogContext& context);
  void Read(RemoveListedOptions& o) const;

 private:
  QComboBox* column_;
};

}  // namespace lt::qt
