// The word restrictions: RESTRICTDLG ("Search Options", the restrictions of
// every search) and SEARCHFAVDLG (the restrictions of a favorites search).
#pragma once

#include <QDialog>
#include <QGroupBox>
#include <string>
#include <vector>

#include "app/qt/dialog_common.h"
#include "app/qt/dialogs.h"
#include "engine/restrictions.h"
#include "search/search_driver.h"

class QComboBox;
class QRadioButton;

namespace lt::qt {

// One side of the restrictions: the words (with their history) and whether
// all of them or any of them count.
class RestrictionGroup : public QGroupBox {
  Q_OBJECT
 public:
  RestrictionGroup(const QString& anyText, const QString& allText, QWidget* parent = nullptr);

  void Fill(const std::vector<std::string>& history, const std::string& text, bool all);
  std::string text() const;
  bool all() const;
  QComboBox* combo() const { return combo_; }

 private:
  QComboBox* combo_;
  QRadioButton* any_;
  QRadioButton* all_;
};

// RESTRICTDLG. Every button closes the dialog with its action; the caller
// applies it (ApplyRestrictDialog) and asks again while that keeps the
// dialog open ("&Delete", invalid words). "&Cancel" rejects.
class RestrictDialog : public QDialog {
  Q_OBJECT
 public:
  explicit RestrictDialog(QWidget* parent = nullptr);

  // The texts and modes of `o`, the histories of context.restrictions and
  // the group captions of context.searchForKind.
  void Fill(const RestrictDialogOptions& o, const DialogContext& context);
  void Read(RestrictDialogOptions& o) const;

  RestrictionGroup* mustGroup() const { return must_; }
  RestrictionGroup* mustNotGroup() const { return mustNot_; }

 private:
  void Finish(RestrictDialogOptions::Action action);

  RestrictionGroup* must_;
  RestrictionGroup* mustNot_;
  ComboFocus focus_;
  RestrictDialogOptions::Action action_ = RestrictDialogOptions::Action::kCancel;
  bool deleteFromMust_ = true;
  std::string deleteEntry_;
};

// The restriction options as the dialog shows them.
RestrictDialogOptions RestrictOptionsFrom(const SearchRestrictions& r);

// SEARCHFAVDLG: the words a favorite must and must not contain.
class FavoritesDialog : public QDialog {
  Q_OBJECT
 public:
  explicit FavoritesDialog(QWidget* parent = nullptr);

  void Fill(const FavoritesSearchOptions& o, const DialogContext& context);
  // Texts, modes and words; the restrictions are active when there are
  // words, and the texts go to the front of their histories.
  void Read(FavoritesSearchOptions& o) const;

  RestrictionGroup* mustGroup() const { return must_; }
  RestrictionGroup* mustNotGroup() const { return mustNot_; }

 private:
  RestrictionGroup* must_;
  RestrictionGroup* mustNot_;
};

}  // namespace lt::qt
