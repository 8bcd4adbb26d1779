// The dialogs of the main window, each a thin form over the options struct
// of its core function: it shows the options (and the history lists), and
// on "&Ok" writes what the user chose back into them.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/restrictions.h"
#include "platform/ui.h"

class QWidget;

namespace lt {
class SearchDriver;
struct DirectoryDialogOptions;
struct Settings;
struct SearchRestrictions;
}  // namespace lt

namespace lt::qt {

// What the dialogs read besides their options.
struct DialogContext {
  const SearchDriver* driver = nullptr;              // filter settings and their recent lists
  const SearchRestrictions* restrictions = nullptr;  // "Search Options" words and histories
  Settings* settings = nullptr;  // the folders file dialogs start in (and remember)
  int searchForKind = 0;                             // captions of the "Search Options" groups
  // Applies a "Search Options" choice made from inside another dialog; true
  // when the choice was taken (false: it is asked again).
  std::function<bool(const RestrictDialogOptions&)> applyRestrictions;
  // "&Save as" / "&Load" of the directory dialogs: save the dialog's values
  // to path; load path and fill the options again (true when loaded).
  std::function<bool(const DirectoryDialogOptions&, const std::string&)> saveDirectorySettings;
  std::function<bool(DirectoryDialogOptions&, const std::string&)> loadDirectorySettings;
};

// Shows the dialog of this resource name modally over parent and fills
// options (the options struct of that dialog). False when it was cancelled
// or the name is not a dialog of this build. Names: "OPENFILES" and
// "OPENTEXTFILE" (OpenFilesOptions), "FOLDERDLG" and "FILELISTDLG"
// (DirectoryDialogOptions), "SEARCHFAVDLG" (FavoritesSearchOptions),
// "RESTRICTDLG" (RestrictDialogOptions), "SAVEASDLG" (SaveAsOptions),
// "SAVEFILE" (SaveFileOptions), "SAVEDLG" (ReplaceAppendOptions), "WARNDLG"
// (WarnDialogOptions), "OPTIONSDLG" (OptionsDialogOptions), "SEARCHDLG"
// (FindDialogOptions), "SELECTDLG" (SelectDialogOptions), "REPLACEDLG"
// (ReplaceDialogOptions), "RENAMEDLG" (EditEntryOptions), "REMTXTDLG"
// (RemoveListedOptions). DELETEDLG stays open while its worker runs; the
// main window shows it itself.
bool RunDialog(QWidget* parent, std::string_view name, DialogOptions& options,
               const DialogContext& context);

}  // namespace lt::qt
