// A main list set up as a file list for the file tools' tests: rows stay in
// the order added, an operation code is set as the command would set it.
#pragma once

#include <string>
#include <string_view>

#include "list/list_kinds.h"
#include "list/main_list.h"

namespace lt::testing {

inline void MakeFileList(MainList& list, int operationCode) {
  list.ListKind = kind::kFileList;
  list.ClearMainList(0);
  list.view().SetAutoSort(AutoSort::kOff);
  list.operationCode = operationCode;
}

// A row naming `path`, selected or not.
inline void AddFileRow(MainList& list, const std::string& path, bool selected = false) {
  const std::string_view cells[] = {path};
  const int row = list.view().InsertRow(list.view().RowCount(), cells, ICO_TXT, 0);
  if (selected) list.view().SetState(row, kRowSelected, kRowSelected);
}

}  // namespace lt::testing
