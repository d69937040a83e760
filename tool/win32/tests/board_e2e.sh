#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The board window's end-to-end test: four recorder-sims as adb devices
# (ports 5555..5561, serials emulator-5554..emulator-5560) on a private,
# real adb server, and the Windows test program under wine reaching them
# through that server's socket. Undocks the fourth recorder (stops its
# simulator) when the test asks, by the marker file "undock".
#
#   run_on_display.sh PREFIX board_e2e.sh TESTS SIMULATOR
#
# Everything started here is stopped at the end by its process id or its
# port, whatever happened. Needs the ports to itself: scripts/test-windows
# gives the run a network namespace of its own.
set -euo pipefail

if [ "$#" -ne 2 ] || [ -z "${WINE_RUN:-}" ]; then
  echo "usage: run_on_display.sh PREFIX $0 TESTS SIMULATOR" >&2
  exit 2
fi
tests="$(realpath "$1")"
simulator="$(realpath "$2")"
command -v adb >/dev/null || { echo "board_e2e: adb is missing (package adb)" >&2; exit 1; }

port_busy() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

work="$(mktemp -d)"
sim_pids=()
adb_port=""
watcher=""
cleanup() {
  [ -n "$watcher" ] && kill "$watcher" 2>/dev/null || true
  for pid in "${sim_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  [ -n "$adb_port" ] && ANDROID_ADB_SERVER_PORT=$adb_port adb kill-server >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

for n in 0 1 2 3; do
  port=$((5555 + 2 * n))
  if port_busy "$port"; then
    echo "board_e2e: port $port is in use" >&2
    exit 1
  fi
  "$simulator" --password 123456 --state "$work/state$n.json" --adb-port "$port" --no-tcp >"$work/sim$n.out" 2>&1 &
  sim_pids+=($!)
  for _ in $(seq 100); do
    grep -q "adb device on" "$work/sim$n.out" 2>/dev/null && break
    sleep 0.05
  done
  grep -q "adb device on" "$work/sim$n.out" || { echo "board_e2e: simulator $n did not start" >&2; cat "$work/sim$n.out" >&2; exit 1; }
done

for port in $(seq 15037 15099); do
  port_busy "$port" || { adb_port=$port; break; }
done
[ -n "$adb_port" ] || { echo "board_e2e: no free port for the adb server" >&2; exit 1; }
export ANDROID_ADB_SERVER_PORT=$adb_port
unset ANDROID_SERIAL
adb start-server >/dev/null 2>&1
for n in 0 1 2 3; do
  timeout 20 adb -s "emulator-$((5554 + 2 * n))" wait-for-device ||
    { echo "board_e2e: adb does not see emulator-$((5554 + 2 * n))" >&2; exit 1; }
done

# The roster, UTF-8 as velkorctl reads it, naming the recorders by their
# adb serials.
{
  echo "serial,user_no,user_name,unit_no,unit_name"
  for n in 0 1 2 3; do
    echo "emulator-$((5554 + 2 * n)),00020$((n + 1)),警员$((n + 1)),310000000009,城东分局"
  done
} >"$work/roster.csv"

# Undocks the fourth recorder when the test asks.
(
  for _ in $(seq 1200); do
    if [ -e "$work/undock" ]; then
      kill "${sim_pids[3]}" 2>/dev/null || true
      exit 0
    fi
    sleep 0.05
  done
) &
watcher=$!

DORVANE_BOARD_E2E="Z:${work//\//\\}" "$WINE_RUN" "$WINEPREFIX" "$tests"
