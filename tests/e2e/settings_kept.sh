#!/usr/bin/env bash
# An operator changes the COM port and the chart time base in the Settings
# dialog and quits; at the next start both are as he left them.
set -euo pipefail
exe=$1 simexe=$2
. "$(dirname "$0")/lib.sh"
e2e_start
store=$config/tr5120-programmer/settings.conf
start_sim

# A first start: the WARNING comes before anything else, then the intro.
start_program --port "1=$pty"
wait_for 30 has_window WARNING || { echo "no first-start warning"; cat out.log; exit 1; }
answer_popup WARNING
wait_for 60 has_history_window || { echo "main window never appeared"; cat out.log; exit 1; }
wait_for 30 queried || { echo "no start-up query"; frames; exit 1; }

# Settings button (its place in the main panel, below the window's menu bar).
click 'TR5120 Programmer' 780 489
wait_for 30 has_window Settings || { echo "the Settings dialog did not open"; exit 1; }
ring_choose Settings 260 30 Down Return        # the COM port ring: one down, COM2
ring_choose Settings 260 120 Down Down Return  # the time base ring: two down, 1 hour per frame
click Settings 195 421                          # OK
# COM2 has no device here: the program says so before the dialog closes, and
# keeps the choice.
wait_for 30 has_window ERROR || { echo "no error for COM2"; cat out.log; exit 1; }
answer_popup ERROR
wait_for 30 gone has_window ERROR || { echo "the error stayed"; exit 1; }
wait_for 30 gone has_window Settings || { echo "the Settings dialog did not close"; exit 1; }
key ctrl+q
wait_exit
[ "$status" -eq 0 ]
cat "$store"
grep -qx "COM=2" "$store"
grep -qx "CHRTT=60" "$store"

# The next start: no warning, COM2 is the port (the simulated controller now
# answers there) and the time base is one hour; the exit writes them again.
rm hist.dat
start_program --port "2=$pty"
wait_for 60 has_history_window || { echo "main window never appeared"; cat out.log; exit 1; }
wait_for 30 queried 2 || { echo "no start-up query on COM2"; frames; exit 1; }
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
