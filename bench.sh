#!/usr/bin/env bash
# Builds (Release) and runs the benchmarks; each scenario runs in its own process so that
# its peak memory (max RSS) is its own.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh" Release "$root/build/release" -DLT_BUILD_TESTS=OFF >&2
bin="$root/build/release/bench/linktrawl_bench"
for name in $("$bin" --benchmark_list_tests); do
  out=$(/usr/bin/time -f '%M' "$bin" --benchmark_filter="^${name}\$" --benchmark_format=console 2>&1)
  peak_kb=$(printf '%s\n' "$out" | tail -n 1)
  printf '%s\n' "$out" | grep -E "^${name}" || true
  printf '  peak RSS: %d MB\n' $((peak_kb / 1024))
done
