#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Pictures of Dorvane.exe as built (bin/, with its Config.ini and velkor.dll)
# under wine in code page 936, frame and caption included:
#
#   screenshot.sh PROGRAM HELPER OUT_DIR FAKE_ADB SIMULATOR
#
# writes OUT_DIR/dorvane-wine.png (the dialog as it opens) and
# OUT_DIR/dorvane-wine-panel.png (with the extra panel shown), and checks
# that the program ends when the dialog is closed. Then, in each language
# (LANG: zh, en), from a copy of the program's folder whose adb\adb.exe is
# the stand-in FAKE_ADB:
#   dorvane-wine-chooser-LANG.png        two recorders, the second chosen;
#   dorvane-wine-chooser-open-LANG.png   a ready and an unauthorized one, the
#                                        chooser's list open;
#   dorvane-wine-lost-LANG.png           logged in to the one recorder (the
#                                        native recorder-sim SIMULATOR on
#                                        127.0.0.1:8888, where the library's
#                                        forwarding leads), which then
#                                        vanishes from adb's listing;
#   dorvane-wine-wrong-password-LANG.png the message box of a password the
#                                        recorder refused.
# Every picture must show something (bmp_to_png.py). Run through
# run_on_display.sh, which provides the screen and WINE_RUN; the simulator
# is stopped at the end, whatever happened.
set -euo pipefail

if [ "$#" -ne 5 ] || [ -z "${WINE_RUN:-}" ]; then
  echo "usage: run_on_display.sh PREFIX $0 PROGRAM HELPER OUT_DIR FAKE_ADB SIMULATOR" >&2
  exit 2
fi
program="$(realpath "$1")"
helper="$(realpath "$2")"
out="$3"
fake_adb="$(realpath "$4")"
simulator="$(realpath "$5")"
here="$(cd "$(dirname "$0")" && pwd)"

windows_path() { printf 'Z:%s' "${1//\//\\}"; }

