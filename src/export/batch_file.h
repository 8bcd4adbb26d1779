// "Create &Batch File": one shell command line per row of the main list,
// made from a template in which $DIR, $FN0, $FN1 and $FN2 stand for parts of
// the row's file path. The result is a POSIX shell script; every value put
// in is quoted for the shell, so no file name can run a command of its own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "list/main_list.h"
#include "platform/ui.h"

namespace lt {

namespace cmd {
inline constexpr int kCreateBatchFile = 1476;
}  // namespace cmd

inline constexpr std::size_t kBatchTemplateMax = 1024;  // the dialog's edit
inline constexpr std::size_t kBatchTemplateUsed = 500;  // what the parse reads
inline constexpr int kBatchMaxPlaceholders = 10;
inline constexpr const char* kDefaultBatchTemplate = "unrar x $FN0 $DIR/$FN2/";
inline constexpr const char* kBatchScriptHeader = "#!/bin/sh\n";
inline constexpr const char* kMsgBatchSaved = "Batch file saved !";

// CREATEBATCHDLG ("Create Batch File"). Lives as long as the program.
struct BatchFileOptions : DialogOptions {
  std::string commandLine = kDefaultBatchTemplate;
};

enum class BatchPlaceholder { kNone, kDir, kFn0, kFn1, kFn2 };

// The template cut into literal texts, each followed by a placeholder; the
// tail is the text after the last one. A "$" that begins no placeholder
// stays in the literal text.
struct BatchTemplate {
  struct Part {
    std::string literal;
    BatchPlaceholder placeholder = BatchPlaceholder::kNone;
  };
  std::vector<Part> parts;  // at most kBatchMaxPlaceholders
  std::string tail;
};
BatchTemplate ParseBatchTemplate(std::string_view text);

// The four values of a path: $DIR up to its last "/", $FN0 the whole path,
// $FN1 after the last "/", $FN2 that cut at its last ".". A path without "/"
// gives the whole text for $DIR, $FN1 and $FN2.
struct BatchValues {
  std::string dir;
  std::string fn0;
  std::string fn1;
  std::string fn2;
};
BatchValues BatchPathValues(std::string_view path);

// A value as one shell word: in single quotes, a ' written as '\''. A value
// that begins with "-" gets "./" in front so that a command cannot read it as
// an option.
std::string ShellQuote(std::string_view value);

// The line of one path, without its line end.
std::string BatchLine(const BatchTemplate& t, std::string_view path);

// The whole script: the "#!/bin/sh" line and one LF-ended line per path.
// False, with `badPath` set, when a path holds a line break (it cannot be
// written as one line safely).
bool BuildBatchScript(const BatchTemplate& t, const std::vector<std::string>& paths,
                      std::string& out, std::string* badPath = nullptr);

// The message for a refused path.
std::string BatchLineBreakMessage(std::string_view path);

// The command after the dialogs: writes the script for every row (the row's
// file path, ListedFilePath, or its first cell when the list names no files)
// to `target` atomically, makes it executable for its owner and says "Batch
// file saved !". Returns the bytes written, or -1 when refused (an operation
// runs, no rows, an empty template, a line break in a path, the file could
// not be written; each said in a message).
long long CreateBatchFile(MainList& list, const BatchFileOptions& o, const std::string& target);

}  // namespace lt
