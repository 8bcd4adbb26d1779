#include "app/qt/dialogs.h"

#include <QFileDialog>
#include <QStringList>

#include "app/qt/dialog_directory.h"
#include "app/qt/dialog_list.h"
#include "app/qt/dialog_options.h"
#include "app/qt/dialog_restrict.h"
#include "app/qt/qt_text.h"
#include "search/search_driver.h"

namespace lt::qt {

namespace {

// Construct, fill, show modally and, on acceptance, read back.
template <class Dialog, class Options, class... Args>
bool RunForm(QWidget* parent, DialogOptions& base, const DialogContext& context, Args... args) {
  auto* options = dynamic_cast<Options*>(&base);
  if (options == nullptr) return false;
  Dialog dialog(args..., parent);
  dialog.Fill(*options, context);
  if (dialog.exec() != QDialog::Accepted) return false;
  dialog.Read(*options);
  return true;
}

bool RunRestrictDialog(QWidget* parent, DialogOptions& base, const DialogContext& context) {
  auto* options = dynamic_cast<RestrictDialogOptions*>(&base);
  if (options == nullptr) return false;
  RestrictDialog dialog(parent);
  dialog.Fill(*options, context);
  const bool accepted = dialog.exec() == QDialog::Accepted;
  dialog.Read(*options);  // "&Cancel" is an action as well
  return accepted;
}

bool OpenFiles(QWidget* parent, DialogOptions& base, bool textFile) {
  auto* options = dynamic_cast<OpenFilesOptions*>(&base);
  if (options == nullptr) return false;
  QStringList chosen;
  if (textFile) {
    const QString path = QFileDialog::getOpenFileName(parent, "Open Text File", QString(),
                                                      "Text files (*.txt);;All files (*)");
    if (!path.isEmpty()) chosen << path;
  } else {
    chosen = QFileDialog::getOpenFileNames(parent, "Select Files", QString(), "All files (*)");
  }
  if (chosen.isEmpty()) return false;
  options->paths.clear();
  for (const QString& path : chosen) options->paths.push_back(FromQString(path));
  return true;
}

bool OpenSession(QWidget* parent, DialogOptions& base) {
  auto* options = dynamic_cast<OpenFilesOptions*>(&base);
  if (options == nullptr) return false;
  const QString path = QFileDialog::getOpenFileName(parent, "Load Session", QString(),
                                                    "Sessions (*.ltp *.rpt);;All files (*)");
  if (path.isEmpty()) return false;
  options->paths = {FromQString(path)};
  return true;
}

bool OpenSettings(QWidget* parent, DialogOptions& base) {
  auto* options = dynamic_cast<OpenFilesOptions*>(&base);
  if (options == nullptr) return false;
  const QString path = QFileDialog::getOpenFileName(parent, "Load Search Settings", QString(),
                                                    "Linktrawl Settings (*.lts);;All files (*)");
  if (path.isEmpty()) return false;
  options->paths = {FromQString(path)};
  return true;
}

bool SaveFile(QWidget* parent, DialogOptions& base) {
  auto* options = dynamic_cast<SaveFileOptions*>(&base);
  if (options == nullptr) return false;
  const QString path = QFileDialog::getSaveFileName(parent, "Save as", ToQString(options->path),
                                                    SaveFileFilter(options->format));
  if (path.isEmpty()) return false;
  options->path = WithDefaultExtension(FromQString(path), options->format);
  return true;
}

}  // namespace

bool RunDialog(QWidget* parent, std::string_view name, DialogOptions& options,
               const DialogContext& context) {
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
  if (name == kSaveFileDialog) return SaveFile(parent, options);
  if (name == "OPENFILES") return OpenFiles(parent, options, false);
  if (name == "OPENTEXTFILE") return OpenFiles(parent, options, true);
  if (name == "OPENSESSION") return OpenSession(parent, options);
  if (name == "OPENSETTINGS") return OpenSettings(parent, options);
  return false;
}

}  // namespace lt::qt
