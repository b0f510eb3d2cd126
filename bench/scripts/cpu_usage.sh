#!/usr/bin/env bash
# CPU use and wake-ups of the running program, read from /proc after it has
# settled, with its window shown in a real X server (Xvfb).
#   bench/scripts/cpu_usage.sh BUILD_DIR [idle|monitor|record|offscreen] [SECONDS]
# idle:      the main window shown, nothing happening (banner scrolling, GO blinking)
# monitor:   as idle, monitoring started with Ctrl+G
# record:    as monitor, with every poll recorded to a data file
# offscreen: as idle, on Qt's offscreen platform (no X server: drawing only)
# Prints the share of one core the program used over the measured span (its
# own CPU time: other work on the machine disturbs it little), how often its
# threads went to sleep and woke again (voluntary context switches, all
# threads, a second), and the X server's CPU share over the same span.
set -euo pipefail
build=${1:?build folder}
mode=${2:-idle}
span=${3:-60}
exe=$(cd "$build" && pwd)/bin/tr5120-programmer
work=$(mktemp -d)
cd "$work"
# A private configuration with the five settings stored: no first-start
# warning waits for an answer, and the real configuration stays untouched.
export XDG_CONFIG_HOME=$work/config HOME=$work
mkdir -p "$XDG_CONFIG_HOME/tr5120-programmer"
logtf=0
[ "$mode" = record ] && logtf=1
printf '[Settings]\nCOM=1\nLOGTF=%s\nCHRTT=1\nHIST=1\nINTRO=1\n[Recording]\nFolder=%s\n' \
  "$logtf" "$work/runs" >"$XDG_CONFIG_HOME/tr5120-programmer/settings.conf"
ticks=$(getconf CLK_TCK)

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# Voluntary context switches of every thread of the process: each is one
# sleep that something woke.
# Each thread's count, one "thread count" line each: a thread that ends during
# the span takes its count with it, so the span adds up per thread (a thread
# gone by the end counts nothing, one started during it counts from 0).
thread_wakeups() {
  for t in /proc/"$1"/task/*; do
    awk -v t="${t##*/}" '/^voluntary_ctxt_switches/ {print t, $2}' "$t/status" 2>/dev/null || true
  done
}
wakeups_between() {
  awk 'NR == FNR {before[$1] = $2; next} {n += $2 - before[$1]} END {print n + 0}' "$1" "$2"
}

cleanup() {
  # The program saves its settings as it ends: let it finish before its
  # folder goes.
  if [ -n "${pid:-}" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  if [ -n "${xvfb:-}" ]; then kill "$xvfb" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

if [ "$mode" = offscreen ]; then
  QT_QPA_PLATFORM=offscreen "$exe" --simulate >/dev/null 2>&1 & pid=$!
  sleep 12  # intro, identity banner, MONITOR_READY
else
  display=:$(( 90 + RANDOM % 9 ))
  Xvfb "$display" -screen 0 1280x1024x24 >/dev/null 2>&1 & xvfb=$!
  sleep 1
  DISPLAY=$display QT_QPA_PLATFORM=xcb "$exe" --simulate >/dev/null 2>&1 & pid=$!
  sleep 12  # intro, identity banner, MONITOR_READY
  if [ "$mode" = monitor ] || [ "$mode" = record ]; then
    win=$(DISPLAY=$display xdotool search --name "TR5120 Programmer" | head -n 1)
    DISPLAY=$display xdotool windowfocus --sync "$win" key ctrl+g
    sleep 3
  fi
fi

t0=$(cpu_ticks "$pid")
thread_wakeups "$pid" >"$work/wakeups0"
x0=0
if [ -n "${xvfb:-}" ]; then x0=$(cpu_ticks "$xvfb"); fi
sleep "$span"
t1=$(cpu_ticks "$pid")
thread_wakeups "$pid" >"$work/wakeups1"
w=$(wakeups_between "$work/wakeups0" "$work/wakeups1")
x1=0
if [ -n "${xvfb:-}" ]; then x1=$(cpu_ticks "$xvfb"); fi
if [ "$mode" = record ]; then
  echo "recorded: $(cat "$work"/runs/*.csv | wc -l) lines in $(find "$work/runs" -type f | wc -l) file(s)"
fi
awk -v d=$(( t1 - t0 )) -v w="$w" -v x=$(( x1 - x0 )) -v hz="$ticks" -v s="$span" -v m="$mode" \
  'BEGIN { printf "%s: %.2f%% of one core over %d s, %.1f wake-ups a second, X server %.2f%%\n",
           m, 100 * d / hz / s, s, w / s, 100 * x / hz / s }'
