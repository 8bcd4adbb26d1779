// The file tools of the frame: MD5 sums, duplicate files, compare and
// refresh, batch scripts, wiping and privacy, copying, moving and deleting
// listed files. Each asks through the UI port and runs its core function on
// the list's worker.
#include <string>

#include "app/frame.h"
#include "engine/restrictions.h"
#include "list/file_ops.h"
#include "platform/files.h"
#include "platform/text.h"

namespace lt {

namespace {

// Command id of the wipe of the selected rows only. It is a handler key just like the literal ids
// below, and its handler calls WipeOut(true).
constexpr int kWipeOutSelected = 5207;
// Shown by NeedFileList, and by the MD5 command when CanComputeFileSums refuses the current list.
constexpr const char* kMsgFirstFileList = "Please first create/load a File List !";

// Runs `body` on the list's worker under `code`; false when another
// operation runs or no worker could start.
bool RunOnWorker(MainList& list, int code, std::function<void()> body) {
  // The list is claimed only if operationCode is 0 (idle), and on success it holds `code`. A
  // second command that passed its own busy check in the meantime fails here and does not start a
  // second worker.
  int idle = 0;
  if (!list.operationCode.compare_exchange_strong(idle, code)) return false;
  // If no worker starts, the claim is undone, so the list is not left marked busy with nothing
  // running.
  if (!list.StartWorker(std::move(body))) {
    list.operationCode.store(0);
    return false;
  }
  return true;
}

// Only these list kinds get the missing-column warning from the compare command; for any other
// kind, that refusal is silent.
bool IsFileListKind(int k) { return k == 15 || k == 17 || k == 29 || k == 31; }

}  // namespace

// Returns whether the worker started, not whether any file was wiped. The result is reported later
// by the worker body through a message box.
bool Frame::WipeOut(bool selectedOnly) {
  // A busy or empty list is refused without a message, unlike the refusals below.
  if (list_.operationCode.load() != 0 || list_.view().RowCount() == 0) return false;
  if (selectedOnly && list_.view().SelectedCount() == 0) {
    ui_.MessageBox(kMsgNoListItemsSelected, kProgramName, MsgIcon::kInformation, MsgButtons::kOk);
    return false;
  }
  // A negative column index means the list has no file column, so there are no paths to wipe.
  if (FileColumnOf(list_) < 0) {
    ui_.MessageBox(kMsgNoFileColumn, kProgramName, MsgIcon::kWarning, MsgButtons::kOk);
    return false;
  }
  // Example: with selectedOnly true the question begins "Wipe out Selected File(s) ?", and with
  // false it begins "Wipe out ALL listed File(s) ?".
  const std::string question =
      std::string("Wipe out") + (selectedOnly ? " Selected" : " ALL listed") +
      " File(s) ?  Files will be erased\nfrom disk and can not be recovered !";
  if (ui_.MessageBox(question, kProgramName, MsgIcon::kWarning, MsgButtons::kYesNo) !=
      MsgAnswer::kYes) {
    return false;
  }
  // The worker body resets the cursor when it ends. If the worker never starts, the cursor is
  // reset right after RunOnWorker.
  ui_.SetWaitCursor(true);
  const bool started = RunOnWorker(list_, kOpWipe, [this, selectedOnly] {
    // wipeState is also used by the Privacy worker. The two never overlap, because both claim the
    // list under kOpWipe.
    const WipeOutResult r = WipeOutRows(list_, selectedOnly, paths_.programDir, wipeState);
    // The claim is released before the result dialogs, so the list accepts new commands while a
    // message is on screen.
    list_.operationCode.store(0);
    ui_.SetWaitCursor(false);
    list_.SetStatusText("Done.", 0, 0);
    // When there are errors, the user is asked whether to open the error list. Otherwise the
    // message is only shown.
    if (r.askShowErrors) {
      if (ui_.MessageBox(r.message, kProgramName, MsgIcon::kQuestion, MsgButtons::kYesNo) ==
          MsgAnswer::kYes) {
        ui_.OpenDocument(r.errorList);
      }
    } else {
      ui_.MessageBox(r.message, kProgramName, MsgIcon::kInformation, MsgButtons::kOk);
    }
  });
  // RunOnWorker has already released its claim in this case, so only the cursor is left to
  // restore.
  if (!started) ui_.SetWaitCursor(false);
  return started;
}

// Returns true only when the list is idle, has at least one row and has a file column. An idle
// list that lacks rows or a file column gets the message.
bool Frame::NeedFileList() {
  if (list_.operationCode.load() != 0) return false;  // busy: refused silently
  if (list_.view().RowCount() > 0 && FileColumnOf(list_) >= 0) return true;
  ui_.MessageBox(kMsgFirstFileList, kProgramName, MsgIcon::kInformation, MsgButtons::kOk);
  return false;
}

void Frame::InstallFileCommands() {
  commandHandlers[1479] = [this] {  // "Compute/&Verify MD5 Sums"
    // The sums are of the files of a file list (or of its MD5 and
    // duplicate forms): any other list is asked to become one first.
    if (list_.operationCode.load() != 0) return;
    // Which lists qualify is decided by CanComputeFileSums. When it refuses, the user sees the
    // file-list message instead of a silent return.
    if (!CanComputeFileSums(list_)) {
      ui_.MessageBox(kMsgFirstFileList, kProgramName, MsgIcon::kInformation, MsgButtons::kOk);
      return;
    }
    // The result of RunOnWorker is ignored. If another operation claimed the list after the check
    // above, the command does nothing.
    RunOnWorker(list_, 1, [this] { ComputeFileSums(list_); });
  };
  commandHandlers[2101] = [this] {  // "Compute &MD5 sum" (lines)
    // There is no busy check in this handler. RunOnWorker's claim is what refuses the command
    // while another operation runs.
    if (!CanComputeLineSums(list_)) return;
    RunOnWorker(list_, 1, [this] { ComputeLineSums(list_); });
  };
  commandHandlers[6480] = [this] {  // "&Find Duplicate Files"
    if (list_.operationCode.load() != 0) return;
    // The list mode is taken from the current list on each use, before the dialog opens.
    duplicateOptions.listMode = DuplicateListMode(list_);
    // An empty directory falls back to the settings' open directory. After that, the directory
    // last chosen stays in duplicateOptions.
    if (duplicateOptions.directory.empty()) duplicateOptions.directory = settings_.openDir;
    if (!Ask("DUPEFILESDLG", duplicateOptions)) return;
    // Both histories are updated only after the dialog is accepted.
    PushHistory(duplicateOptions.directoryHistory, duplicateOptions.directory);
    PushHistory(duplicateOptions.fileTypesHistory, duplicateOptions.fileTypes);
    // The worker gets a copy, so later changes to duplicateOptions on this thread do not reach a
    // running search.
    const DuplicateOptions o = duplicateOptions;
    RunOnWorker(list_, 1, [this, o] { FindDuplicateFiles(list_, o); });
  };
  commandHandlers[1475] = [this] {  // "Compare &List to Disk Files"
    if (!NeedFileList()) return;
    // When CanCompareList refuses, only a non-empty list of a file-list kind gets the warning.
    if (!CanCompareList(list_)) {
      if (list_.view().RowCount() > 0 && IsFileListKind(list_.ListKind))
        ui_.MessageBox(kMsgNoFileColumn, kProgramName, MsgIcon::kWarning, MsgButtons::kOk);
      return;
    }
    if (!Ask("COMPAREDLG", compareOptions)) return;
    StartCompareFileList(list_, compareOptions);
  };
  commandHandlers[1474] = [this] {  // "&Refresh File List"
    // No checks are made here; the list is handed over as it is.
    StartRefreshFileList(list_);
  };
  commandHandlers[1476] = [this] {  // "Create &Batch File"
    if (!NeedFileList()) return;
    if (!Ask("CREATEBATCHDLG", batchOptions)) return;
    // A second dialog asks for the script's path. A cancel, or an empty path, ends the command
    // before anything is written.
    PathChoiceOptions o;
    o.title = "Save Batch File";
    o.filter = "Shell scripts (*.sh);;All files (*)";
    o.start = settings_.saveDir;
    o.save = true;
    if (!Ask("CHOOSEPATH", o) || o.path.empty()) return;
    CreateBatchFile(list_, batchOptions, o.path);
  };
  commandHandlers[1460] = [this] {  // "&Wipe out": chosen files, then all rows
    if (list_.operationCode.load() != 0) return;
    OpenFilesOptions o;
    o.title = "Choose Files to Wipe out (overwritten, then deleted for good)";
    // Nothing happens unless at least one file was chosen.
    if (!Ask("OPENFILES", o) || o.paths.empty()) return;
    // A file list is built from the chosen paths. WipeOut(false) then targets all listed rows, and
    // it still asks for confirmation first.
    driver_.NewFileListFromFiles(o);
    WipeOut(false);
  };
  // The selected-rows form skips the file dialog and acts on the current list's selected rows.
  commandHandlers[kWipeOutSelected] = [this] { WipeOut(true); };
  commandHandlers[1461] = [this] {  // "&Privacy"
    if (list_.operationCode.load() != 0) return;
    // Special folders are detected on every use. The home folder becomes the default for drives
    // only while drives is empty.
    const SpecialFolders sf = DetectSpecialFolders();
    if (privacyOptions.drives.empty()) privacyOptions.drives = sf.home;
    if (!Ask("ERASEPRIVACYDLG", privacyOptions)) return;
    // A second confirmation follows the options dialog; answering No ends the command before any
    // file is touched.
    if (ui_.MessageBox(kAskPrivacy, kProgramName, MsgIcon::kQuestion, MsgButtons::kYesNo) !=
        MsgAnswer::kYes) {
      return;
    }
    // The targets are found on this thread before the worker starts, and they are captured by
    // value into the worker.
    const PrivacyTargets targets =
        FindPrivacyTargets(sf.home, sf.cache, sf.temp, sf.recentFile, registryPath);
    const PrivacyOptions chosen = privacyOptions;
    ui_.SetWaitCursor(true);
    const bool started = RunOnWorker(list_, kOpWipe, [this, chosen, targets] {
      // operationCode is handed to ErasePrivacy. If it reads 0 afterwards, it was cleared during
      // the run, which counts as stopped; no message is then shown.
      const PrivacyResult r = ErasePrivacy(chosen, targets, wipeState, list_.operationCode, &ui_);
      const bool stopped = list_.operationCode.load() == 0;
      list_.operationCode.store(0);
      ui_.SetWaitCursor(false);
      if (stopped) return;
      std::string text = kMsgPrivacyErased;
      // Example: failed 1 gives "(could not wipe 1 file)", and failed 3 gives "(could not wipe 3
      // files)".
      if (r.failed > 0) text += Format("\n(could not wipe %d file%s)", r.failed, r.failed > 1 ? "s" : "");
      ui_.MessageBox(text, kProgramName, MsgIcon::kInformation, MsgButtons::kOk);
    });
    // As for WipeOut, the claim is already released here, and only the cursor needs restoring.
    if (!started) ui_.SetWaitCursor(false);
  };

  // Copy, move and delete act on the selected rows, or on all rows when
  // none is selected.
  const auto selectedOnly = [this] { return list_.view().SelectedCount() > 0; };
  // Copy and move share this body. They differ only in the folder dialog's title, the move flag
  // passed to CopyListedFiles and the kind given to FileOpMessage.
  const auto copyOrMove = [this, selectedOnly](bool move) {
    if (list_.operationCode.load() != 0 || list_.view().RowCount() == 0) return;
    if (FileColumnOf(list_) < 0) {
      ui_.MessageBox(kMsgNoFileColumn, kProgramName, MsgIcon::kWarning, MsgButtons::kOk);
      return;
    }
    std::string folder;
    // The folder dialog starts in the save directory; cancelling it ends the command.
    if (!ChoosePath(move ? "Move Files to" : "Copy Files to", nullptr, settings_.saveDir, true,
                    folder)) {
      return;
    }
    // The selection is read on this thread before the worker starts. The worker gets only the
    // resulting flag.
    const bool selected = selectedOnly();
    RunOnWorker(list_, kOpFileOps, [this, folder, move, selected] {
      const FileOpResult r = CopyListedFiles(list_, selected, folder, move);
      // The claim is released before the result message. The icon is a warning when any file
      // failed.
      list_.operationCode.store(0);
      ui_.MessageBox(FileOpMessage(move ? FileOp::kMove : FileOp::kCopy, r), kProgramName,
                     r.failed > 0 ? MsgIcon::kWarning : MsgIcon::kInformation, MsgButtons::kOk);
    });
  };
  commandHandlers[cmd::kCopyListedFiles] = [copyOrMove] { copyOrMove(false); };
  commandHandlers[cmd::kMoveListedFiles] = [copyOrMove] { copyOrMove(true); };
  // The column caption names which column holds the paths: "File" for listed files, "Duplicate"
  // for duplicate rows. Its presence is checked with ColumnOfCaption, not FileColumnOf.
  const auto remove = [this, selectedOnly](const char* column) {
    if (list_.operationCode.load() != 0 || list_.view().RowCount() == 0) return;
    // A list without the named caption gets the no-file-column warning, even when deleting
    // duplicates.
    if (ColumnOfCaption(list_, column) < 0) {
      ui_.MessageBox(kMsgNoFileColumn, kProgramName, MsgIcon::kWarning, MsgButtons::kOk);
      return;
    }
    const bool selected = selectedOnly();
    // `column` is a pointer to a string literal, whose static storage outlives the worker.
    RunOnWorker(list_, kOpFileOps, [this, column, selected] {
      const FileOpResult r = DeleteListedFiles(list_, selected, column);
      list_.operationCode.store(0);
      // A cancel before any file was deleted shows nothing. A cancel after some deletions still
      // reports what was done.
      if (r.cancelled && r.done == 0) return;
      ui_.MessageBox(FileOpMessage(FileOp::kDelete, r), kProgramName,
                     r.failed > 0 ? MsgIcon::kWarning : MsgIcon::kInformation, MsgButtons::kOk);
    });
  };
  commandHandlers[cmd::kDeleteListedFiles] = [remove] { remove("File"); };
  commandHandlers[cmd::kDeleteDuplicates] = [remove] { remove("Duplicate"); };
}

}  // namespace lt
