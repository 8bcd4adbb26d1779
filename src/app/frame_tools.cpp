// The text and file tools of the frame: each asks for its options through
// the UI port and runs its core function.
#include <string>

#include "app/frame.h"
#include "export/join_downloads.h"
#include "export/reduce_html.h"
#include "list/files_in_use.h"
#include "list/load_text.h"
#include "list/parse_csv.h"
#include "list/parse_text.h"
#include "search/file_filter.h"
#include "platform/text.h"

namespace lt {

JoinDownloadOptions Frame::JoinOptions(const std::string& path) const {
  JoinDownloadOptions o;
  o.path = path;
  o.folderSuffixes = settings_.directorySuffix;
  o.newFileName = settings_.newFileName;
  o.preserveFileNames = settings_.r12[kR12PreserveNames] != 0;
  return o;
}

int Frame::JoinDownloadedPages(const std::string& path) {
  return JoinDownloads(ui_, JoinOptions(path));
}

void Frame::InstallToolCommands() {
  commandHandlers[5200] = [this] {  // "Files in &use"
    RunBrowserReader([this] { return ListFilesInUse(list_); });
  };
  commandHandlers[5203] = [this] {  // "List P&rocesses"
    RunBrowserReader([this] { return ListProcesses(list_); });
  };
  commandHandlers[1507] = [this] {  // "Parse &CSV Files"
    if (list_.operationCode.load() != 0) return;
    if (!Ask("FILLCSV", csvOptions)) return;
    StartCsvColumns(list_, csvOptions);
  };
  commandHandlers[1502] = [this] {  // "&Parse Text Files"
    if (list_.operationCode.load() != 0) return;
    ParseTextOptions o = ParseOptionsFromSettings(settings_.fillCols);
    if (!Ask("FILLCOLS", o)) return;
    ParseOptionsToSettings(o, settings_.fillCols);
    if (!o.directory) {
      StartParseTextFile(list_, o, paths_.programDir);
      return;
    }
    // "&Directory": the files of a directory, chosen with the directory
    // dialog, each parsed as it is found.
    DirectoryDialogOptions dir = DirectoryDialogFrom(driver_.filter, false);
    if (!Ask("FOLDERDLG", dir)) return;
    StartParseTextDirectory(driver_, o, dir);
  };
  commandHandlers[6428] = [this] {  // "L&oad Text File"
    std::string path;
    if (list_.operationCode.load() != 0 ||
        !ChoosePath("Load Text File", "Text files (*.txt);;All files (*)", settings_.openDir, false,
                    path))
      return;
    LoadTextFile(list_, path);
  };
  commandHandlers[5194] = [this] {  // "&Join Download files"
    if (list_.operationCode.load() != 0) return;
    JoinDownloadOptions o = JoinOptions(settings_.saveDir);
    if (!Ask("JOINDLG", o)) return;
    settings_.r12[kR12PreserveNames] = o.preserveFileNames ? 1 : 0;
    JoinDownloads(ui_, o);
  };
  commandHandlers[5196] = [this] {  // "Reduce &Html files"
    if (list_.operationCode.load() != 0) return;
    ReduceHtmlOptions o;
    o.tags = settings_.htmlTags;
    if (!Ask("REDUCEDLG", o)) return;
    ReduceHtmlFiles(ui_, o);
  };
}

}  // namespace lt
