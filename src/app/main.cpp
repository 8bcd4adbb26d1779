// linktrawl: the program's entry point.
#include <cstdio>
#include <new>

#include "app/program.h"
#include "app/qt/main_window.h"

int main(int argc, char** argv) {
  try {
    // The Qt main window is passed as the window runner. A bad_alloc escaping the whole run ends
    // it with status 1.
    return lt::ProgramEntry(argc, argv, &lt::qt::RunMainWindow);
  } catch (const std::bad_alloc&) {
    std::fputs("Linktrawl: Could Not Allocate Memory !\n", stderr);
    return 1;
  }
}
