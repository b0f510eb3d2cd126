#!/usr/bin/env bash
# CPU use of the running program, read from /proc after it has settled.
#   bench/scripts/cpu_usage.sh BUILD_DIR [idle|monitor|record] [SECONDS]
# idle:    offscreen, nothing happening (banner scrolling, GO blinking)
# monitor: under Xvfb with the window shown, monitoring started with Ctrl+G
# record:  as monitor, with every poll recorded to a data file
# Prints the share of one core used over the measured span.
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

cleanup() {
  # The program saves its settings as it ends: let it finish before its
  # folder goes.
  [ -n "${pid:-}" ] && { kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; } || true
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

if [ "$mode" = monitor ] || [ "$mode" = record ]; then
  display=:$(( 90 + RANDOM % 9 ))
  Xvfb "$display" -screen 0 1280x1024x24 >/dev/null 2>&1 & xvfb=$!
  sleep 1
  DISPLAY=$display QT_QPA_PLATFORM=xcb "$exe" --simulate >/dev/null 2>&1 & pid=$!
  sleep 12   # intro, identity banner, MONITOR_READY
  win=$(DISPLAY=$display xdotool search --name "TR5120 Programmer" | head -n 1)
  DISPLAY=$display xdotool windowfocus --sync "$win" key ctrl+g
  sleep 3
else
  QT_QPA_PLATFORM=offscreen "$exe" --simulate >/dev/null 2>&1 & pid=$!
  sleep 12
fi

t0=$(cpu_ticks "$pid")
sleep "$span"
t1=$(cpu_ticks "$pid")
if [ "$mode" = record ]; then
  echo "recorded: $(cat "$work"/runs/*.csv | wc -l) lines in $(ls "$work"/runs | wc -l) file(s)"
fi
awk -v d=$(( t1 - t0 )) -v hz="$ticks" -v s="$span" -v m="$mode" \
  'BEGIN { printf "%s: %.2f%% of one core over %d s\n", m, 100 * d / hz / s, s }'
