#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The Windows installer as a user gets it: made by CPack (NSIS) from the
# build, installed silently under wine, checked file by file, and removed
# again by its uninstaller; its licence page shows LICENSE, which it also
# installs as LICENSE.txt. The package is made in a folder of its own, so
# build-windows/Dorvane-*.exe stays as `cpack -G NSIS` left it. While it is
# installed, examples/ is configured against its SDK folder with the mingw-w64
# toolchain (find_package(velkor)) and linked, and linked once more against
# the MSVC import library velkor.lib.
#
# Every program the build ships (the one list below) must be in the
# installer, beside Dorvane.exe, with every DLL it imports beside it or in
# the system's folder; velkorctl.exe must run from there. The PATH offer is
# off unless asked for: a plain silent install leaves the user's PATH as it
# was, one with /ADDTOPATH adds the install folder, and the uninstaller takes
# it off again.
#
#   installer_test.sh BUILD_DIR SOURCE_DIR
#
# Run through run_on_display.sh, which provides WINE_RUN and the prefix.
set -euo pipefail

if [ "$#" -ne 2 ] || [ -z "${WINE_RUN:-}" ]; then
  echo "usage: run_on_display.sh PREFIX $0 BUILD_DIR SOURCE_DIR" >&2
  exit 2
fi
build="$(realpath "$1")"
source="$(realpath "$2")"
if ! command -v makensis >/dev/null; then
  echo "installer_test: makensis is missing (package nsis)" >&2
  exit 1
fi

# The programs of the build that the installer carries, in its top folder.
programs=(Dorvane.exe velkorctl.exe)
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"

work="$(mktemp -d)"
target='C:\dorvane-installer-test'
installed="$WINEPREFIX/drive_c/dorvane-installer-test"
trap 'rm -rf "$work" "$installed"' EXIT
rm -rf "$installed"

cpack --config "$build/CPackConfig.cmake" -G NSIS -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; exit 1; }
installer="$(find "$work" -maxdepth 1 -name 'Dorvane-*-win64.exe' | head -n 1)"
if [ -z "$installer" ]; then
  echo "installer_test: cpack made no Dorvane-*-win64.exe" >&2
  exit 1
fi
echo "installer: $(basename "$installer"), $(stat -c %s "$installer") bytes"

failed=0
check() {
  if [ "$2" != "$3" ]; then
    echo "installer_test: $1" >&2
    diff <(echo "$3") <(echo "$2") >&2 || true
    failed=1
  fi
}
# The project's LICENSE as Windows gets it: the same text, CRLF line ends.
sed 's/$/\r/' "$source/LICENSE" >"$work/LICENSE.crlf"

# The licence page: a silent install skips it, so the script makensis was
# given says whether the user sees it, and with which text.
script="$(find "$work/_CPack_Packages" -name project.nsi 2>/dev/null | head -n 1)"
page=""
[ -n "$script" ] && page="$(sed -n 's/^[[:space:]]*!insertmacro MUI_PAGE_LICENSE "\(.*\)"[[:space:]]*$/\1/p' "$script")"
if [ -z "$script" ]; then
  echo "installer_test: cpack left no project.nsi in $work/_CPack_Packages" >&2
  failed=1
elif [ -z "$page" ]; then
  echo "installer_test: the installer has no licence page (no MUI_PAGE_LICENSE in $script)" >&2
  failed=1
elif ! cmp -s "$page" "$work/LICENSE.crlf"; then
  echo "installer_test: the licence page shows $page, not LICENSE" >&2
  failed=1
fi

# The user's own PATH, as the installer changes it ("" when there is none).
user_path() {
  { "$WINE_RUN" "$WINEPREFIX" reg query 'HKCU\Environment' /v PATH 2>/dev/null || true; } |
    tr -d '\r' | sed -n 's/^ *PATH  *REG_[A-Z_]*SZ  *//p'
}
# Runs the uninstaller, which copies itself away and returns at once: waits
# for it to have removed everything, itself last.
uninstall() {
  "$WINE_RUN" "$WINEPREFIX" "$target\\Uninstall.exe" /S
  for _ in $(seq 60); do
    [ -z "$(find "$installed" -type f 2>/dev/null)" ] && break
    sleep 0.5
  done
  check "files the uninstaller left" "$(cd "$installed" 2>/dev/null && find . -type f | sed 's|^\./||' | LC_ALL=C sort)" ""
}
path_before="$(user_path)"

# Every file the installer puts in place: the programs and the rest.
expected="$( (printf '%s\n' "${programs[@]}"; cat <<'FILES'
Config.ini
LICENSE.txt
Uninstall.exe
adb/README.txt
sdk/README.txt
sdk/bin/early/velkor.dll
sdk/bin/timezone/velkor.dll
sdk/include/velkor.h
sdk/include/velkor_export.h
sdk/lib/cmake/velkor/velkorConfig.cmake
sdk/lib/cmake/velkor/velkorConfigVersion.cmake
sdk/lib/cmake/velkor/velkorTargets.cmake
sdk/lib/early/libvelkor.dll.a
sdk/lib/early/velkor.def
sdk/lib/early/velkor.lib
sdk/lib/libvelkor.dll.a
sdk/lib/timezone/libvelkor.dll.a
sdk/lib/timezone/velkor.def
sdk/lib/timezone/velkor.lib
sdk/lib/velkor.def
sdk/lib/velkor.lib
velkor.dll
FILES
) | LC_ALL=C sort)"

