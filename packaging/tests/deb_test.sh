#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The Debian packages as CPack makes them from the build (into a folder of
# its own, so build/packages/ stays as scripts/package left it): their
# fields (dpkg-deb -I), their contents (dpkg-deb -c), the copyright file,
# the desktop entry (desktop-file-validate) and lintian, which must report
# no error and nothing about the copyright file or a licence. Every program
# the build ships (the one list below) must be built and in its package.
#
#   deb_test.sh BUILD_DIR
set -euo pipefail

if [ "$#" -ne 1 ]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
build="$(realpath "$1")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

failed=0
fail() { echo "deb_test: $*" >&2; failed=1; }

(cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log" >&2; exit 1; }
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
arch="$(dpkg --print-architecture)"

deb() { echo "$work/out/$1_${version}_${arch}.deb"; }
field() { dpkg-deb -f "$(deb "$1")" "$2"; }
# "path" or "path -> target" per entry, without the leading "./".
contents() { dpkg-deb -c "$(deb "$1")" | awk '{ $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); sub(/^\.\//, ""); print }'; }
has() {  # has PACKAGE ENTRY
  contents "$1" | grep -xF "$2" >/dev/null || fail "$1 lacks $2"
}
depends_on() {  # depends_on PACKAGE NAME
  field "$1" Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//' | grep -xF "$2" >/dev/null || fail "$1 does not depend on $2"
}

packages=(libvelkor1 libvelkor-dev dorvane recorder-sim velkorctl)
libdir="$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")"
# The programs the build makes in bin/ and ships: "PROGRAM PACKAGE PATH".
programs=(
  "Dorvane dorvane usr/$libdir/dorvane/Dorvane"
  "recorder-sim recorder-sim usr/bin/recorder-sim"
  "velkorctl velkorctl usr/bin/velkorctl"
)
for package in "${packages[@]}"; do
  [ -f "$(deb "$package")" ] || { fail "no $(basename "$(deb "$package")")"; continue; }
  echo "$package: $(stat -c %s "$(deb "$package")") bytes; Depends: $(field "$package" Depends)"
  for name in Package Version Maintainer Description Section; do
    [ -n "$(field "$package" "$name")" ] || fail "$package has no $name field"
  done
  [ "$(field "$package" Version)" = "$version" ] || fail "$package has version $(field "$package" Version)"
  # Everything in FHS places below /usr, each package with its copyright.
  contents "$package" | grep -vE '^(|usr/|usr/(bin|include|lib|share)/.*)$' | sed "s/^/$package: outside FHS places: /" >&2 &&
    failed=1
  has "$package" "usr/share/doc/$package/copyright"
done
[ "$failed" = 0 ] || exit 1

