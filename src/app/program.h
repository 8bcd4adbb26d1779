// The program entry: paths, the command line, and the run it selects.
#pragma once

namespace lt {

struct AppPaths;
struct StartupState;

// Runs the main window for a start that needs one; returns the exit status.
using WindowRunner = int (*)(const AppPaths& paths, const StartupState& startup, int argc,
                             char** argv);

// Returns the process exit status: 0 done (for a run that saves: saved),
// 1 the run failed (the reason is on standard error), 2 the command line
// asks for something this build cannot do. Without a window runner, starts
// that need the window say so.
int ProgramEntry(int argc, char** argv, WindowRunner runWindow = nullptr);

}  // namespace lt
