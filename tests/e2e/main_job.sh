#!/usr/bin/env bash
# Start-up on the simulated controller, GO with Ctrl+G, STOP with Ctrl+S, quit
# with Ctrl+Q; the exit status is 0 and the history file tells the story.
set -euo pipefail
exe=$1
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "missing $tool (tools/install-deps.sh installs it)"; exit 1; }
done

work=$(mktemp -d)
cleanup() {
  [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null || true
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A display number nobody uses.
for n in $(seq 120 160); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }
done
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 & xvfb=$!
for _ in $(seq 1 100); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
export DISPLAY=$display

cd "$work"
QT_QPA_PLATFORM=xcb "$exe" --simulate >"$work/out.log" 2>&1 & pid=$!

wait_for() {  # wait_for SECONDS CMD...: true once CMD succeeds
  local limit=$1; shift
  for _ in $(seq 1 $(( limit * 10 ))); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}
main_window() { xdotool search --onlyvisible --name '^TR5120 Programmer$' 2>/dev/null | head -n 1; }
# The history viewer opens with the main window once the intro (whose window
# has the same title) is gone.
has_history_window() { [ -n "$(xdotool search --onlyvisible --name '^Event History$' 2>/dev/null)" ]; }
key() {
  local win; win=$(main_window)
  xdotool windowfocus --sync "$win"
  xdotool key --clearmodifiers "$1"
}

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
for _ in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then echo "the program did not quit"; exit 1; fi
wait "$pid" || status=$?
pid=""
echo "exit status $status"
cat -v hist.dat | sed 's/\^\[fg....../ /'
[ "$status" -eq 0 ]
grep -q "Program started!" hist.dat
grep -q "Monitoring started, Set Value: " hist.dat
grep -q "Monitoring stopped!" hist.dat
echo "end to end: ok"
