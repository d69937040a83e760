#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs a Windows program of the build under wine with a screen: a private
# X server (Xvfb) and a wine prefix of its own, kept apart from the prefix
# of the other Windows tests (they run without a display, and a prefix's
# desktop process keeps the display it was started with).
#
#   run_on_display.sh PREFIX COMMAND [ARGUMENTS...]
#
# COMMAND runs with DISPLAY, WINEPREFIX and WINE_RUN (scripts/wine-run, for
# starting Windows programs: "$WINE_RUN" "$WINEPREFIX" PROGRAM...) set: a
# Windows program (*.exe) runs under wine, anything else (a script that
# starts some) as it is. The prefix is made on
# first use, with the Chinese font the dialogs need in place of the Windows
# ones. Afterwards the prefix's wineserver (and so every Windows process
# left in it) and the X server are stopped. The exit status is COMMAND's.
set -euo pipefail

if [ "$#" -lt 2 ]; then
  echo "usage: $0 PREFIX COMMAND [ARGUMENTS...]" >&2
  exit 2
fi
here="$(cd "$(dirname "$0")" && pwd)"
wine_run="$(cd "$here/../../../scripts" && pwd)/wine-run"
export WINEPREFIX="$(realpath -m "$1")"
shift
export WINEDEBUG="${WINEDEBUG:--all}"
wineserver=/usr/lib/wine/wineserver
[ -x "$wineserver" ] || wineserver="$(command -v wineserver)"

# --- The X server -------------------------------------------------------------
displayfile="$(mktemp)"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -nolisten unix-abstract 3>"$displayfile" \
  >/dev/null 2>&1 &
xvfb_pid=$!

stop() {
  "$wineserver" -k 2>/dev/null || true
  "$wineserver" -w 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  rm -f "$displayfile"
}
trap stop EXIT

for _ in $(seq 100); do
  [ -s "$displayfile" ] && break
  if ! kill -0 "$xvfb_pid" 2>/dev/null; then
    echo "run_on_display: Xvfb did not start" >&2
    exit 1
  fi
  sleep 0.1
done
if [ ! -s "$displayfile" ]; then
  echo "run_on_display: Xvfb gave no display number" >&2
  exit 1
fi
export DISPLAY=":$(head -n 1 "$displayfile")"

# --- The prefix ---------------------------------------------------------------
# Made by wine-run on first use, then set up once:
#  - every program runs in a virtual desktop (one window of the X server),
#    where wine draws the windows' frames and captions itself, as Windows
#    would; there is no window manager;
#  - the Windows fonts that the Chinese dialog asks for (MS Shell Dlg maps to
#    SimSun in code page 936) are not there: WenQuanYi Micro Hei stands in;
#  - wine's own fonts (fonts-wine: Marlett draws the caption buttons) go into
#    the prefix's font folder, where this wine looks for them.
# The marker names the desktop size, so that a prefix set up for another
# size is set up again.
ready="$WINEPREFIX/.dorvane-display-ready-1280x1000"
if [ ! -e "$ready" ]; then
  "$wine_run" "$WINEPREFIX" cmd.exe /c exit >/dev/null 2>&1
  if compgen -G "/usr/share/wine/fonts/*.ttf" >/dev/null; then
    cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
  fi
  replacements='HKCU\Software\Wine\Fonts\Replacements'
  for font in SimSun NSimSun "Microsoft YaHei"; do
    "$wine_run" "$WINEPREFIX" reg add "$replacements" /v "$font" /d "WenQuanYi Micro Hei" /f >/dev/null 2>&1
  done
  "$wine_run" "$WINEPREFIX" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
  "$wine_run" "$WINEPREFIX" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1280x1000 /f >/dev/null 2>&1
  "$wineserver" -w
  touch "$ready"
fi

export WINE_RUN="$wine_run"
set +e
case "$1" in
  *.exe | *.EXE) "$wine_run" "$WINEPREFIX" "$@" ;;
  *) "$@" ;;
esac
status=$?
set -e
exit "$status"
