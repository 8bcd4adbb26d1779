#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test through ctest.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh" RelWithDebInfo "$root/build/test"
export QT_QPA_PLATFORM=offscreen
cd "$root/build/test"
ctest --output-on-failure -j"$(nproc)" "$@"
