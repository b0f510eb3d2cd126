#!/usr/bin/env bash
# An operator changes the COM port and the chart time base in the Settings
# dialog and quits; at the next start both are as he left them.
set -euo pipefail
exe=$1
. "$(dirname "$0")/lib.sh"
e2e_start
store=$config/tr5120-programmer/settings.conf

# A first start: the WARNING comes before anything else, then the intro.
start_program --simulate
wait_for 30 has_window WARNING || { echo "no first-start warning"; cat out.log; exit 1; }
answer_popup WARNING
wait_for 60 has_history_window || { echo "main window never appeared"; cat out.log; exit 1; }
sleep 6

# Settings button (its place in the main panel, below the window's menu bar).
click 'TR5120 Programmer' 780 489
wait_for 10 has_window Settings || { echo "the Settings dialog did not open"; exit 1; }
click Settings 260 30          # the COM port ring: one down, COM2
xdotool key Down Return
sleep 0.5
click Settings 260 120         # the time base ring: two down, 1 hour per frame
xdotool key Down Down Return
sleep 0.5
click Settings 195 421         # OK
# COM2 has no device here: the program says so, and keeps the choice.
wait_for 10 has_window ERROR && answer_popup ERROR
sleep 1
key ctrl+q
wait_exit
[ "$status" -eq 0 ]
cat "$store"
grep -qx "COM=2" "$store"
grep -qx "CHRTT=60" "$store"

# The next start: no warning, COM2 is the port (the simulated controller now
# answers there) and the time base is one hour; the exit writes them again.
rm hist.dat
start_program --simulate
wait_for 60 has_history_window || { echo "main window never appeared"; cat out.log; exit 1; }
sleep 6
expect_not has_window WARNING
key ctrl+q
wait_exit
show_history
[ "$status" -eq 0 ]
expect_not grep -q "WARN" hist.dat
expect_not grep -q "ERR" hist.dat
grep -qx "COM=2" "$store"
grep -qx "CHRTT=60" "$store"
echo "settings kept: ok"