work="$(mktemp -d)"
simulator_pid=""
cleanup() {
  if [ -n "$simulator_pid" ]; then
    kill "$simulator_pid" 2>/dev/null || true
    wait "$simulator_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$out"
rm -f "$out/dorvane-wine.png" "$out/dorvane-wine-panel.png" "$out"/dorvane-wine-chooser-*.png \
  "$out"/dorvane-wine-lost-*.png "$out"/dorvane-wine-wrong-password-*.png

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

# --- Scenes with stand-in recorders, in each language --------------------------
# A copy of the program's folder per language, its adb\adb.exe the stand-in.
for language in zh en; do
  app="$work/app-$language"
  mkdir -p "$app/adb"
  cp "$program" "$(dirname "$program")/Config.ini" "$(dirname "$program")"/*.dll "$app/"
  cp "$fake_adb" "$app/adb/adb.exe"
  if [ "$language" = en ]; then sed -i 's/^language=1/language=2/' "$app/Config.ini"; fi
done

# scene LANGUAGE SCENE: the program of that language's folder, the helper
# acting in it; OUT_DIR/dorvane-wine-SCENE-LANGUAGE.png from its picture.
# The environment of both is the caller's (the stand-in adb's parts).
scene() {
  local language=$1 name=$2
  local app="$work/app-$language"
  "$WINE_RUN" "$WINEPREFIX" "$app/$(basename "$program")" >/dev/null 2>&1 &
  local pid=$!
  local helper_status=0
  "$WINE_RUN" "$WINEPREFIX" "$helper" "$(windows_path "$work")" "$name" "$name-$language" || helper_status=$?
  for _ in $(seq 300); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "screenshot: Dorvane.exe ($name, $language) did not end within 30 seconds of its dialog's closing" >&2
    exit 1
  fi
  local status=0
  wait "$pid" || status=$?
  if [ "$helper_status" -ne 0 ]; then
    echo "screenshot: the $name scene ($language) failed" >&2
    exit 1
  fi
  if [ "$status" -ne 0 ]; then
    echo "screenshot: Dorvane.exe ($name, $language) ended with $status" >&2
    exit 1
  fi
  python3 "$here/bmp_to_png.py" "$work/$name-$language.bmp" "$out/dorvane-wine-$name-$language.png"
}

# Two recorders listed: the panel opens by itself with the chooser.
for language in zh en; do
  FAKE_ADB_DEVICES=$'List of devices attached\r\nZFY-A-0001\tdevice\r\nZFY-B-0002\tdevice\r\n\r\n' \
    scene "$language" chooser
done
for language in zh en; do
  FAKE_ADB_DEVICES=$'List of devices attached\r\nZFY-A-0001\tdevice\r\nZFY-B-0002\tunauthorized\r\n\r\n' \
    scene "$language" chooser-open
done

# One recorder, the simulator behind it: the library's login runs the
# stand-in adb (its "shell" and "forward" succeed) and connects to
# 127.0.0.1:8888. The simulator keeps its own password for a new state,
# which the helper types; no password is passed to anything here.
"$simulator" --port 8888 --state "$work/recorder.json" >"$work/simulator.log" 2>&1 &
simulator_pid=$!
for _ in $(seq 100); do
  grep -q listening "$work/simulator.log" && break
  kill -0 "$simulator_pid" 2>/dev/null || break
  sleep 0.1
done
if ! grep -q listening "$work/simulator.log"; then
  echo "screenshot: recorder-sim did not listen on 127.0.0.1:8888:" >&2
  cat "$work/simulator.log" >&2
  exit 1
fi
# The listing is read from a file at each adb call, so that the helper can
# unplug the recorder while the program runs.
listing="$work/listing.txt"
export FAKE_ADB_DEVICES_FILE
FAKE_ADB_DEVICES_FILE="$(windows_path "$listing")"
for scene_name in lost wrong-password; do
  for language in zh en; do
    printf 'List of devices attached\r\nZFY-A-0001\tdevice product:recorder model:ZFY device:zfy transport_id:3\r\n\r\n' \
      >"$listing"
    scene "$language" "$scene_name"
  done
done

# What the dialog said in the login scenes is the text of Config.ini (code
# page 936 beside the program) for that case and language: the lost
# recorder's status line, and the box of a refused password (the cause the
# dialog draws from a quick failure while the recorder stays listed).
python3 - "$(dirname "$program")/Config.ini" "$work" <<'EOF_CHECK'
import configparser, json, sys
config = configparser.ConfigParser(interpolation=None, delimiters=("=",))
with open(sys.argv[1], encoding="gbk") as f:
    config.read_file(f)
def text(key, language):
    # The sections of the dialog's messages, in the order the dialog reads
    # them (the log's texts have keys of the same names).
    for section in ("message_box", "message_box_more", "message_box_status"):
        texts = json.loads(config.get(section, language, fallback="{}"))
        if key in texts:
            return texts[key]
    sys.exit(f"screenshot: Config.ini has no {language} message {key}")
failed = False
for scene, key in (("lost", "lost"), ("wrong-password", "wrong_pwd")):
    for language, slot in (("zh", "chinese"), ("en", "english")):
        with open(f"{sys.argv[2]}/{scene}-{language}.txt", encoding="utf-8") as f:
            said = f.read()
        meant = text(key, slot).replace("{serial}", "ZFY-A-0001")
        if said != meant:
            print(f"screenshot: the {scene} scene ({language}) said {said!r}, not {meant!r}", file=sys.stderr)
            failed = True
sys.exit(1 if failed else 0)
EOF_CHECK

for picture in chooser chooser-open lost wrong-password; do
  for language in zh en; do
    [ -s "$out/dorvane-wine-$picture-$language.png" ] ||
      { echo "screenshot: dorvane-wine-$picture-$language.png was not made" >&2; exit 1; }
  done
done
