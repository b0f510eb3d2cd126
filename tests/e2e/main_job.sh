#!/usr/bin/env bash
# Start-up on the simulated controller, GO with Ctrl+G, STOP with Ctrl+S, quit
# with Ctrl+Q; the exit status is 0 and the history file tells the story.
set -euo pipefail
exe=$1
source "$(dirname "$0")/x_session.sh"

QT_QPA_PLATFORM=xcb "$exe" --simulate >"$work/out.log" 2>&1 & pid=$!

# The main window appears when the intro has ended; the controller is read
# right after, with the identity banner shown for two seconds.
wait_for 60 has_history_window || { echo "main window never appeared"; cat out.log; exit 1; }
sleep 6
key ctrl+g
sleep 4
key ctrl+s
sleep 4
key ctrl+q

status=0
wait_for_exit 30 || status=$?
if [ "$status" -eq 124 ]; then echo "the program did not quit"; exit 1; fi
echo "exit status $status"
show_history
[ "$status" -eq 0 ]
grep -q "Program started!" hist.dat
grep -q "Monitoring started, Set Value: " hist.dat
grep -q "Monitoring stopped!" hist.dat
echo "end to end: ok"
