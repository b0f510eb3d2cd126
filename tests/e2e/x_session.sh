# Shared by the end-to-end scripts (sourced): a private X server (Xvfb) on a
# display nobody uses, a temporary working folder that is also HOME and the
# configuration folder, and helpers to wait and to press keys in the main
# window. The caller sets `exe`; `work`, `xvfb` and `pid` are set here.
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "missing $tool (tools/install-deps.sh installs it)"; exit 1; }
done

work=$(mktemp -d)
cleanup() {
  [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null || true
  [ -n "${sim:-}" ] && kill "$sim" 2>/dev/null || true
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Never the operator's own settings.
export HOME=$work XDG_CONFIG_HOME=$work/config
mkdir -p "$XDG_CONFIG_HOME"

for n in $(seq 120 160); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }
done
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 & xvfb=$!
for _ in $(seq 1 100); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
export DISPLAY=$display
cd "$work"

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
# wait_for_exit SECONDS: the program's exit status, or 124 when it still runs.
wait_for_exit() {
  for _ in $(seq 1 $(( $1 * 10 ))); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then return 124; fi
  local status=0
  wait "$pid" || status=$?
  pid=""
  return "$status"
}
show_history() { cat -v hist.dat 2>/dev/null | sed 's/\^\[fg....../ /'; }
