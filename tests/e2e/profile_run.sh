#!/usr/bin/env bash
# --profile FILE opens the window with the profile ready; Ctrl+R runs it on
# the simulated controller to its end ("stop": monitoring ends with it);
# Ctrl+Q quits. The history file tells the run, and no journal is left.
set -euo pipefail
exe=$1
. "$(dirname "$0")/lib.sh"
e2e_start
seed_settings 1 1
cat >"$work/short.json" <<'JSON'
{ "format": "tr5120-profile", "version": 1, "name": "E2E short", "unit": "C", "start": "sv",
  "segments": [ { "type": "step", "target": 60.0 }, { "type": "soak", "duration_s": 4 },
                { "type": "step", "target": 45.0 } ],
  "end": { "action": "stop" } }
JSON
start_program --simulate --profile "$work/short.json"

wait_for 60 has_history_window || { echo "main window never appeared"; cat out.log; exit 1; }
sleep 6
key ctrl+r
# A step, 4 s of soak, a step: done within a few polls; the history file is
# written at the exit, so the run is given its time, then Quit.
sleep 12
key ctrl+q

wait_exit
show_history
[ "$status" -eq 0 ]
grep -q "Profile E2E short opened" hist.dat
grep -q 'Profile "E2E short" started' hist.dat
grep -q 'Profile "E2E short" done' hist.dat
grep -q "Monitoring stopped!" hist.dat
expect_not grep -q "ERR" hist.dat
[ -z "$(ls -A "$HOME/.local/state/tr5120-programmer" 2>/dev/null)" ]
echo "end to end: ok"
