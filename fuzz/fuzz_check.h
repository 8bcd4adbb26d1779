// LT_CHECK for the fuzz targets: a failed check names the file and line and
// aborts, so that libFuzzer keeps the input that broke it.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace lt::fuzz {

[[noreturn]] inline void Fail(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
  std::abort();
}

}  // namespace lt::fuzz

#define LT_CHECK(cond)                                        \
  do {                                                        \
    if (!(cond)) ::lt::fuzz::Fail(#cond, __FILE__, __LINE__); \
  } while (0)
