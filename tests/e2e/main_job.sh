#!/usr/bin/env bash
# Start-up on the simulated controller (tr5120-sim), GO with Ctrl+G, STOP with Ctrl+S, quit
# with Ctrl+Q; the exit status is 0 and the history file tells the story.
set -euo pipefail
exe=$1 simexe=$2
. "$(dirname "$0")/lib.sh"
e2e_start
seed_settings 1 1
start_sim
start_program --port "1=$pty"

# The main window appears when the intro has ended; the controller is read
# right after. Past the query's last write the program handles no keys
# until the query has ended: Ctrl+G finds it ready.
wait_for 60 has_history_window || { echo "main window never appeared"; cat out.log; exit 1; }
wait_for 30 queried || { echo "no start-up query"; frames; exit 1; }
key ctrl+g
wait_for 30 polls_after_go || { echo "monitoring did not start"; frames; exit 1; }
# STOP, then Quit: the keys are handled in their order, so Quit finds
# monitoring stopped and asks nothing.
key ctrl+s
key ctrl+q

wait_exit
show_history
[ "$status" -eq 0 ]
grep -q "Program started!" hist.dat
grep -q "Monitoring started, Set Value: " hist.dat
grep -q "Monitoring stopped!" hist.dat
expect_not grep -q "WARN" hist.dat
echo "end to end: ok"
