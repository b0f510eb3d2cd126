#!/usr/bin/env bash
# The Windows stage of CI: cross-builds the program with its Qt desktop
# (against the MinGW-w64 Qt SDK), the Windows test suites and the installer
# with MinGW-w64, and runs under Wine on a private X server (Xvfb):
#   - the suites, the Qt ones on the offscreen platform, the serial ones
#     against the Linux simulator through a Wine COM port;
#   - the desktop program on another simulator: GO, polls, STOP, Quit
#     (screenshots of the main and history windows while it monitors);
#   - the end of the Windows session while it monitors;
#   - the installer: silent install, the installed program starts, uninstall.
# (tools/windows-desktop-checks.sh holds the last three.)
#
#   bash tools/windows-check.sh        # from the top of a clone, as root (or with sudo)
#   SKIP_DEPS=1 bash tools/windows-check.sh
#   TR_QT_SDK_ARCHIVE=/path/qt6-mingw-w64-6.4.2.tar.xz bash tools/windows-check.sh
#
# The Windows build is build-win (the SDK is extracted there once); the
# simulator is build/bin/tr5120-sim when the Linux build has it, else it is
# built on its own in build-winsim. Screenshots and the installer:
# build-win/artefacts/windows/ and build-win/TR5120-Programmer-<version>-win64.exe.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)
stamp() { echo "== windows: $1 ($(($(date +%s) - start)) s)"; }

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
if [ -z "${SKIP_DEPS:-}" ]; then
  stamp "cross compiler, Qt host tools, Wine, NSIS, Xvfb"
  export DEBIAN_FRONTEND=noninteractive
  # The -posix compiler has the thread model std::thread needs; googletest is
  # Debian's GoogleTest source, built inside the cross build; moc, rcc and
  # uic come from the host's Qt of the SDK's version; the offscreen platform
  # of the Qt suites draws with the DejaVu fonts.
  $SUDO apt-get install -y --no-install-recommends \
    g++-mingw-w64-x86-64-posix wine64 nsis xvfb xdotool x11-utils fonts-dejavu-core python3 \
    qt6-base-dev qt6-base-dev-tools googletest nlohmann-json3-dev libcli11-dev cmake ninja-build
fi

WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
# The suites tests/CMakeLists.txt builds for Windows (TR_WINDOWS_SUITES).
# TR_WINDOWS_SUITES and TR_WINDOWS_CHECKS choose fewer (a check that failed,
# run again on its own: TR_WINDOWS_SUITES=" " TR_WINDOWS_CHECKS=smoke_run).
SUITES=${TR_WINDOWS_SUITES:-"tr_tests_system toolbox_tests controller_frames_tests controller_rs232_tests
        controller_transaction_tests tr_tests_app setpoint_tests profiles_tests tr_tests_qt tr_tests_screens"}
CHECKS=${TR_WINDOWS_CHECKS:-"smoke_run session_end installer"}

# The Qt SDK: given, or beside the source tree as the team keeps it.
sdk_archive=${TR_QT_SDK_ARCHIVE:-}
if [ -z "$sdk_archive" ]; then
  for dir in ../shared/sdk /work/shared/sdk; do
    if [ -f "$dir/qt6-mingw-w64-6.4.2.tar.xz" ]; then
      sdk_archive=$(realpath "$dir/qt6-mingw-w64-6.4.2.tar.xz")
      break
    fi
  done
fi
[ -n "$sdk_archive" ] || { echo "windows: no Qt SDK archive (set TR_QT_SDK_ARCHIVE)"; exit 1; }

stamp "cross build (MinGW-w64, Qt $sdk_archive)"
# -O1: a quarter faster to compile than Release's -O3, and the program and
# the tests need no more. Each source compiled on its own (TR_UNITY=OFF): in
# a unity batch the macros of <windows.h> (min, max, ERROR ...) would reach
# the sources after a _win32 one. One build of everything: the program, the suites,
# and the DLLs and plugins beside them; a warm tree builds what changed.
cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" -DTR_WERROR=ON -DTR_UNITY=OFF \
  -DTR_QT_SDK_ARCHIVE="$sdk_archive" >/dev/null
cmake --build build-win --target all tr_tests

stamp "the simulator (Linux)"
SIM=build/bin/tr5120-sim
if [ ! -x "$SIM" ]; then
  cmake -S . -B build-winsim -G Ninja -DCMAKE_BUILD_TYPE=Release -DTR_WITH_QT=OFF >/dev/null
  cmake --build build-winsim --target tr5120-sim
  SIM=build-winsim/bin/tr5120-sim
fi

work=$(mktemp -d)
artefacts=$PWD/build-win/artefacts/windows
mkdir -p "$artefacts"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
# No Mono or Gecko installer dialogs in a fresh prefix. The sound card is
# ALSA's null device: the program's sounds really play, silently.
export WINEDLLOVERRIDES="mscoree,mshtml,winepulse.drv="
printf '</usr/share/alsa/alsa.conf>\npcm.!default { type null }\n' >"$work/asound.conf"
export ALSA_CONFIG_PATH="$work/asound.conf"
sim_pids="" xvfb="" pid=""
cleanup() {
  for p in $pid $sim_pids $xvfb; do kill "$p" 2>/dev/null || true; done
  exec 7>&- 8>&- 2>/dev/null || true
  "$WINESERVER" -k >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

# start_sim NAME FD ARGS...: a simulator on a pseudo-terminal, reading
# commands on a FIFO held open on FD; its pseudo-terminal in $pty.
start_sim() {
  local name=$1 fd=$2
  shift 2
  mkfifo "$work/$name.in"
  # Appended to: the checks empty the file between their questions.
  "$SIM" "$@" <"$work/$name.in" >>"$work/$name.out" 2>&1 &
  sim_pids="$sim_pids $!"
  eval "exec $fd>\"\$work/\$name.in\""
  for _ in $(seq 1 100); do
    [ -s "$work/$name.out" ] && break
    sleep 0.1
  done
  pty=$(head -n 1 "$work/$name.out")
  [ -e "$pty" ] || { echo "windows: the simulator $name gave no pseudo-terminal: $pty"; exit 1; }
}
# The suites' controller: a still plant, so that what a test writes is what
# it reads back.
start_sim suites 7 --tau 0 --noise 0
suites_pty=$pty
# The desktop's: PV climbs from 25 °C towards its set value of 120 °C.
start_sim desktop 8 --tau 8 --noise 0.3 --sv 120 --pv 25
desktop_pty=$pty

# A private X server: Wine needs one for any window, even a hidden one, and
# the desktop runs on it. A display number nobody uses.
for n in $(seq 130 170); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }
done
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 1 100); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
export DISPLAY=$display

stamp "Wine prefix, COM5 -> $suites_pty, COM6 -> $desktop_pty"
"$WINE" reg add 'HKLM\Software\Wine\Ports' /v COM5 /d "$suites_pty" /f >/dev/null
"$WINE" reg add 'HKLM\Software\Wine\Ports' /v COM6 /d "$desktop_pty" /f >/dev/null
# The mapping is read when the Wine server starts.
"$WINESERVER" -k || true
"$WINESERVER" -w || true
# A server of our own, kept until the end (-p) with its output discarded: one
# that wine would start inherits this script's output and dumps its object
# table there when killed.
"$WINESERVER" -p >/dev/null 2>&1 || true

# The offscreen platform finds its fonts in a folder (it has no font
# configuration under Windows): DejaVu Sans, as on Linux. Wine hands a
# QT_* variable to a Windows program only when it is given as WINEQT_*.
mkdir -p "$work/fonts"
ln -s /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf \
  /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf "$work/fonts/"
fonts_dir="Z:${work//\//\\}\\fonts"

