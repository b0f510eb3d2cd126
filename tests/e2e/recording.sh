#!/usr/bin/env bash
# An operator records a monitoring run on the simulated controller: recording
# switched on in settings.conf, a preset, GO with Ctrl+G, the chart paused (Ctrl+P) and
# resumed, its picture saved with Ctrl+I (Enter takes the proposed name),
# STOP, Quit. The CSV file reads as CSV with one row a second, and the PNG is
# a picture of the chart. RECORD_SECONDS (default 10) is how long it records;
# KEEP_DIR, when set, receives the CSV, the PNG and screenshots to look at.
set -euo pipefail
exe=$1 simexe=$2
. "$(dirname "$0")/lib.sh"
e2e_start
seed_settings 1 1
store=$config/tr5120-programmer/settings.conf
sed -i 's/^LOGTF=0$/LOGTF=1/' "$store"
printf '[Recording]\nFolder=%s\n' "$work/runs" >>"$store"
start_sim
start_program --port "1=$pty"

wait_for 60 has_history_window || { echo "main window never appeared"; cat out.log; exit 1; }
wait_for 30 queried || { echo "no start-up query"; frames; exit 1; }
# The preset "90" (below the window's menu bar): PV climbs towards it. The
# click and the keys after it are handled in their order.
click 'TR5120 Programmer' 662 132
key ctrl+g
seconds=${RECORD_SECONDS:-10}
wait_for $((seconds * 3 + 30)) polls_after_go "$seconds" || { echo "fewer than $seconds polls"; frames; exit 1; }
key ctrl+p
if [ -n "${KEEP_DIR:-}" ]; then import -window "$(main_window)" "$KEEP_DIR/paused.png" 2>/dev/null || true; fi
key ctrl+p
key ctrl+i
wait_for 10 has_window 'Save Chart Image' || { echo "no file chooser"; exit 1; }
if [ -n "${KEEP_DIR:-}" ]; then import -window root "$KEEP_DIR/chooser.png" 2>/dev/null || true; fi
answer_popup 'Save Chart Image'
has_picture() { compgen -G "$work/runs/chart_*.png" >/dev/null; }
wait_for 10 has_picture || {
  echo "no chart picture"
  [ -n "${KEEP_DIR:-}" ] && import -window root "$KEEP_DIR/after.png" 2>/dev/null
  exit 1
}
wait_for 10 gone has_window 'Save Chart Image' || { echo "the file chooser stayed"; exit 1; }
key ctrl+s
key ctrl+q
wait_exit
show_history
[ "$status" -eq 0 ]
grep -qE "Recording data to [0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{2}-[0-9]{2}-[0-9]{2}(-[0-9]+)?\.csv" hist.dat
# The file's name whole; a long folder gives up its beginning ("…/runs/...").
grep -qE "Chart image saved to ($work|…)/runs/chart_[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{2}-[0-9]{2}-[0-9]{2}\.png" hist.dat
expect_not grep -q "ERR" hist.dat

python3 - "$work/runs" "${RECORD_SECONDS:-10}" <<'PY'
import csv, glob, re, struct, sys
folder, seconds = sys.argv[1], int(sys.argv[2])
files = sorted(glob.glob(folder + "/*.csv"))
assert len(files) == 1, files
with open(files[0], newline="") as f:
    rows = list(csv.reader(f))
assert rows[0] == ["time", "seconds", "sv", "pv", "unit"], rows[0]
data = rows[1:]
assert len(data) >= seconds - 1, len(data)
times = [float(r[1]) for r in data]
steps = [b - a for a, b in zip(times, times[1:])]
# One row a poll, on the one-second grid: poll k starts k seconds after GO
# and its row comes at its end, never before (how much later depends on
# the machine's load: no bound on that here).
assert all(s > 0 for s in steps), steps
assert all(t >= k for k, t in enumerate(times)), times
assert all(r[2] == "90.0" for r in data), data[0]
for r in data:
    # Local time to the millisecond with its offset.
    assert re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d", r[0]), r[0]
    float(r[3])
    assert r[4] in ("C", "F"), r
png = glob.glob(folder + "/chart_*.png")[0]
with open(png, "rb") as f:
    head = f.read(24)
assert head[:8] == b"\x89PNG\r\n\x1a\n", head
width, height = struct.unpack(">II", head[16:24])
# The chart as laid out (690x290) under its title line.
assert width == 690 and 290 < height < 340, (width, height)
print(f"{files[0]}: {len(data)} rows, steps {min(steps):.3f}..{max(steps):.3f} s; {png}: {width}x{height}")
PY
if [ -n "${KEEP_DIR:-}" ]; then cp "$work"/runs/* "$KEEP_DIR"/; fi
echo "recording: ok"
