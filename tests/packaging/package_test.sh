#!/usr/bin/env bash
# Builds the Debian package from a configured and built tree (the one ctest
# runs in; its program, not a Release build of its own) and checks what the
# package holds and what it depends on.
#   package_test.sh BUILD_DIR SANITIZE(0|1) VERSION
# Exit status 0 passed, 1 failed, 77 skipped.
set -euo pipefail
build=$1 sanitize=$2 version=$3

if [ "$sanitize" = 1 ]; then
  echo "skipped: a sanitized build is not packaged"
  exit 77
fi
for tool in cpack dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

work=$(mktemp -d "$build/package-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

fail=0
check() {  # check DESCRIPTION COMMAND...
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; fail=1; fi
}

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log"; echo "FAILED: cpack"; exit 1; }
debs=("$work"/linktrawl_*.deb)
deb=${debs[0]}
[ -f "$deb" ] || { cat "$work/cpack.log"; echo "FAILED: cpack made no linktrawl_*.deb"; exit 1; }
echo "package: $(basename "$deb")"

dpkg-deb -c "$deb" >"$work/contents"
cat "$work/contents"
for path in usr/bin/linktrawl \
            usr/share/applications/linktrawl.desktop \
            usr/share/icons/hicolor/scalable/apps/linktrawl.svg \
            usr/share/man/man1/linktrawl.1.gz \
            usr/share/bash-completion/completions/linktrawl; do
  check "$path in the package" grep -q " \./$path\$" "$work/contents"
done
check "usr/bin/linktrawl is executable" grep -Eq '^-rwxr-xr-x .* \./usr/bin/linktrawl$' "$work/contents"

dpkg-deb -f "$deb" >"$work/control"
cat "$work/control"
field() { dpkg-deb -f "$deb" "$1"; }
check "Package is linktrawl" test "$(field Package)" = linktrawl
check "Version is $version" test "$(field Version)" = "$version"
check "Maintainer is set" test -n "$(field Maintainer)"
check "Section is set" test -n "$(field Section)"
depends=$(field Depends)
# Every library the program links with names its package (the t64 names of
# later Debian releases included).
for lib in libqt6core6 libqt6gui6 libqt6widgets6 libqt6printsupport6 libcurl4 libssl3 \
           libsqlite3-0 libstdc\\+\\+6 libc6; do
  check "Depends names ${lib//\\/}" grep -Eq "(^|, )${lib}(t64)?( |,|$)" <<<"$depends"
done

# The files themselves: the man page unpacks and renders, the completion
# parses, the program starts.
dpkg-deb -x "$deb" "$work/root"
check "the man page is gzip data" gzip -t "$work/root/usr/share/man/man1/linktrawl.1.gz"
if command -v groff >/dev/null; then
  check "the man page renders without warnings" \
    test -z "$(gzip -dc "$work/root/usr/share/man/man1/linktrawl.1.gz" |
               groff -man -Tutf8 -ww 2>&1 >/dev/null)"
fi
check "the completion parses" bash -n "$work/root/usr/share/bash-completion/completions/linktrawl"
# shellcheck disable=SC2016  # $1 belongs to the inner shell
check "the completion defines _linktrawl" \
  bash -c 'source "$1" && complete -p linktrawl | grep -q "_linktrawl"' _ \
  "$work/root/usr/share/bash-completion/completions/linktrawl"
check "the packaged program prints its version" \
  env QT_QPA_PLATFORM=offscreen "$work/root/usr/bin/linktrawl" --version

exit $fail
