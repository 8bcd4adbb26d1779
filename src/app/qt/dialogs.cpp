/*
 * Maps a dialog resource name to the code that shows it. Most names go through RunForm, which
 * casts the generic DialogOptions to the dialog's own struct, fills the dialog, runs it modally
 * and reads the choices back only on acceptance; a failed cast returns false and shows nothing.
 * The file pickers call QFileDialog directly. They start in the folder kept in Settings, remember
 * the folder of what was picked, and remember the last file type chosen for each picker title. A
 * name that matches nothing returns false.
 */
#include "app/qt/dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>
#include <map>

#include "app/qt/dialog_browser.h"
#include "app/qt/dialog_directory.h"
#include "app/qt/dialog_dupes.h"
#include "app/qt/dialog_file_tools.h"
#include "app/qt/dialog_list.h"
#include "app/qt/dialog_list_tools.h"
#include "app/qt/dialog_options.h"
#include "app/qt/dialog_parse.h"
#include "app/qt/dialog_restrict.h"
#include "app/qt/dialog_tools.h"
#include "app/qt/qt_text.h"
#include "persist/settings.h"
#include "search/search_driver.h"

namespace lt::qt {

namespace {

// Construct, fill, show modally and, on acceptance, read back.
template <class Dialog, class Options, class... Args>
bool RunForm(QWidget* parent, DialogOptions& base, const DialogContext& context, Args... args) {
  // A name paired with the wrong options type is refused here instead of showing a dialog.
  auto* options = dynamic_cast<Options*>(&base);
  if (options == nullptr) return false;
  // Extra arguments come before parent, such as the FILELISTDLG flag passed to DirectoryDialog.
  Dialog dialog(args..., parent);
  dialog.Fill(*options, context);
  if (dialog.exec() != QDialog::Accepted) return false;
  // Read only after acceptance, so a cancelled dialog leaves the options untouched.
  dialog.Read(*options);
  return true;
}

// The same steps as RunForm, except that Read runs on both outcomes; the return value still tells
// the caller which one it was.
bool RunRestrictDialog(QWidget* parent, DialogOptions& base, const DialogContext& context) {
  auto* options = dynamic_cast<RestrictDialogOptions*>(&base);
  if (options == nullptr) return false;
  RestrictDialog dialog(parent);
  dialog.Fill(*options, context);
  const bool accepted = dialog.exec() == QDialog::Accepted;
  dialog.Read(*options);  // "&Cancel" is an action as well
  return accepted;
}

// The folder a file dialog starts in: the remembered open or save folder.
QString StartFolder(const DialogContext& context, bool saving) {
  if (context.settings == nullptr) return {};
  return ToQString(saving ? context.settings->saveDir : context.settings->openDir);
}

// Remembers the folder of a chosen file as the open (and for a save also
// the save) folder.
void RememberFolder(const DialogContext& context, const QString& file, bool saving) {
  if (context.settings == nullptr || file.isEmpty()) return;
  // The folder part of the chosen file: /home/u/docs/a.txt gives /home/u/docs.
  const std::string folder = FromQString(QFileInfo(file).absolutePath());
  // The open folder follows every pick, saves included; the save folder follows only saves.
  context.settings->openDir = folder;
  if (saving) context.settings->saveDir = folder;
}

// The file type each picker showed last ("All files" once chosen stays
// chosen), by the picker's title, while the program runs.
QString& LastFilter(const QString& title, const QString& filters) {
  // Keyed by title, so two pickers that share a caption share the remembered type.
  static std::map<QString, QString> last;
  QString& f = last[title];
  // A remembered type that is not among this picker's filters is cleared. For example, "Text files
  // (*.txt)" remembered for a title later shown with only "All files (*)" is dropped.
  if (!filters.split(";;").contains(f)) f.clear();
  return f;
}

bool OpenFiles(QWidget* parent, DialogOptions& base, const DialogContext& context,
               const QString& title, const QString& filter, bool several) {
  auto* options = dynamic_cast<OpenFilesOptions*>(&base);
  if (options == nullptr) return false;
  QStringList chosen;
  // A title set in the options overrides the caption passed in for the name.
  const QString caption = options->title.empty() ? title : ToQString(options->title);
  // Passed to QFileDialog as the selected filter: it preselects the remembered type and receives
  // the one the user picks.
  QString& selected = LastFilter(caption, filter);
  if (several) {
    chosen = QFileDialog::getOpenFileNames(parent, caption, StartFolder(context, false), filter,
                                           &selected);
  } else {
    const QString path = QFileDialog::getOpenFileName(parent, caption, StartFolder(context, false),
                                                      filter, &selected);
    if (!path.isEmpty()) chosen << path;
  }
  // Cancelling either picker gives an empty list; the options' earlier paths then stay.
  if (chosen.isEmpty()) return false;
  options->paths.clear();
  for (const QString& path : chosen) options->paths.push_back(FromQString(path));
  // Only the folder of the first chosen file is remembered.
  RememberFolder(context, chosen.first(), false);
  return true;
}

// Unlike the other pickers, this one ignores the settings folders: the start comes from the
// options, and nothing is remembered.
bool ChoosePath(QWidget* parent, DialogOptions& base) {
  auto* o = dynamic_cast<PathChoiceOptions*>(&base);
  if (o == nullptr) return false;
  const QString title = ToQString(o->title);
  const QString start = ToQString(o->start);
  // An empty filter becomes all files, which also gives LastFilter a list to check against.
  const QString filter = o->filter.empty() ? QString("All files (*)") : ToQString(o->filter);
  QString& selected = LastFilter(title, filter);
  // Folder wins over save, and the filter plays no part for folders. When the caller adds to the
  // file, Qt's overwrite question is turned off.
  const QString chosen =
      o->folder ? QFileDialog::getExistingDirectory(parent, title, start)
      : o->save ? QFileDialog::getSaveFileName(parent, title, start, filter, &selected,
                                               o->addsToFile ? QFileDialog::DontConfirmOverwrite
                                                             : QFileDialog::Options())
                : QFileDialog::getOpenFileName(parent, title, start, filter, &selected);
  if (chosen.isEmpty()) return false;
  o->path = FromQString(chosen);
  return true;
}

bool SaveFile(QWidget* parent, DialogOptions& base, const DialogContext& context) {
  auto* options = dynamic_cast<SaveFileOptions*>(&base);
  if (options == nullptr) return false;
  // A relative proposal is placed in the remembered save folder: save folder /data and name
  // out.txt give /data/out.txt, and an empty name gives /data alone.
  QString start = ToQString(options->path);
  if (QFileInfo(start).isRelative() && !StartFolder(context, true).isEmpty())
    start = StartFolder(context, true) + (start.isEmpty() ? QString() : "/" + start);
  const QString path =
      QFileDialog::getSaveFileName(parent, "Save as", start, SaveFileFilter(options->format));
  if (path.isEmpty()) return false;
  // The stored path goes through WithDefaultExtension for the format, while the folder is
  // remembered from the path as picked.
  options->path = WithDefaultExtension(FromQString(path), options->format);
  RememberFolder(context, path, true);
  return true;
}

}  // namespace

// A chain of name comparisons where the first match decides; a name matching none returns false
// without showing anything.
bool RunDialog(QWidget* parent, std::string_view name, DialogOptions& options,
               const DialogContext& context) {
  // Both names use DirectoryDialog; the flag is true only for FILELISTDLG.
  if (name == "FOLDERDLG" || name == "FILELISTDLG")
    return RunForm<DirectoryDialog, DirectoryDialogOptions>(parent, options, context,
                                                            name == "FILELISTDLG");
  if (name == "RESTRICTDLG") return RunRestrictDialog(parent, options, context);
  if (name == "SEARCHFAVDLG")
    return RunForm<FavoritesDialog, FavoritesSearchOptions>(parent, options, context);
  if (name == kSaveAsDialog) return RunForm<SaveAsDialog, SaveAsOptions>(parent, options, context);
  if (name == kReplaceAppendDialog)
    return RunForm<ReplaceAppendDialog, ReplaceAppendOptions>(parent, options, context);
  if (name == "BASEDLG") return RunForm<BaseUrlDialog, BaseUrlOptions>(parent, options, context);
  if (name == "WARNDLG") return RunForm<WarnDialog, WarnDialogOptions>(parent, options, context);
  if (name == "OPTIONSDLG")
    return RunForm<OptionsDialog, OptionsDialogOptions>(parent, options, context);
  if (name == "SEARCHDLG") return RunForm<FindDialog, FindDialogOptions>(parent, options, context);
  if (name == "SELECTDLG")
    return RunForm<SelectDialog, SelectDialogOptions>(parent, options, context);
  if (name == "REPLACEDLG")
    return RunForm<ReplaceDialog, ReplaceDialogOptions>(parent, options, context);
  if (name == "RENAMEDLG")
    return RunForm<EditEntryDialog, EditEntryOptions>(parent, options, context);
  if (name == "REMTXTDLG")
    return RunForm<RemoveListedDialog, RemoveListedOptions>(parent, options, context);
  if (name == kSaveFileDialog) return SaveFile(parent, options, context);
  if (name == "CHOOSEPATH") return ChoosePath(parent, options);
  if (name == "FILLCSV")
    return RunForm<CsvColumnsDialog, CsvColumnsOptions>(parent, options, context);
  if (name == "FILLCOLS")
    return RunForm<ParseTextDialog, ParseTextOptions>(parent, options, context);
  if (name == "JOINDLG")
    return RunForm<JoinDownloadDialog, JoinDownloadOptions>(parent, options, context);
  if (name == "REDUCEDLG")
    return RunForm<ReduceHtmlDialog, ReduceHtmlOptions>(parent, options, context);
  if (name == "DUPEFILESDLG")
    return RunForm<DuplicateFilesDialog, DuplicateOptions>(parent, options, context);
  if (name == "COMPAREDLG") return RunForm<CompareDialog, CompareOptions>(parent, options, context);
  if (name == "CREATEBATCHDLG")
    return RunForm<BatchFileDialog, BatchFileOptions>(parent, options, context);
  if (name == "ERASEPRIVACYDLG")
    return RunForm<PrivacyDialog, PrivacyOptions>(parent, options, context);
  if (name == "INDEXDLG")
    return RunForm<IndexFileDialog, IndexDialogOptions>(parent, options, context);
  // Only OPENFILES allows several files; the other open pickers each return one.
  if (name == "OPENFILES")
    return OpenFiles(parent, options, context, "Select Files", "All files (*)", true);
  if (name == "OPENTEXTFILE")
    return OpenFiles(parent, options, context, "Open Text File",
                     "Text files (*.txt);;All files (*)", false);
  if (name == "OPENSESSION")
    return OpenFiles(parent, options, context, "Load Session",
                     "Sessions (*.ltp *.rpt);;All files (*)", false);
  if (name == "OPENSETTINGS")
    return OpenFiles(parent, options, context, "Load Search Settings",
                     "Linktrawl Settings (*.lts);;All files (*)", false);
  return false;
}

}  // namespace lt::qt
