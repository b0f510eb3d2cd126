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
mkfifo sim.in
exec 3<>sim.in
"$simexe" <sim.in >>sim.out 2>sim.err & sim=$!
wait_for 10 test -s sim.out || { echo "the simulator did not start"; exit 1; }
pty=$(head -n 1 sim.out)

# frames_match REGEX: the controller has received frames whose list, one a
# line, matches the (multi-line, awk) pattern. The "state" line ends a dump.
frames() {
  : >sim.out
  echo frames >&3
  echo state >&3
  wait_for 10 grep -q '^SV ' sim.out
  grep -v '^SV ' sim.out
}
received() { frames | grep -c -- "$1" || true; }
# shellcheck disable=SC2016  # the dollar of a frame, not a variable
queried() { [ "$(received '^\$0101R02')" -ge 1 ]; }           # the start-up query's last read
more_frames_than() { [ "$(received '^\$')" -gt "$1" ]; }
polls_after_go() {  # reads of the unit (the last of a poll) after the GO write
  frames | awk '/^\$0101W09/ { go = 1; n = 0 } go && /^\$0101RB9/ { n++ } END { exit !(go && n >= 2) }'
}

start_program --port "1=$pty"

wait_for 60 has_history_window || { echo "main window never appeared"; cat out.log; exit 1; }
wait_for 30 queried || { echo "no start-up query"; frames; exit 1; }
sleep 1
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
