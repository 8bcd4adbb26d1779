#!/usr/bin/env bash
# fuzz.sh SECONDS [NAME...]: builds the fuzz targets with clang and libFuzzer
# (with AddressSanitizer and UndefinedBehaviorSanitizer) and runs each for
# SECONDS seconds; without names, every target in fuzz/. New inputs go to
# build/fuzz/corpus/NAME; the seeds in fuzz/corpus/NAME are read but never
# written. Crash inputs land in build/fuzz/artifacts/. Each run adds a line
# to build/fuzz/summary.txt (name, seconds, runs, result). FUZZ_JOBS=N runs
# N targets at a time (default 1).
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
seconds=${1:?usage: ./fuzz.sh SECONDS [NAME...]}
shift

if ! command -v clang++ >/dev/null 2>&1; then
  echo "Installing: clang" >&2
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends clang >/dev/null
fi
"$root/scripts/deps.sh"

build=$root/build/fuzz
cd "$root"
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLT_FUZZ=ON -DLT_BUILD_TESTS=OFF -DLT_BUILD_BENCH=OFF >/dev/null
mkdir -p "$build/artifacts"

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for source in fuzz/*_fuzz.cpp; do
    target=$(basename "$source" .cpp)
    names+=("${target%_fuzz}")
  done
fi
targets=()
for name in "${names[@]}"; do targets+=("${name}_fuzz"); done
cmake --build "$build" --target "${targets[@]}"

run_one() {  # NAME: runs one target; its line goes to the summary
  local name=$1 target=${1}_fuzz result=ok runs
  local log="$build/$name.log"
  local seeds=()
  mkdir -p "$build/corpus/$name"
  [ -d "fuzz/corpus/$name" ] && seeds=("fuzz/corpus/$name")
  echo "== $target: ${seconds}s" >&2
  if ! "$build/fuzz/$target" -max_total_time="$seconds" -rss_limit_mb=4096 \
      -artifact_prefix="$build/artifacts/$name-" "$build/corpus/$name" "${seeds[@]}" >"$log" 2>&1; then
    echo "== $target FAILED (see $log)" >&2
    result=FAILED
  fi
  runs=$(sed -n 's/^Done \([0-9]*\) runs in \([0-9]*\) second.*/\1 runs in \2 s/p' "$log" | tail -n 1)
  printf '%s\t%s s\t%s\t%s\t%s\n' "$name" "$seconds" "${runs:-?}" "$result" "$(date -u +%F)" \
    | tee -a "$build/summary.txt"
  [ "$result" = ok ]
}

jobs_max=${FUZZ_JOBS:-1}
status=0
running=0
for name in "${names[@]}"; do
  if [ "$running" -ge "$jobs_max" ]; then
    wait -n || status=1
    running=$((running - 1))
  fi
  run_one "$name" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || status=1
  running=$((running - 1))
done
exit $status
