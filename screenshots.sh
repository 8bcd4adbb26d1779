#!/usr/bin/env bash
# Renders the screenshots of the documentation into docs/: installs what is
# missing, builds the renderer (Release) and runs it on the offscreen platform.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
cd "$root"

scripts/deps.sh

# The offscreen platform draws no text without a font.
if [ -z "$(fc-list 2>/dev/null || true)" ]; then
  echo "Installing: fonts-dejavu-core" >&2
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends fontconfig fonts-dejavu-core >/dev/null
fi

scripts/build.sh Release build/screens -DLT_BUILD_TESTS=OFF -DLT_BUILD_BENCH=OFF \
  -DLT_BUILD_SCREENSHOTS=ON

# The renderer prints the path of every file it wrote.
written=$(QT_QPA_PLATFORM=offscreen build/screens/docs/screenshots/linktrawl_screenshots docs)
echo "Screenshots written:"
# shellcheck disable=SC2086  # one path per line, none with blanks
ls -l $written
