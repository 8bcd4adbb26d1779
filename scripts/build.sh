#!/usr/bin/env bash
# build.sh BUILD_TYPE DIR [cmake args...]: configures once, then builds with Ninja.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
type=$1; dir=$2; shift 2
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
fi
cmake --build "$dir" -- -j"$(nproc)"