# /D must come last, unquoted.
"$WINE_RUN" "$WINEPREFIX" "$installer" /S "/D=$target"
check "the user's PATH after a plain install" "$(user_path)" "$path_before"
check "the installed files (expected, then installed)" "$(cd "$installed" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)" "$expected"
cmp -s "$installed/LICENSE.txt" "$work/LICENSE.crlf" || { echo "installer_test: LICENSE.txt is not LICENSE" >&2; failed=1; }
check "Config.ini is not the build's" "$(cmp -s "$installed/Config.ini" "$build/bin/Config.ini" && echo same)" same
check "adb\\ holds more than the note" "$(ls -A "$installed/adb")" "README.txt"
grep -q "adb.exe" "$installed/adb/README.txt" || { echo "installer_test: the adb note names no adb.exe" >&2; failed=1; }

# Each program: built, installed, and every DLL it imports at hand where
# Windows looks first (beside it) or in the system's folder.
system32="$WINEPREFIX/drive_c/windows/system32"
for program in "${programs[@]}"; do
  [ -f "$build/bin/$program" ] || { echo "installer_test: the build has no bin/$program" >&2; failed=1; continue; }
  [ -f "$installed/$program" ] || { echo "installer_test: the installer does not carry $program" >&2; failed=1; continue; }
  for dll in $(x86_64-w64-mingw32-objdump -p "$installed/$program" | sed -n 's/^[[:space:]]*DLL Name: //p'); do
    if [ -z "$(find "$installed" "$system32" -maxdepth 1 -iname "$dll" 2>/dev/null | head -n 1)" ]; then
      echo "installer_test: $program imports $dll, which is neither beside it nor in system32" >&2
      failed=1
    fi
  done
done
check "velkorctl.exe --version, run where it is installed" \
  "$("$WINE_RUN" "$WINEPREFIX" "$installed/velkorctl.exe" --version 2>&1 | tr -d '\r')" "velkorctl $version"

# The SDK as an integrator uses it: examples/ through find_package(velkor)
# with the mingw-w64 toolchain, both the standard and the time-zone build.
for variant in velkor timezone; do
  example="$work/example-$variant"
  if cmake -S "$source/examples" -B "$example" -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-w64-x86_64.cmake" \
      -Dvelkor_DIR="$installed/sdk/lib/cmake/velkor" -DVELKOR_EXAMPLE_VARIANT="$variant" >"$example.log" 2>&1 &&
      cmake --build "$example" >>"$example.log" 2>&1; then
    x86_64-w64-mingw32-objdump -p "$example/velkor-example.exe" | grep "DLL Name: velkor.dll" >/dev/null ||
      { echo "installer_test: the $variant example does not import velkor.dll" >&2; failed=1; }
  else
    cat "$example.log" >&2
    echo "installer_test: examples/ does not build against the SDK's velkor::$variant" >&2
    failed=1
  fi
done
# velkor.lib, made for MSVC from the export list, names every export of
# velkor.dll (a GNU linker reads it too).
for variant in "" timezone/ early/; do
  lib="$installed/sdk/lib/${variant}velkor.lib"
  def="$installed/sdk/lib/${variant}velkor.def"
  check "symbols of ${variant}velkor.lib" \
    "$(x86_64-w64-mingw32-nm "$lib" | sed -n 's/.* T //p' | grep -v '^__imp_' | LC_ALL=C sort -u)" \
    "$(sed -n 's/^[[:space:]]*\([A-Za-z_][A-Za-z0-9_]*\)[[:space:]]*$/\1/p' "$def" | grep -v '^EXPORTS$' | LC_ALL=C sort -u)"
done
x86_64-w64-mingw32-gcc-posix -o "$work/msvc-lib.exe" -I"$installed/sdk/include" "$source/examples/velkor_example.c" \
  "$installed/sdk/lib/velkor.lib" ||
  { echo "installer_test: the example does not link against velkor.lib" >&2; failed=1; }

uninstall

# The PATH offer taken (the finish page's box, /ADDTOPATH when silent), and
# undone by the uninstaller. The finish page's box starts unchecked.
grep -q '^[[:space:]]*!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED' "$script" ||
  { echo "installer_test: the finish page's PATH box is not unchecked at first" >&2; failed=1; }
"$WINE_RUN" "$WINEPREFIX" "$installer" /S /ADDTOPATH "/D=$target"
path_added="$(user_path)"
echo "the user's PATH after /ADDTOPATH: $path_added"
case ";$path_added;" in
  *";$target;"*) ;;
  *) echo "installer_test: /ADDTOPATH did not put $target on the user's PATH" >&2; failed=1 ;;
esac
uninstall
check "the user's PATH after the uninstaller" "$(user_path)" "$path_before"

exit "$failed"
