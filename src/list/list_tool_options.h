// The options of the list editing dialogs: Find (SEARCHDLG), Select
// (SELECTDLG), Delete (DELETEDLG), Replace (REPLACEDLG), Edit List Entry
// (RENAMEDLG) and the column choice of "Remo&ve Items listed in Text file"
// (REMTXTDLG). A dialog only fills its struct; list/list_tools.h does the
// work. Each struct lives as long as the program, so a dialog opens with
// what was chosen last.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "list/main_list.h"
#include "platform/ui.h"

namespace lt {

// Command ids of the list editing tools. Select, Delete and Edit List
// Entry have no menu id of their own in the menu table; these are ours.
namespace cmd {
inline constexpr int kFindInList = 1442;
inline constexpr int kFindNext = 1515;
inline constexpr int kFindPrevious = 1516;
inline constexpr int kReplaceText = 1501;
inline constexpr int kRemoveListedItems = 6424;
inline constexpr int kSelectByText = 1517;
inline constexpr int kDeleteByText = 1518;
inline constexpr int kEditListEntry = 1519;
}  // namespace cmd

// Text limits of the dialogs.
inline constexpr std::size_t kFindTextMax = 254;
inline constexpr std::size_t kFindHistoryMax = 7;
inline constexpr std::size_t kFindHistoryEntryMax = 63;
inline constexpr std::size_t kToolTextMax = 1023;

// One check box per column: the dialog captions them with the list's
// current captions (`captions`, filled before the dialog is shown) and
// hides the boxes beyond the column count.
using ColumnFlags = std::array<bool, kListColumns>;

// SEARCHDLG: "&Find in list".
struct FindDialogOptions : DialogOptions {
  std::string text;                  // at most 254 characters
  std::vector<std::string> history;  // the last 7 texts, each kept to 63 characters
  ColumnFlags columns{true, true};   // default: columns 0 and 1
  bool addToSelection = false;       // "&Add to current selection" (shared with SELECTDLG)
  std::vector<std::string> captions;
};

// SELECTDLG: "Select all list entries ...".
struct SelectDialogOptions : DialogOptions {
  std::string containing;     // at most 1023 characters
  std::string notContaining;  // at most 1023 characters
  ColumnFlags columns{true};  // default: column 0
  bool addToSelection = false;
  std::vector<std::string> captions;
};

// DELETEDLG: "Delete all list entries ...".
struct DeleteDialogOptions : DialogOptions {
  std::string containing;
  std::string notContaining;
  ColumnFlags columns{true};
  std::vector<std::string> captions;
};

// REPLACEDLG: "Replace sub string of list items ...".
struct ReplaceDialogOptions : DialogOptions {
  enum Mode : int { kReplace = 1, kCutOff = 2, kAppend = 3, kExchange = 4, kCutOut = 5 };
  enum Keep : int { kKeepLeft = 0, kKeepRight = 1, kKeepMiddle = 2 };
  // A class of bytes that mode 1 replaces instead of the text F (the
  // character popup beside "Replace"): every byte of the class becomes W,
  // one W per byte; an empty W removes them. kNonReadable is the control
  // bytes (below 0x20 and 0x7F) only: bytes that are not UTF-8 show as
  // Windows-1252 letters in the list, which kAbove127 covers.
  enum class CharClass : int {
    kNone = 0,
    kBelow32,       // "&chars < 32": 0x00..0x1F
    kAbove127,      // "chars > &127": 0x80..0xFF
    kTabsLineEnds,  // "&Tabs, LF and CR": 0x09, 0x0A, 0x0D
    kNonReadable,   // "&Non readable chars": 0x00..0x1F and 0x7F
  };
  std::string find;  // "Replace" text F, at most 1023 characters
  std::string with;  // "Replace with" text W, at most 1023 characters
  int mode = kReplace;
  ColumnFlags columns{true};
  bool matchCase = false;      // "&Match case"
  bool selectedOnly = false;   // "&Selected Items"
  bool fromLeft = false;       // "From &left"
  bool fromRight = false;      // "From &right" (at most one of the two)
  bool onlyAtEdge = false;     // "&Only at Start" / "&Only at End"
  int keep = kKeepLeft;        // exactly one of the three "&Keep ... part"
  bool keepDelimiter = false;  // "&Keep delimiter"
  bool copyFirstWord = false;  // "&Copy first word"
  bool toOppositeSide = false; // "To &opposite side"
  // Mode 1 only; F, "From &left"/"From &right", "&Only at Start/End" and
  // "&Match case" do not apply while it is set. Kept for the session, never
  // in the settings.
  CharClass charClass = CharClass::kNone;
  std::vector<std::string> captions;
};

// RENAMEDLG: "Edit List Entry" of the focused row.
struct EditEntryOptions : DialogOptions {
  std::string text;              // the cells, one per line (CR LF or LF)
  bool hasRow = false;           // "Selected List item"; else "No List item selected", no "&Ok"
  bool showSaveToFile = false;   // the list came from a session file
  bool saveToFile = false;       // "&Save changes to File"
  bool addToList = false;        // the dialog ended with "&Add to List" instead of "&Ok"
};

// REMTXTDLG: the column whose text is looked up in the text file.
struct RemoveListedOptions : DialogOptions {
  int column = 0;
  std::vector<std::string> captions;
};

}  // namespace lt
