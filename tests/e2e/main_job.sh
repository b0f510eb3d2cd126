#!/usr/bin/env bash
# Start-up on the simulated controller, GO with Ctrl+G, STOP with Ctrl+S, quit
# with Ctrl+Q; the exit status is 0 and the history file tells the story.
set -euo pipefail
exe=$1
. "$(dirname "$0")/lib.sh"
e2e_start
seed_settings 1 1
start_program --simulate

# The main window appears when the intro has ended; the controller is read
# right after, with the identity banner shown for two seconds.
wait_for 60 has_history_window || { echo "main window never appeared"; cat out.log; exit 1; }
sleep 6
key ctrl+g
sleep 4
key ctrl+s
sleep 4
key ctrl+q

wait_exit
show_history
[ "$status" -eq 0 ]
grep -q "Program started!" hist.dat
grep -q "Monitoring started, Set Value: " hist.dat
grep -q "Monitoring stopped!" hist.dat
expect_not grep -q "WARN" hist.dat
echo "end to end: ok"
