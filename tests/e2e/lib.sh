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
