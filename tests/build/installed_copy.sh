#!/usr/bin/env bash
# cmake --install gives a program that runs where it was installed: the
# command-line modes, and the desktop from the library installed beside it
# (ended by SIGTERM, as a logout ends it, with status 0).
set -euo pipefail
build=$1
cmake=${2:-cmake}
work=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; rm -rf "$work"' EXIT
"$cmake" --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
exe=$work/prefix/bin/tr5120-programmer
export XDG_CONFIG_HOME=$work/config HOME=$work/home
mkdir -p "$XDG_CONFIG_HOME/tr5120-programmer" "$HOME" "$work/run"
# Stored settings: no first-start WARNING waiting for an answer.
printf '[Settings]\nCOM=1\nLOGTF=0\nCHRTT=1\nHIST=1\nINTRO=1\n' >"$XDG_CONFIG_HOME/tr5120-programmer/settings.conf"
cd "$work/run"

out=$("$exe" --read --simulate </dev/null 2>&1) || { echo "--read failed: $out"; exit 1; }
grep -q '^Process value:' <<<"$out" || { echo "--read printed: $out"; exit 1; }

library=$(grep -o '[^ ]*/tr5120-desktop[^ ]*$' "$work/install.log" | sed 's/^.*: //' || true)
if [ -z "$library" ]; then echo "the install gave no desktop library:"; cat "$work/install.log"; exit 1; fi

QT_QPA_PLATFORM=offscreen "$exe" --simulate </dev/null >"$work/desktop.log" 2>&1 & pid=$!
# The program has opened its port (the simulator's own end makes the other
# open of the pseudo-terminal): it runs its event loop, where a signal ends
# it in order.
pts_open() { [ "$(find /proc/$pid/fd -lname '/dev/pts/*' 2>/dev/null | wc -l)" -ge 2 ]; }
for _ in $(seq 1 600); do pts_open && break; kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
pts_open || { echo "the desktop did not open its port"; cat "$work/desktop.log"; exit 1; }
grep -qF "$library" "/proc/$pid/maps" || { echo "the desktop runs without $library"; exit 1; }
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=""
[ "$status" = 0 ] || { echo "the desktop ended with $status"; cat "$work/desktop.log"; exit 1; }
grep -q 'Program started!' hist.dat || { echo "no history written"; exit 1; }
echo "installed copy: ok"
