// The program entry: paths, the command line, and the run it selects.
#pragma once

namespace lt {

// Returns the process exit status: 0 done (for a run that saves: saved),
// 1 the run failed (the reason is on standard error), 2 the command line
// asks for something this build cannot do.
int ProgramEntry(int argc, char** argv);

}  // namespace lt
