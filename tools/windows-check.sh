#!/usr/bin/env bash
# The Windows stage of CI: cross-builds the run-time layer, the program and
# the Windows test suites with MinGW-w64, and runs the suites under Wine, the
# serial ones against the Linux simulator through a Wine COM port.
#
#   bash tools/windows-check.sh        # from the top of a clone, as root (or with sudo)
#   SKIP_DEPS=1 bash tools/windows-check.sh
#
# The simulator is build/bin/tr5120-sim when the Linux build has it, else it
# is built on its own in build-winsim. The Windows build is build-win.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)
stamp() { echo "== windows: $1 ($(($(date +%s) - start)) s)"; }

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
if [ -z "${SKIP_DEPS:-}" ]; then
  stamp "cross compiler and Wine"
  export DEBIAN_FRONTEND=noninteractive
  # The -posix compiler has the thread model std::thread needs; googletest is
  # Debian's GoogleTest source, built inside the cross build.
  $SUDO apt-get install -y --no-install-recommends \
    g++-mingw-w64-x86-64-posix wine64 googletest nlohmann-json3-dev cmake ninja-build
fi

WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
# The suites tests/CMakeLists.txt builds for Windows (TR_WINDOWS_SUITES).
SUITES="tr_tests_system toolbox_tests controller_frames_tests controller_rs232_tests
        controller_transaction_tests tr_tests_app setpoint_tests"
# The profiles' file format, engine and journal (%LOCALAPPDATA% there).
SUITES="$SUITES profiles_tests"

stamp "cross build (MinGW-w64)"
# -O1: a quarter faster to compile than Release's -O3, and the tests need no
# more (the stage has a budget of minutes on a machine without ccache).
cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" -DTR_WITH_QT=OFF -DTR_WERROR=ON >/dev/null
# shellcheck disable=SC2086
cmake --build build-win --target $SUITES tr_resources

stamp "the simulator (Linux)"
SIM=build/bin/tr5120-sim
if [ ! -x "$SIM" ]; then
  cmake -S . -B build-winsim -G Ninja -DCMAKE_BUILD_TYPE=Release -DTR_WITH_QT=OFF >/dev/null
  cmake --build build-winsim --target tr5120-sim
  SIM=build-winsim/bin/tr5120-sim
fi

work=$(mktemp -d)
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
# No Mono or Gecko installer dialogs in a fresh prefix, and no sound driver
# (the intro sound would only log ALSA complaints on a machine without sound).
export WINEDLLOVERRIDES="mscoree,mshtml,winealsa.drv,winepulse.drv="
sim_pid=""
cleanup() {
  if [ -n "$sim_pid" ]; then kill "$sim_pid" 2>/dev/null || true; fi
  exec 7>&- 2>/dev/null || true
  "$WINESERVER" -k >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

# The simulator reads commands on its standard input until it closes: a FIFO
# held open by this script keeps it serving. A still plant, so that what a test
# writes is what it reads back.
mkfifo "$work/control"
"$SIM" --tau 0 --noise 0 <"$work/control" >"$work/sim.out" 2>&1 &
sim_pid=$!
exec 7>"$work/control"
for _ in $(seq 1 100); do
  [ -s "$work/sim.out" ] && break
  sleep 0.1
done
pty=$(head -n 1 "$work/sim.out")
[ -e "$pty" ] || { echo "windows: the simulator gave no pseudo-terminal: $pty"; exit 1; }

stamp "Wine prefix, COM5 -> $pty"
"$WINE" reg add 'HKLM\Software\Wine\Ports' /v COM5 /d "$pty" /f >/dev/null
# The mapping is read when the Wine server starts.
"$WINESERVER" -k || true
"$WINESERVER" -w || true
# A server of our own with its output discarded: the one wine would start
# inherits this script's output and dumps its object table there when killed.
"$WINESERVER" -p5 >/dev/null 2>&1 || true

cat <<'EOF'
== windows: left out of the Windows run (the POSIX build runs them):
   - tests that set the simulator's faults, read its received frames or hang its line up
     (controller/transaction_test.cpp, controller/rs232_test.cpp, monitor, settings dialog,
     about/debug password with pseudo-terminals): the simulator runs outside the test process
     here; controller/transaction_com_test.cpp and rs232_com_test.cpp run instead
   - settings.conf, the udev port table and file modes (toolbox/settings_file, port_table,
     config_files, registry over settings.conf; app/settings_store_test.cpp with fork and
     rlimit): Windows keeps the settings in the registry (registry_win32_test.cpp,
     app/settings_registry_test.cpp) and replaces files with MoveFileExW
     (config_files_win32_test.cpp)
   - ProgramOptions.HelpSaysWhereTheSettingsAreKeptAndWhatTheyHold and
     ProgramOptions.APortGivenOnTheCommandLineIsForThisRunOnly: the help text and the
     port table name settings.conf and /dev paths
   - the Qt front end, panels, history, monitor, recording, screens and end-to-end suites:
     Qt 6 for Windows is not packaged here, and those suites use signals, fork or POSIX TZ rules
EOF
declare -A FILTER=(
  [tr_tests_app]="-ProgramOptions.HelpSaysWhereTheSettingsAreKeptAndWhatTheyHold:ProgramOptions.APortGivenOnTheCommandLineIsForThisRunOnly"
)

failed=""
for suite in $SUITES; do
  stamp "$suite"
  filter="${FILTER[$suite]:-*}"
  if ! (cd build-win/bin && TR5120_SIM_PORT=COM5 timeout 600 "$WINE" "$suite.exe" \
        --gtest_filter="$filter" --gtest_brief=1); then
    failed="$failed $suite"
  fi
done

stamp "done"
if [ -n "$failed" ]; then
  echo "windows: failed:$failed"
  exit 1
fi