# The copyright file in Debian's machine-readable format: lintian reads
# little of it in a binary package, so its shape is checked here. Its
# contact is the Maintainer field, both from the one build setting.
copyright_of() { dpkg-deb --fsys-tarfile "$(deb "$1")" | tar -xOf - "./usr/share/doc/$1/copyright"; }
copyright_field() {  # copyright_field FILE PARAGRAPH_START FIELD: the field in the paragraph that opens so
  awk -v start="$2" -v field="$3" 'BEGIN { RS = ""; FS = "\n" }
    index($1, start) == 1 { for (i = 1; i <= NF; i++) if (index($i, field ": ") == 1) print substr($i, length(field) + 3) }' "$1"
}
for package in "${packages[@]}"; do
  copyright_of "$package" >"$work/copyright-$package"
  file="$work/copyright-$package"
  [ "$(head -n 1 "$file")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
    fail "$package: the copyright file does not open with the format line: $(head -n 1 "$file")"
  [ "$(copyright_field "$file" Format: Upstream-Name)" = velkor ] || fail "$package: no Upstream-Name velkor"
  [ "$(copyright_field "$file" Format: Upstream-Contact)" = "$(field "$package" Maintainer)" ] ||
    fail "$package: Upstream-Contact '$(copyright_field "$file" Format: Upstream-Contact)' is not the Maintainer"
  [ "$(copyright_field "$file" 'Files: *' Copyright)" = "2026 The Velkor developers" ] ||
    fail "$package: Files: * has no Copyright: 2026 The Velkor developers"
  [ "$(copyright_field "$file" 'Files: *' License)" = Apache-2.0 ] || fail "$package: Files: * is not License: Apache-2.0"
  grep -q '^ can be found in "/usr/share/common-licenses/Apache-2.0"\.$' "$file" ||
    fail "$package: the Apache-2.0 paragraph does not point to /usr/share/common-licenses/Apache-2.0"
  grep -E '@[A-Z_]+@' "$file" | sed "s/^/$package: copyright file: not filled in: /" >&2 && failed=1
  cmp -s "$file" "$work/copyright-${packages[0]}" || fail "$package: its copyright file differs from ${packages[0]}'s"
done
[ "$failed" = 0 ] || exit 1

# Each program: built, and carried by its package.
for entry in "${programs[@]}"; do
  read -r program package path <<<"$entry"
  [ -x "$build/bin/$program" ] || fail "the build has no bin/$program"
  has "$package" "$path"
done

# libvelkor1: the three builds and their SONAME links, one shlibs line.
has libvelkor1 "usr/$libdir/libvelkor.so.1.0.4"
has libvelkor1 "usr/$libdir/libvelkor.so.1 -> libvelkor.so.1.0.4"
for variant in timezone early; do
  has libvelkor1 "usr/$libdir/velkor/$variant/libvelkor.so.1.0.4"
  has libvelkor1 "usr/$libdir/velkor/$variant/libvelkor.so.1 -> libvelkor.so.1.0.4"
done
contents libvelkor1 | grep 'libvelkor\.so ' >/dev/null && fail "libvelkor1 carries the development link libvelkor.so"
dpkg-deb --ctrl-tarfile "$(deb libvelkor1)" | tar -xOf - ./shlibs >"$work/shlibs" 2>/dev/null ||
  fail "libvelkor1 has no shlibs file"
[ "$(cat "$work/shlibs")" = "libvelkor 1 libvelkor1 (>= $version)" ] || fail "libvelkor1 shlibs: $(cat "$work/shlibs")"
depends_on libvelkor1 libc6

# libvelkor-dev: the links, header, CMake package, pkg-config.
has libvelkor-dev "usr/$libdir/libvelkor.so -> libvelkor.so.1"
has libvelkor-dev "usr/$libdir/velkor/timezone/libvelkor.so -> libvelkor.so.1"
has libvelkor-dev "usr/include/velkor/velkor.h"
has libvelkor-dev "usr/$libdir/cmake/velkor/velkorConfig.cmake"
has libvelkor-dev "usr/$libdir/pkgconfig/velkor.pc"
depends_on libvelkor-dev libvelkor1

# dorvane: the program folder, adb, the launcher, the desktop entry.
has dorvane "usr/$libdir/dorvane/Config.ini"
has dorvane "usr/$libdir/dorvane/adb/adb -> /usr/bin/adb"
has dorvane "usr/bin/dorvane -> ../$libdir/dorvane/Dorvane"
has dorvane "usr/share/icons/hicolor/256x256/apps/dorvane.png"
for name in adb libvelkor1 libqt6widgets6; do depends_on dorvane "$name"; done
dpkg-deb -x "$(deb dorvane)" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/dorvane.desktop" || fail "dorvane.desktop is not valid"

# lintian: every tag is shown; an error fails the test.
if ! command -v lintian >/dev/null; then
  echo "deb_test: lintian is missing (package lintian); run scripts/setup" >&2
  exit 1
fi
for package in "${packages[@]}"; do
  lintian --allow-root --tag-display-limit 0 "$(deb "$package")" >"$work/lintian.txt" 2>&1 || true
  if [ -s "$work/lintian.txt" ]; then sed "s/^/lintian: /" "$work/lintian.txt"; else echo "lintian: $package: clean"; fi
  grep -q '^E: ' "$work/lintian.txt" && fail "lintian reports errors for $package"
  grep -E '^[EWIPX]: .*(copyright|licen[cs]e)' "$work/lintian.txt" >/dev/null &&
    fail "lintian has a remark on the copyright file or a licence of $package"
done

exit "$failed"
