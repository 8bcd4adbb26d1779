#!/usr/bin/env bash
# fuzz.sh SECONDS: builds every fuzz target with clang and libFuzzer and runs
# each for SECONDS seconds. New inputs go to build/fuzz/corpus/NAME; the seeds
# in fuzz/corpus/NAME are read but never written. Crash inputs land in
# build/fuzz/artifacts/.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
seconds=${1:?usage: ./fuzz.sh SECONDS}

if ! command -v clang++ >/dev/null 2>&1; then
  echo "Installing: clang" >&2
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends clang >/dev/null
fi

build=$root/build/fuzz
cd "$root"
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLT_FUZZ=ON -DLT_BUILD_TESTS=OFF -DLT_BUILD_BENCH=OFF >/dev/null
mkdir -p "$build/artifacts"

status=0
for source in fuzz/*_fuzz.cpp; do
  target=$(basename "$source" .cpp)
  name=${target%_fuzz}
  cmake --build "$build" --target "$target"
  mkdir -p "$build/corpus/$name"
  seeds=()
  [ -d "fuzz/corpus/$name" ] && seeds=("fuzz/corpus/$name")
  echo "== $target: ${seconds}s" >&2
  if ! "$build/fuzz/$target" -max_total_time="$seconds" -artifact_prefix="$build/artifacts/" \
      "$build/corpus/$name" "${seeds[@]}"; then
    echo "== $target FAILED" >&2
    status=1
  fi
done
exit $status
