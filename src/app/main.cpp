// linktrawl: the program's entry point. The command line, the frame and the
// main window are built on top of the core library; until they land this
// entry point answers --version and says what is missing instead of
// pretending to run.
#include <cstdio>
#include <cstring>

#include "platform/ui.h"

int main(int argc, char** argv) {
  if (argc > 1 && (std::strcmp(argv[1], "--version") == 0 || std::strcmp(argv[1], "-v") == 0)) {
    std::printf("%s 0.1\n", lt::kProgramName);
    return 0;
  }
  std::fprintf(stderr,
               "%s: the main window and the command line are not built yet; "
               "this build carries the list core only.\n",
               lt::kProgramName);
  return 2;
}
