#!/usr/bin/env bash
# The real executable on tr5120-sim, ended while it monitors, as a session at
# a bench ends it:
#   sigterm      kill -TERM (a desktop logout, `kill`)
#   display      the X server dies under the running program
#   quit-silent  Ctrl+Q (answered Yes) while the worker waits for a controller gone silent
# Every time the exit status is 0 and hist.dat holds the run, its stop
# included.
set -euo pipefail
exe=$1 simexe=$2 mode=$3
. "$(dirname "$0")/lib.sh"
e2e_start
seed_settings 1 1

# The controller: commands on a pipe, its answers (frame dumps) in a file.
start_sim

start_program --port "1=$pty"

wait_for 60 has_history_window || { echo "main window never appeared"; cat out.log; exit 1; }
# Past its last write the start-up query handles no keys: Ctrl+G waits for
# its end, and finds the program ready.
wait_for 30 queried || { echo "no start-up query"; frames; exit 1; }
key ctrl+g
wait_for 30 polls_after_go || { echo "monitoring did not start"; frames; exit 1; }

case $mode in
  sigterm)
    kill -TERM "$pid"
    ;;
  display)
    kill "$xvfb"
    wait "$xvfb" 2>/dev/null || true
    xvfb=""
    ;;
  quit-silent)
    before=$(received '^\$')
    echo "fault silent" >&3
    # The worker has written its next frame and waits for the answer.
    wait_for 10 more_frames_than "$before" || { echo "no frame after the fault"; exit 1; }
    key ctrl+q
    # While monitoring runs Quit asks first, No the answer of Enter: the
    # operator moves to Yes and presses it.
    wait_for 10 has_window Quit || { echo "Ctrl+Q asked nothing"; exit 1; }
    win=$(window Quit)
    xdotool windowfocus --sync "$win"
    xdotool key --clearmodifiers shift+Tab space
    ;;
  *)
    echo "unknown mode $mode"; exit 2 ;;
esac

wait_exit 60
grep -v '^ALSA' out.log || true
show_history
[ "$status" -eq 0 ]
grep -q "Program started!" hist.dat
grep -q "Monitoring started, Set Value: " hist.dat
grep -q "Monitoring stopped!" hist.dat
echo "end of session ($mode): ok"
