#!/usr/bin/env bash
# Builds linktrawl (Release) in build/package and makes its Debian package
# there with cpack; prints the path of the .deb on standard output.
#   ./scripts/package.sh && sudo apt install ./build/package/linktrawl_*.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$root/build/package
"$root/scripts/deps.sh"
# Only what the package holds is built: the program and its man page.
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DLT_BUILD_TESTS=OFF -DLT_BUILD_BENCH=OFF >&2
cmake --build "$dir" --target linktrawl linktrawl_man -- -j"$(nproc)" >&2
rm -f "$dir"/linktrawl_*.deb
(cd "$dir" && cpack -G DEB --config CPackConfig.cmake) >&2
debs=("$dir"/linktrawl_*.deb)
[ -f "${debs[0]}" ] || { echo "package.sh: cpack made no package" >&2; exit 1; }
echo "${debs[0]}"
