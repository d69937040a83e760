#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# A real install as an integrator makes one: cmake --install into a staging
# prefix, the installed files checked, then examples/ built as a project of
# its own against that prefix, once through find_package(velkor) (the
# standard and the time-zone build) and once through pkg-config, and each
# result run against the installed recorder-sim until it logs in.
#
#   install_test.sh BUILD_DIR SOURCE_DIR
#
# Uses port 8888 (run it apart from the other users of that port).
set -euo pipefail

if [ "$#" -ne 2 ]; then
  echo "usage: $0 BUILD_DIR SOURCE_DIR" >&2
  exit 2
fi
build="$(realpath "$1")"
source="$(realpath "$2")"
work="$(mktemp -d)"
sim_pid=""
cleanup() {
  if [ -n "$sim_pid" ]; then kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

failed=0
fail() { echo "install_test: $*" >&2; failed=1; }
expect() {  # expect WHAT ACTUAL EXPECTED
  [ "$2" = "$3" ] || fail "$1: expected '$3', got '$2'"
}

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log" >&2; exit 1; }
libdir="$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")"
lib="$prefix/$libdir"

soname() { readelf -d "$1" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p'; }
exports() { nm -D --defined-only "$1" | grep -c ' T '; }

# --- The library: one SONAME, each variant in its own folder ---------------
for variant in standard:: timezone:velkor/timezone/:16 early:velkor/early/:14; do
  IFS=: read -r name folder count <<<"$variant"
  count="${count:-16}"
  dir="$lib/${folder}"
  [ -f "$dir/libvelkor.so.1.0.4" ] || { fail "$name: no ${folder}libvelkor.so.1.0.4"; continue; }
  expect "$name: SONAME" "$(soname "$dir/libvelkor.so.1.0.4")" libvelkor.so.1
  expect "$name: libvelkor.so.1" "$(readlink "$dir/libvelkor.so.1")" libvelkor.so.1.0.4
  expect "$name: libvelkor.so" "$(readlink "$dir/libvelkor.so")" libvelkor.so.1
  expect "$name: exports" "$(exports "$dir/libvelkor.so.1.0.4")" "$count"
done
for file in include/velkor/velkor.h include/velkor/velkor_export.h \
  "$libdir/cmake/velkor/velkorConfig.cmake" "$libdir/cmake/velkor/velkorConfigVersion.cmake" \
  "$libdir/cmake/velkor/velkorTargets.cmake" "$libdir/pkgconfig/velkor.pc" bin/recorder-sim; do
  [ -f "$prefix/$file" ] || fail "not installed: $file"
done

# --- Dorvane -----------------------------------------------------------------
program="$lib/dorvane/Dorvane"
[ -x "$program" ] || fail "not installed: $libdir/dorvane/Dorvane"
cmp -s "$lib/dorvane/Config.ini" "$source/tool/Config.ini" || fail "Config.ini is not the delivered one"
expect "adb/adb" "$(readlink "$lib/dorvane/adb/adb")" /usr/bin/adb
expect "bin/dorvane" "$(readlink -f "$prefix/bin/dorvane")" "$(readlink -f "$program")"
desktop-file-validate "$prefix/share/applications/dorvane.desktop" || fail "dorvane.desktop is not valid"
for size in 48 256; do
  file -b "$prefix/share/icons/hicolor/${size}x${size}/apps/dorvane.png" | grep -q "PNG image data, $size x $size" ||
    fail "no ${size}-pixel icon in the hicolor theme"
done

# --- Consumers ---------------------------------------------------------------
# Each consumer gets a stand-in bridge tool in adb/ beside it: the recorder
# is reached straight on 127.0.0.1:8888.
stand_in_adb() {
  mkdir -p "$1/adb"
  printf '#!/bin/sh\nexit 0\n' >"$1/adb/adb"
  chmod +x "$1/adb/adb"
}
cmake_consumer() {  # cmake_consumer DIR VARIANT [CMAKE OPTION...]
  local dir=$1 variant=$2
  shift 2
  cmake -S "$source/examples" -B "$dir" -DCMAKE_PREFIX_PATH="$prefix" -DVELKOR_EXAMPLE_VARIANT="$variant" "$@" \
    >"$dir.log" 2>&1 && cmake --build "$dir" >>"$dir.log" 2>&1 || { cat "$dir.log" >&2; return 1; }
  stand_in_adb "$dir"
}
cmake_consumer "$work/cmake" velkor || fail "examples/ does not build with find_package(velkor)"
# Without the build tree's run path, as the program would be once installed:
# only the package's own run path leads it to the time-zone build.
cmake_consumer "$work/cmake-timezone" timezone -DCMAKE_SKIP_BUILD_RPATH=ON || fail "examples/ does not build with velkor::timezone"
mkdir -p "$work/pc"
# shellcheck disable=SC2046
PKG_CONFIG_PATH="$lib/pkgconfig" cc -o "$work/pc/velkor-example" "$source/examples/velkor_example.c" \
  $(PKG_CONFIG_PATH="$lib/pkgconfig" pkg-config --cflags --libs velkor) ||
  fail "examples/ does not build with pkg-config --cflags --libs velkor"
stand_in_adb "$work/pc"

# The same SONAME everywhere: each program must load the build it linked.
loaded() { ldd "$1" | sed -n 's/.*libvelkor\.so\.1 => \([^ ]*\).*/\1/p'; }
expect "the time-zone consumer loads" "$(readlink -f "$(loaded "$work/cmake-timezone/velkor-example")")" \
  "$(readlink -f "$lib/velkor/timezone/libvelkor.so.1")"
expect "the standard consumer loads" "$(readlink -f "$(loaded "$work/cmake/velkor-example")")" \
  "$(readlink -f "$lib/libvelkor.so.1")"

"$prefix/bin/recorder-sim" --port 8888 --password 123456 --state "$work/state.json" >"$work/sim.log" 2>&1 &
sim_pid=$!
for _ in $(seq 100); do
  grep -q listening "$work/sim.log" && break
  kill -0 "$sim_pid" 2>/dev/null || break
  sleep 0.1
done
grep -q listening "$work/sim.log" || { cat "$work/sim.log" >&2; fail "recorder-sim did not start"; exit 1; }

# The CMake builds find the library through their run path; the pkg-config
# one through LD_LIBRARY_PATH, as a program outside /usr would.
for consumer in cmake cmake-timezone pc; do
  library_path=""
  [ "$consumer" = pc ] && library_path="$lib"
  out="$(LD_LIBRARY_PATH="$library_path" timeout 60 "$work/$consumer/velkor-example" 123456 2>&1)" ||
    fail "$consumer: velkor-example failed"
  echo "$consumer: $out" | head -n 2
  grep -q "login: succeeded (retCode 1)" <<<"$out" || fail "$consumer: no login: $out"
done

exit "$failed"
