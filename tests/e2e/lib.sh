# shellcheck shell=bash
# The sourcing script sets exe (the program) and reads what e2e_start sets.
# shellcheck disable=SC2154,SC2034
# Shared by the end-to-end scripts: a private X server (Xvfb), a private
# working folder that is also the program's configuration and home folder,
# and the operator's hands (xdotool). Source it, then call e2e_start.
#   work      the working folder; hist.dat lands here
#   config    $XDG_CONFIG_HOME; the program keeps tr5120-programmer/ in it

e2e_start() {
  for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "missing $tool (tools/install-deps.sh installs it)"; exit 1; }
  done
  work=$(mktemp -d)
  config=$work/config
  mkdir -p "$config" "$work/home"
  # Never the real configuration folder of whoever runs the tests.
  export XDG_CONFIG_HOME=$config HOME=$work/home
  trap e2e_cleanup EXIT
  # A display number nobody uses.
  for n in $(seq 120 160); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }
  done
  Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 & xvfb=$!
  for _ in $(seq 1 100); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
  export DISPLAY=$display
  cd "$work" || exit 1
}

e2e_cleanup() {
  if [ -n "${pid:-}" ]; then kill "$pid" 2>/dev/null || true; fi
  if [ -n "${sim:-}" ]; then kill "$sim" 2>/dev/null || true; fi
  if [ -n "${xvfb:-}" ]; then kill "$xvfb" 2>/dev/null || true; fi
  rm -rf "$work"
}

# The five stored settings, so that a start shows no first-start WARNING.
# Arguments: COM CHRTT (the others as the Settings panel's defaults).
seed_settings() {
  mkdir -p "$config/tr5120-programmer"
  printf '[Settings]\nCOM=%s\nLOGTF=0\nCHRTT=%s\nHIST=1\nINTRO=1\n' "$1" "$2" \
    >"$config/tr5120-programmer/settings.conf"
}

# Starts the program (its arguments follow) in the background.
start_program() {
  QT_QPA_PLATFORM=xcb "$exe" "$@" >>"$work/out.log" 2>&1 & pid=$!
}

wait_for() {  # wait_for SECONDS CMD...: true once CMD succeeds
  local limit=$1; shift
  for _ in $(seq 1 $(( limit * 10 ))); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}
# gone CMD...: true once CMD fails (a window closed, a popup answered).
gone() { ! "$@"; }

# start_sim: tr5120-sim ($simexe) on a new pseudo-terminal, its commands on
# descriptor 3, its answers (frame dumps) in sim.out. Sets pty and sim.
start_sim() {
  mkfifo sim.in
  exec 3<>sim.in
  "$simexe" <sim.in >>sim.out 2>sim.err & sim=$!
  wait_for 10 test -s sim.out || { echo "the simulator did not start"; exit 1; }
  pty=$(head -n 1 sim.out)
}
# The frames the controller has received since it started, one a line. The
# "state" line ends a dump.
frames() {
  : >sim.out
  echo frames >&3
  echo state >&3
  wait_for 10 grep -q '^SV ' sim.out
  grep -v '^SV ' sim.out
}
received() { frames | grep -c -- "$1" || true; }
# queried [N]: the start-up query's last read has come N times (1 unless
# given): the program is past its start-up query.
# shellcheck disable=SC2016  # the dollar of a frame, not a variable
queried() { [ "$(received '^\$0101R02')" -ge "${1:-1}" ]; }
more_frames_than() { [ "$(received '^\$')" -gt "$1" ]; }
# polls_after_go [N]: N polls (2 unless given) have ended since the last GO
# write (their last read is the unit's).
polls_after_go() {
  frames | awk -v want="${1:-2}" '/^\$0101W09/ { go = 1; n = 0 } go && /^\$0101RB9/ { n++ } END { exit !(go && n >= want) }'
}
# ring_choose TITLE X Y KEYS...: opens the ring (a drop-down list) at X Y of
# a window, and once its list shows, chooses with the keys; returns when the
# list has closed again.
popups() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
popups_more_than() { [ "$(popups)" -gt "$1" ]; }
ring_choose() {
  local title=$1 x=$2 y=$3; shift 3
  local before; before=$(popups)
  click "$title" "$x" "$y"
  wait_for 30 popups_more_than "$before" || { echo "the list at $x,$y did not open"; exit 1; }
  xdotool key "$@"
  wait_for 30 gone popups_more_than "$before" || { echo "the list at $x,$y did not close"; exit 1; }
}

window() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1; }
main_window() { window 'TR5120 Programmer'; }
has_window() { [ -n "$(window "$1")" ]; }
# The history viewer opens with the main window once the intro (whose window
# has the same title) is gone.
has_history_window() { has_window 'Event History'; }

key() {  # key KEYS: to the main window
  local win; win=$(main_window)
  xdotool windowfocus --sync "$win"
  xdotool key --clearmodifiers "$1"
}
# click TITLE X Y: a click at a point of a window's client area (the
# resource's coordinates; the main window's menu bar adds its height).
click() {
  local win; win=$(window "$1")
  xdotool windowfocus --sync "$win"
  xdotool mousemove --window "$win" "$2" "$3" click 1
}
# Enter on a popup: its first button.
answer_popup() {
  local win; win=$(window "$1")
  xdotool windowfocus --sync "$win"
  xdotool key Return
}

# wait_exit [SECONDS]: waits for the program to end (30 s unless given);
# fails when it does not. Sets status.
# shellcheck disable=SC2120  # the time limit is optional
wait_exit() {
  status=0
  for _ in $(seq 1 $(( ${1:-30} * 10 ))); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then echo "the program did not quit"; exit 1; fi
  wait "$pid" || status=$?
  pid=""
  echo "exit status $status"
}

# expect_not CMD...: fails the script when CMD succeeds. (A command under
# "!" never ends a "set -e" script, whatever it returns.)
expect_not() {
  if "$@"; then echo "not expected: $*"; exit 1; fi
}

show_history() { cat -v hist.dat 2>/dev/null | sed 's/\^\[fg....../ /'; }
