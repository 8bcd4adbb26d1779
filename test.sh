#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test through ctest.
#   ./test.sh [ctest args...]             the RelWithDebInfo build in build/test
#   ./test.sh --sanitize [ctest args...]  the same suite built with AddressSanitizer
#                                         and UndefinedBehaviorSanitizer in build/sanitize
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/deps.sh"
if [ "${1:-}" = "--sanitize" ]; then
  shift
  # Benchmarks are left out: they measure speed, which a sanitized build does
  # not show. -O1 with line tables builds in about half the time of -O2 -g
  # and still names the file and line of every report.
  "$root/scripts/build.sh" RelWithDebInfo "$root/build/sanitize" -DLT_SANITIZE=ON \
    -DLT_BUILD_BENCH=OFF -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  dir=$root/build/sanitize
else
  "$root/scripts/build.sh" RelWithDebInfo "$root/build/test"
  dir=$root/build/test
fi
export QT_QPA_PLATFORM=offscreen
cd "$dir"
ctest --output-on-failure -j"$(nproc)" "$@"
