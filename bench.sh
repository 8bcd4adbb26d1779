#!/usr/bin/env bash
# Builds (Release) and runs the benchmarks; each scenario runs in its own process so that
# its peak memory (max RSS) is its own. The URL scans are compared with ripgrep on the
# same generated files.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/deps.sh"
if ! command -v rg >/dev/null 2>&1; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq ripgrep >/dev/null
fi
"$root/scripts/build.sh" Release "$root/build/release" -DLT_BUILD_TESTS=OFF >&2
bin="$root/build/release/bench/linktrawl_bench"
export LT_BENCH_DATA="${LT_BENCH_DATA:-/tmp/linktrawl-bench}"
declare -A seconds
for name in $("$bin" --benchmark_list_tests); do
  out=$(/usr/bin/time -f '%M' "$bin" --benchmark_filter="^${name}\$" --benchmark_format=console 2>&1)
  peak_kb=$(printf '%s\n' "$out" | tail -n 1)
  line=$(printf '%s\n' "$out" | grep -E "^${name}" || true)
  printf '%s\n  peak RSS: %d MB\n' "$line" $((peak_kb / 1024))
  # Wall time of one iteration in seconds (second column, in ms).
  ms=$(printf '%s\n' "$line" | awk '{print $2}')
  seconds[$name]=$(awk -v ms="$ms" 'BEGIN {printf "%.3f", ms / 1000}')
done

# ripgrep on the same files: count URL matches (http, https, ftp), one thread.
pattern='(https?|ftp)://[!-~]+'
for corpus in text-corpus.txt:BM_ScanTextCorpus/iterations:3 binary-corpus.bin:BM_ScanBinaryCorpus/iterations:3; do
  file="$LT_BENCH_DATA/${corpus%%:*}"
  ours=${seconds[${corpus#*:}]:-}
  [ -f "$file" ] && [ -n "$ours" ] || continue
  start=$(date +%s.%N)
  rg -a -o -c -j1 -e "$pattern" "$file" >/dev/null || true
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" -v ours="$ours" -v f="${corpus%%:*}" -v size="$(stat -c %s "$file")" 'BEGIN {
    rg = e - s;
    printf "%s: linktrawl %.3f s (%.0f MB/s), rg -o -c %.3f s (%.0f MB/s), rg time / linktrawl time = %.2f\n",
      f, ours, size / ours / 1e6, rg, size / rg / 1e6, rg / ours }'
done

# grep and ripgrep on the same tree: list the files holding "http" (the page
# cache is warmed first so that every tool reads from memory).
tree="$LT_BENCH_DATA/tree"
ours=${seconds[BM_DirectorySearchTree/iterations:3]:-}
if [ -d "$tree" ] && [ -n "$ours" ]; then
  grep -rl http "$tree" >/dev/null || true
  time_of() {
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || true
    end=$(date +%s.%N)
    awk -v s="$start" -v e="$end" 'BEGIN {printf "%.3f", e - s}'
  }
  rg_s=$(time_of rg -l http "$tree")
  grep_s=$(time_of grep -rl http "$tree")
  files=$(find "$tree" -type f -name '*.txt' | wc -l)
  awk -v ours="$ours" -v rg="$rg_s" -v grep="$grep_s" -v files="$files" 'BEGIN {
    printf "tree of %d files: linktrawl directory search %.3f s, rg -l http %.3f s, grep -rl http %.3f s, grep time / linktrawl time = %.2f\n",
      files, ours, rg, grep, grep / ours }'
fi

# The window while a search adds a million rows: the longest stall of its thread.
gui="$root/build/release/bench/linktrawl_gui_bench"
if [ -x "$gui" ]; then
  QT_QPA_PLATFORM=offscreen "$gui" 2>/dev/null | grep '^gui:'
fi
