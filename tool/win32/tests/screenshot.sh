#!/usr/bin/env bash
# Pictures of Dorvane.exe as built (bin/, with its Config.ini and velkor.dll)
# under wine in code page 936, frame and caption included:
#
#   screenshot.sh PROGRAM HELPER OUT_DIR FAKE_ADB
#
# writes OUT_DIR/dorvane-wine.png (the dialog as it opens) and
# OUT_DIR/dorvane-wine-panel.png (with the extra panel shown), and checks
# that the program ends when the dialog is closed. Then, from a copy of the
# program's folder whose adb\adb.exe is the stand-in FAKE_ADB listing two
# recorders, OUT_DIR/dorvane-wine-chooser-zh.png and -en.png: the chooser
# with both, the second chosen, in each language. Run through
# run_on_display.sh, which provides the screen and WINE_RUN.
set -euo pipefail

if [ "$#" -ne 4 ] || [ -z "${WINE_RUN:-}" ]; then
  echo "usage: run_on_display.sh PREFIX $0 PROGRAM HELPER OUT_DIR FAKE_ADB" >&2
  exit 2
fi
program="$(realpath "$1")"
helper="$(realpath "$2")"
out="$3"
fake_adb="$(realpath "$4")"
here="$(cd "$(dirname "$0")" && pwd)"

windows_path() { printf 'Z:%s' "${1//\//\\}"; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
rm -f "$out/dorvane-wine.png" "$out/dorvane-wine-panel.png" "$out"/dorvane-wine-chooser-*.png

export LC_ALL=zh_CN.UTF-8
"$WINE_RUN" "$WINEPREFIX" "$program" >/dev/null 2>&1 &
program_pid=$!

# Pictures, then the dialog is closed: the program must end, with 0.
"$WINE_RUN" "$WINEPREFIX" "$helper" "$(windows_path "$work")"
for _ in $(seq 300); do
  kill -0 "$program_pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$program_pid" 2>/dev/null; then
  echo "screenshot: Dorvane.exe did not end within 30 seconds of its dialog's closing" >&2
  exit 1
fi
set +e
wait "$program_pid"
status=$?
set -e
if [ "$status" -ne 0 ]; then
  echo "screenshot: Dorvane.exe ended with $status" >&2
  exit 1
fi
python3 "$here/bmp_to_png.py" "$work/dialog.bmp" "$out/dorvane-wine.png"
python3 "$here/bmp_to_png.py" "$work/panel.bmp" "$out/dorvane-wine-panel.png"

# The panel widens the dialog (665 dialog units for 225, frames aside) and
# keeps its height.
python3 - "$out/dorvane-wine.png" "$out/dorvane-wine-panel.png" <<'EOF'
import struct, sys
def size(path):
    with open(path, "rb") as f:
        return struct.unpack(">II", f.read(24)[16:24])
(w1, h1), (w2, h2) = size(sys.argv[1]), size(sys.argv[2])
if h1 != h2 or not 2.6 < w2 / w1 < 3.2:
    sys.exit(f"screenshot: the panel made {w1}x{h1} into {w2}x{h2}")
EOF

# --- The chooser with two recorders, in each language ------------------------
export FAKE_ADB_DEVICES=$'List of devices attached\r\nZFY-A-0001\tdevice\r\nZFY-B-0002\tdevice\r\n\r\n'
for language in zh en; do
  app="$work/app-$language"
  mkdir -p "$app/adb"
  cp "$program" "$(dirname "$program")/Config.ini" "$(dirname "$program")"/*.dll "$app/"
  cp "$fake_adb" "$app/adb/adb.exe"
  if [ "$language" = en ]; then sed -i 's/^language=1/language=2/' "$app/Config.ini"; fi
  "$WINE_RUN" "$WINEPREFIX" "$app/$(basename "$program")" >/dev/null 2>&1 &
  program_pid=$!
  "$WINE_RUN" "$WINEPREFIX" "$helper" "$(windows_path "$work")" "chooser-$language"
  for _ in $(seq 300); do
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$program_pid" 2>/dev/null; then
    echo "screenshot: Dorvane.exe ($language) did not end within 30 seconds of its dialog's closing" >&2
    exit 1
  fi
  wait "$program_pid" || { echo "screenshot: Dorvane.exe ($language) ended with $?" >&2; exit 1; }
  python3 "$here/bmp_to_png.py" "$work/chooser-$language.bmp" "$out/dorvane-wine-chooser-$language.png"
done
