// Carries out a long-option command line (shell_options.h) without a window:
// the list is made by the tool the options name (a search of files, folders,
// addresses or standard input; a crawl; browser data; a text file of rows;
// a file tool), checked or downloaded when asked, and written in the chosen
// format. Every tool runs through the frame and its core functions, as the
// window runs them.
//
// Standard error carries a one-line progress display while it is a
// terminal (not with --quiet) and one line per failure ("linktrawl: ...").
// Ctrl+C stops the run as "S&top Search" does; what was found is written.
// A broken pipe on standard output ends the run quietly.
#pragma once

#include "app/shell_options.h"

namespace lt {

struct AppPaths;

// The exit status: kExitDone, kExitFailed (with its reason on standard
// error), kExitUsage, kExitCheckFailed (--check found failures) or
// kExitInterrupted (Ctrl+C; the rows found were written).
int RunShellCommand(const AppPaths& paths, const ShellCommand& cmd);

}  // namespace lt
