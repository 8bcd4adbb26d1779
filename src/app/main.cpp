// linktrawl: the program's entry point.
#include "app/program.h"

int main(int argc, char** argv) {
  return lt::ProgramEntry(argc, argv);
}
