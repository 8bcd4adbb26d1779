// The menu "APPMENU", the accelerators and the toolbar of the main window:
// every command id with its menu text, where it sits and its tooltips.
#pragma once

#include <vector>

namespace lt::qt {

struct MenuCommand {
  int id;
  const char* menu;                // "&File", or "&File|&Session" for a submenu
  const char* text;                // the menu text; after a tab the shortcut shown
  const char* shortcut = nullptr;  // the key sequence, when it has one
  bool checkable = false;
};

// Every command of the menu, in menu order; id 0 is a separator.
const std::vector<MenuCommand>& MenuCommands();

// The toolbar: command ids in order, 0 for a separator (34 entries).
const std::vector<int>& ToolbarCommands();

// The tooltip of a toolbar button; `alternate` for its second form ("Save
// folder to file" while the domain view is shown, "Toggle View" once the
// domain view exists, "Stop current Process" for operations other than a
// search).
const char* ToolTip(int id, bool alternate);

// The dynamic "File &List" entries added at start-up (private message 2389).
inline constexpr int kCmdTasksFolder = 6219;
inline constexpr int kCmdPrefetch = 6214;
inline constexpr int kCmdDownloadedPrograms = 6215;
inline constexpr int kCmdReparse = 6217;

}  // namespace lt::qt
