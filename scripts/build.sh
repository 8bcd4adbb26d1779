#!/usr/bin/env bash
# build.sh BUILD_TYPE DIR [cmake args...]: configures (quietly) and builds with Ninja.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
type=$1; dir=$2; shift 2
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
cmake --build "$dir" -- -j"$(nproc)"
