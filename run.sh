#!/usr/bin/env bash
# Installs what is missing, builds linktrawl (Release) and runs it with the given
# arguments. The build is quiet unless it fails, so that standard output and standard
# error belong to linktrawl.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
log="$root/build/run-build.log"
mkdir -p "$root/build"
if ! { "$root/scripts/deps.sh" && "$root/scripts/build.sh" Release "$root/build/release" -DLT_BUILD_TESTS=OFF; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "run.sh: the build failed (log: $log)" >&2
  exit 1
fi
exec "$root/build/release/src/linktrawl" "$@"
