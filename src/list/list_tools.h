// The list editing tools: find, select, delete and rewrite rows of the shown
// list (the main list, or the domain view while it is toggled in), edit the
// focused row, and remove the rows named in a text file. The dialogs fill
// the option structs of list_tool_options.h; this is the work behind them.
//
// Select, Delete, Replace and Remove listed run on the list's worker and own
// the list through operationCode while they run; Find and Edit run on the
// calling (window) thread.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "list/list_tool_options.h"
#include "list/main_list.h"
#include "persist/session.h"

namespace lt {

// operationCode values of the workers.
inline constexpr int kOpDeleteByText = 3;
inline constexpr int kOpSelectReplace = 5;
inline constexpr int kOpRemoveListed = 4;

// Word list of SELECTDLG/DELETEDLG: text in double quotes is one phrase;
// otherwise commas become spaces ("\," stays a comma) and the text is split at
// spaces into at most 6 words. Lower-cased.
std::vector<std::string> SplitWordList(std::string_view text);

// One cell through Replace (modes 1..5, every flag, the length limits);
// true when the cell changed. The cell is taken to its first 1023 bytes.
// Mode 1 with a character class replaces the bytes of the class, one W per
// byte, and ignores F, the sides and "&Match case"; other modes ignore the
// class.
bool ReplaceInCell(std::string& cell, const ReplaceDialogOptions& o);

// The two option strings kept in the settings ([REPLACETEXT] Repopt1 and
// Repopt2): the mode digit and nine column flags; the eight check boxes and
// the keep digit. A malformed string leaves the values it would set as they
// were.
std::string ReplaceOptionString1(const ReplaceDialogOptions& o);
std::string ReplaceOptionString2(const ReplaceDialogOptions& o);
void ApplyReplaceOptionStrings(ReplaceDialogOptions& o, std::string_view s1, std::string_view s2);

class ListTools {
 public:
  ListTools(MainList& list, SessionContext& session);
  // A worker still running is stopped and waited for: it uses this object.
  ~ListTools();
  ListTools(const ListTools&) = delete;
  ListTools& operator=(const ListTools&) = delete;

  FindDialogOptions find;
  SelectDialogOptions select;
  DeleteDialogOptions remove;
  ReplaceDialogOptions replace;
  RemoveListedOptions removeListed;

  // The list the tools work on: the domain view while it is shown, else the
  // main list.
  ListView& ShownView();
  // The captions of the shown list's columns (for the dialogs' check boxes).
  std::vector<std::string> ShownCaptions() const;

  // SEARCHDLG does not open for the domain view while an operation runs.
  bool CanOpenFind() const;
  // "&Ok" of SEARCHDLG: trims and stores the text (empty: nothing, true),
  // puts it first in the history and searches forward once. False when
  // nothing was found (the dialog stays open).
  bool FindAccepted();
  // F3 (forward) / F4: searches again with the stored text; false when there
  // is no text or nothing was found.
  bool FindAgain(bool forward);

  // Workers. Each refuses (false) while operationCode is nonzero or when
  // there is nothing to do; otherwise it owns the list until it ends. The
  // options are copied at the start, so a dialog may change them meanwhile.
  bool StartSelect();
  bool StartDelete();
  bool StartReplace();
  // Main list only, more than one row; `textFile` that cannot be opened is
  // reported ("Can not open %s !") and nothing starts.
  bool StartRemoveListed(const std::string& textFile);
  // Called at the end of every delete run (DELETEDLG enables "&Ok" again);
  // may run on the worker thread.
  std::function<void()> onDeleteDone;

  // Removes every main-list row whose cell in `column` is a row of the
  // domain view, on the calling thread, for a caller that already owns the
  // list (the "Remove other Session" load). Returns the rows removed.
  int RemoveRowsListedInDomainView(int column);

  // RENAMEDLG: fills from the focused row of the shown list; applies "&Ok"
  // or "&Add to List" (o.addToList). False when nothing was changed or added,
  // or while an operation owns the list.
  void FillEditEntry(EditEntryOptions& o) const;
  bool ApplyEditEntry(const EditEntryOptions& o);

 private:
  const ListView& ShownViewConst() const;
  bool Search(bool forward);
  bool Begin(int code);
  void RunSelect(ListView& view, const SelectDialogOptions& o);
  void RunDelete(ListView& view, const DeleteDialogOptions& o);
  void RunReplace(ListView& view, const ReplaceDialogOptions& o);
  void RunRemoveListed(std::FILE* file, int column);
  int RemoveListedRows(int column);
  void SaveEditsToSession(bool afterAdd);

  MainList& list_;
  SessionContext& session_;
};

}  // namespace lt
