#!/usr/bin/env bash
# Installs what is missing, builds linktrawl (Release) and runs it with the given arguments.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh" Release "$root/build/release" -DLT_BUILD_TESTS=OFF >&2
exec "$root/build/release/src/linktrawl" "$@"
