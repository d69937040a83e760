#!/bin/bash
# SPDX-License-Identifier: Apache-2.0
# Keeps recorder-sim for a test program that runs under wine. Such a program
# can start a Linux program but gets neither its output nor a handle to end
# it, so it starts this script instead:
#
#   sim_lifeline.sh PORT SIMULATOR [OPTIONS...]
#
# The script connects to 127.0.0.1:PORT, where the test program listens,
# starts the simulator with its standard output on that connection, and ends
# it (SIGTERM) as soon as the test program closes its end or ends in any
# way; the connection closes for good once the simulator has exited. If the
# simulator ends first, so does the script.
set -u
port=$1
shift
exec 3<>"/dev/tcp/127.0.0.1/$port" || exit 1
"$@" >&3 3>&- </dev/null &
simulator=$!
cat <&3 >/dev/null 3>&- &
watcher=$!
exec 3>&-
wait -n "$simulator" "$watcher"
kill -TERM "$simulator" "$watcher" 2>/dev/null
wait "$simulator"
