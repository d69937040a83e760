#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs the board window's tests with pictures of the mixed fleet's board in
# each language, then turns the pictures into OUT_DIR/board_zh.png and
# OUT_DIR/board_en.png (each must show something):
#
#   run_on_display.sh PREFIX board_pictures.sh TESTS OUT_DIR [GTEST ARGUMENTS...]
set -euo pipefail

if [ "$#" -lt 2 ] || [ -z "${WINE_RUN:-}" ]; then
  echo "usage: run_on_display.sh PREFIX $0 TESTS OUT_DIR [GTEST ARGUMENTS...]" >&2
  exit 2
fi
tests="$(realpath "$1")"
out="$2"
shift 2
here="$(cd "$(dirname "$0")" && pwd)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
rm -f "$out/board_zh.png" "$out/board_en.png"

DORVANE_BOARD_PICTURES="Z:${work//\//\\}" "$WINE_RUN" "$WINEPREFIX" "$tests" "$@"
for language in zh en; do
  python3 "$here/bmp_to_png.py" "$work/board_$language.bmp" "$out/board_$language.png"
done
