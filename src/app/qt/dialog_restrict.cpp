/*
 * Provides RestrictionGroup, a group box holding a history combo and an any/all radio pair, and
 * two dialogs that each stack a must group over a must-not group. RestrictDialog turns every
 * button into an action through Finish. For "&Delete" it also records which combo ComboFocus
 * reports and that combo's text, and Read hands all of these back to the caller. FavoritesDialog's
 * Read trims the texts, splits them into words, sets whether the restrictions are active and
 * pushes the texts into their histories. Fill resets the captions, the histories and the action,
 * so it belongs before each showing.
 */
#include "app/qt/dialog_restrict.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>

#include "app/qt/qt_text.h"
#include "platform/text.h"

namespace lt::qt {

namespace {

// Maximum text length of both history combos.
constexpr int kMaxRestrictionText = 1023;

// The texts of the must-contain and the must-not-contain radio pairs.
const char* const kMustAny = "a&ny of the words";
// The must pair uses n and l as shortcuts and the must-not pair uses y and t, so all four radios
// in one dialog have different accelerators.
const char* const kMustAll = "a&ll the words";
const char* const kMustNotAny = "an&y of the words";
const char* const kMustNotAll = "all &the words";

}  // namespace

// ---------------------------------------------------------------- one side

RestrictionGroup::RestrictionGroup(const QString& anyText, const QString& allText, QWidget* parent)
    : QGroupBox(parent),
      combo_(NewHistoryCombo(this, kMaxRestrictionText)),
      any_(new QRadioButton(anyText, this)),
      all_(new QRadioButton(allText, this)) {
  auto* radios = new QHBoxLayout;
  radios->addWidget(any_);
  radios->addWidget(all_);
  radios->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(combo_);
  layout->addLayout(radios);
  // "Any" is the default until Fill sets the mode.
  any_->setChecked(true);
}

void RestrictionGroup::Fill(const std::vector<std::string>& history, const std::string& text,
                            bool all) {
  // The combo gets the history entries plus the current text.
  FillHistoryCombo(combo_, history, text);
  (all ? all_ : any_)->setChecked(true);
}

std::string RestrictionGroup::text() const {
  return ComboText(combo_);
}

bool RestrictionGroup::all() const {
  return all_->isChecked();
}

// ---------------------------------------------------------------- RESTRICTDLG

RestrictDialog::RestrictDialog(QWidget* parent)
    : QDialog(parent),
      must_(new RestrictionGroup(kMustAny, kMustAll, this)),
      mustNot_(new RestrictionGroup(kMustNotAny, kMustNotAll, this)),
      focus_(this, {must_->combo(), mustNot_->combo()}) {
  // Captions for search kind 0 until Fill replaces them with the caller's kind.
  setWindowTitle("Search Options");
  must_->setTitle(ToQString(MustGroupCaption(0)));
  mustNot_->setTitle(ToQString(MustNotGroupCaption(0)));

  auto* buttons = new QVBoxLayout;
  QPushButton* ok = AddButton(buttons, "&Ok");
  QPushButton* suspend = AddButton(buttons, "&Suspend");
  QPushButton* cancel = AddButton(buttons, "&Cancel");
  QPushButton* remove = AddButton(buttons, "&Delete");
  buttons->addStretch();
  ok->setDefault(true);
  using Action = RestrictDialogOptions::Action;
  // Every button, "&Cancel" included, goes through Finish, so the action is recorded before the
  // dialog closes.
  connect(ok, &QPushButton::clicked, this, [this] { Finish(Action::kOk); });
  connect(suspend, &QPushButton::clicked, this, [this] { Finish(Action::kSuspend); });
  connect(cancel, &QPushButton::clicked, this, [this] { Finish(Action::kCancel); });
  connect(remove, &QPushButton::clicked, this, [this] { Finish(Action::kDelete); });

  auto* groups = new QVBoxLayout;
  groups->addWidget(must_);
  groups->addWidget(mustNot_);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(groups, 1);
  layout->addLayout(buttons);
}

void RestrictDialog::Fill(const RestrictDialogOptions& o, const DialogContext& context) {
  must_->setTitle(ToQString(MustGroupCaption(context.searchForKind)));
  mustNot_->setTitle(ToQString(MustNotGroupCaption(context.searchForKind)));
  // The static empty vector gives Fill a valid reference when context.restrictions is null.
  static const std::vector<std::string> kNone;
  const SearchRestrictions* r = context.restrictions;
  must_->Fill(r ? r->mustHistory : kNone, o.mustText, o.mustAll);
  mustNot_->Fill(r ? r->mustNotHistory : kNone, o.mustNotText, o.mustNotAll);
  // Reset on each Fill, so a dialog closed by Escape or the close box, which skip Finish, reads as
  // Cancel and not as the previous run's action.
  action_ = RestrictDialogOptions::Action::kCancel;
  must_->combo()->setFocus();
}

void RestrictDialog::Read(RestrictDialogOptions& o) const {
  o.action = action_;
  o.mustText = must_->text();
  o.mustNotText = mustNot_->text();
  o.mustAll = must_->all();
  o.mustNotAll = mustNot_->all();
  // The delete fields are written only for "&Delete"; for other actions o keeps its earlier
  // values.
  if (action_ == RestrictDialogOptions::Action::kDelete) {
    o.deleteFromMustHistory = deleteFromMust_;
    o.deleteEntry = deleteEntry_;
  }
}

void RestrictDialog::Finish(RestrictDialogOptions::Action action) {
  action_ = action;
  if (action == RestrictDialogOptions::Action::kCancel) {
    reject();
    return;
  }
  if (action == RestrictDialogOptions::Action::kDelete) {
    // The combo that ComboFocus reports; when none is reported, the must combo is used.
    QComboBox* combo = focus_.Current();
    if (combo == nullptr) combo = must_->combo();
    deleteFromMust_ = combo == must_->combo();
    deleteEntry_ = ComboText(combo);
  }
  accept();
}

RestrictDialogOptions RestrictOptionsFrom(const SearchRestrictions& r) {
  // Copies only the texts and modes; the histories, the action and the delete fields keep their
  // defaults.
  RestrictDialogOptions o;
  o.mustText = r.mustText;
  o.mustNotText = r.mustNotText;
  o.mustAll = r.mustAll;
  o.mustNotAll = r.mustNotAll;
  return o;
}

// ---------------------------------------------------------------- SEARCHFAVDLG

FavoritesDialog::FavoritesDialog(QWidget* parent)
    : QDialog(parent),
      must_(new RestrictionGroup(kMustAny, kMustAll, this)),
      mustNot_(new RestrictionGroup(kMustNotAny, kMustNotAll, this)) {
  setWindowTitle("Search Favorites");
  // A favorite is found by its URL and its title, as in a URL search.
  must_->setTitle(ToQString(MustGroupCaption(0)));
  mustNot_->setTitle(ToQString(MustNotGroupCaption(0)));

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  QPushButton* ok = AddButton(buttons, "&Ok");
  QPushButton* cancel = AddButton(buttons, "&Cancel");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(must_);
  layout->addWidget(mustNot_);
  layout->addLayout(buttons);
}

void FavoritesDialog::Fill(const FavoritesSearchOptions& o, const DialogContext&) {
  const SearchRestrictions& r = o.restrictions;
  must_->Fill(r.mustHistory, r.mustText, r.mustAll);
  mustNot_->Fill(r.mustNotHistory, r.mustNotText, r.mustNotAll);
  must_->combo()->setFocus();
}

void FavoritesDialog::Read(FavoritesSearchOptions& o) const {
  SearchRestrictions& r = o.restrictions;
  // Blanks are trimmed before the words are split and the texts are stored in the history.
  r.mustText = std::string(TrimBlanks(must_->text()));
  r.mustNotText = std::string(TrimBlanks(mustNot_->text()));
  r.mustAll = must_->all();
  r.mustNotAll = mustNot_->all();
  r.mustWords = SplitRestrictionWords(r.mustText);
  r.mustNotWords = SplitRestrictionWords(r.mustNotText);
  // Active when either side has at least one word; two all-blank texts give no words and an
  // inactive search.
  r.active = !r.mustWords.empty() || !r.mustNotWords.empty();
  PushHistory(r.mustHistory, r.mustText);
  PushHistory(r.mustNotHistory, r.mustNotText);
}

}  // namespace lt::qt