cat <<'EOF'
== windows: left out of the Windows run (the POSIX build runs them):
   - tests that set the simulator's faults, read its received frames or hang its line up
     (controller/transaction_test.cpp, controller/rs232_test.cpp, monitor, settings dialog,
     about/debug password with pseudo-terminals, CommaLocaleTest.TheWireTheHistoryFileAndThePanel-
     KeepThePoint): the simulator runs outside the test process here;
     controller/transaction_com_test.cpp and rs232_com_test.cpp run instead
   - settings.conf, the udev port table and file modes (toolbox/settings_file, port_table,
     config_files, registry over settings.conf; app/settings_store_test.cpp with fork and
     rlimit; the Settings dialog's port names, screens/settings_dialog_screen_test.cpp): Windows
     keeps the settings in the registry (registry_win32_test.cpp, app/settings_registry_test.cpp)
     and replaces files with MoveFileExW (config_files_win32_test.cpp)
   - ProgramOptions.HelpSaysWhereTheSettingsAreKeptAndWhatTheyHold and
     ProgramOptions.APortGivenOnTheCommandLineIsForThisRunOnly: the help text and the
     port table name settings.conf and /dev paths
   - printing on a CUPS printer (qt/print_test.cpp) and the end of the session by a signal:
     the session's end on Windows is tested with its window messages (qt/session_end_win32_test.cpp)
   - the panels, history, monitor, recording and end-to-end suites: they use signals, fork,
     pseudo-terminals or POSIX TZ rules; the desktop checks below run the program itself
EOF
declare -A FILTER=(
  [tr_tests_app]="-ProgramOptions.HelpSaysWhereTheSettingsAreKeptAndWhatTheyHold:ProgramOptions.APortGivenOnTheCommandLineIsForThisRunOnly"
  [tr_tests_qt]="-CommaLocaleTest.TheWireTheHistoryFileAndThePanelKeepThePoint"
)

failed=""
for suite in $SUITES; do
  stamp "$suite"
  filter="${FILTER[$suite]:-*}"
  log="$work/$suite.log"
  status=0
  (cd build-win/bin && TR5120_SIM_PORT=COM5 WINEQT_QPA_PLATFORM=offscreen WINEQT_QPA_FONTDIR="$fonts_dir" \
    timeout 600 "$WINE" "$suite.exe" --gtest_filter="$filter" --gtest_brief=1) >"$log" 2>&1 || status=$?
  cat "$log"
  # A suite that ended early (a test that ended the process) says nothing of
  # its summary: that is a failure too.
  if [ "$status" -ne 0 ] || ! grep -q '^\[  PASSED  \]' "$log" || grep -q '^\[  FAILED  \]' "$log"; then
    failed="$failed $suite"
  fi
done

# Windows that fit, once more on Wine's own windows platform (on the X
# server): its menu bar and frames are what a window's size is made of there.
case " $SUITES " in *" tr_tests_qt "*)
  stamp "tr_tests_qt on the windows platform: QtWindowFit"
  log="$work/window_fit.log"
  status=0
  (cd build-win/bin && WINEQT_QPA_PLATFORM=windows timeout 300 "$WINE" tr_tests_qt.exe \
    --gtest_filter='QtWindowFit.*' --gtest_brief=1) >"$log" 2>&1 || status=$?
  cat "$log"
  if [ "$status" -ne 0 ] || ! grep -q '^\[  PASSED  \]' "$log" || grep -q '^\[  FAILED  \]' "$log"; then
    failed="$failed tr_tests_qt(windows)"
  fi
  ;;
esac

. tools/windows-desktop-checks.sh
for check in $CHECKS; do
  stamp "desktop: $check"
  if ! "check_$check"; then failed="$failed $check"; fi
  # A check that failed half-way leaves no program behind for the next one.
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid" 2>/dev/null || true; fi
done

stamp "done"
if [ -n "$failed" ]; then
  echo "windows: failed:$failed"
  exit 1
fi
