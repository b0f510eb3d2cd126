# shellcheck shell=bash
# shellcheck disable=SC2154  # work, artefacts, WINE: set by tools/windows-check.sh
# shellcheck disable=SC2016  # the simulator's frames begin with a literal "$"
# The Windows desktop program under Wine, as an operator and the system meet
# it; sourced by tools/windows-check.sh, which has set up the Wine prefix
# (WINE, WINEPREFIX), the X server (DISPLAY), the desktop's simulator behind
# COM6 (commands on file descriptor 8, answers in $work/desktop.out), $work
# and $artefacts. Each check_* function returns non-zero on a failure and
# says why.
#   check_smoke_run    start, intro, main and history windows, GO, polls and
#                      plots, STOP, Quit: exit 0, hist.dat written
#   check_session_end  the Windows session ends while the program monitors
#                      and a question waits for the operator
#   check_installer    the NSIS installer: silent install, the installed
#                      program starts, the uninstaller removes it

exe_dir=$PWD/build-win/bin
settings_key='HKCU\Software\Varnell\TR5120 Programmer'
fail() {
  echo "windows desktop: $*"
  return 1
}
wait_for() {  # wait_for SECONDS CMD...: true once CMD succeeds
  local limit=$1
  shift
  for _ in $(seq 1 $((limit * 10))); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}
# Windows have no title bar here (no window manager): scripts find them by name.
window() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1; }
has_window() { [ -n "$(window "$1")" ]; }
main_window() { window 'TR5120 Programmer'; }
window_size() { xwininfo -id "$(window "$1")" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'; }

# keys KEYS...: to the main window. Wine gives a window the keyboard once it
# has been clicked (there is no window manager to activate it): a click on
# the empty right end of its menu bar, which does nothing else.
keys() {
  local win width
  win=$(main_window)
  width=$(xwininfo -id "$win" | awk '/Width:/ { print $2 }')
  xdotool mousemove --window "$win" $((width - 15)) 8 click 1
  sleep 0.3
  for k in "$@"; do xdotool key --clearmodifiers "$k"; done
}
# shot NAME TITLE: the window raised above the others, as on screen.
shot() {
  local win
  win=$(window "$2")
  xdotool windowraise "$win"
  sleep 1
  python3 tools/x11_shot.py "$artefacts/$1.png" "$win" "${@:3}"
}

# The desktop simulator's received frames, one a line (its "state" line ends
# the dump).
frames() {
  : >"$work/desktop.out"
  echo frames >&8
  echo state >&8
  wait_for 10 grep -q '^SV ' "$work/desktop.out"
  grep -v '^SV ' "$work/desktop.out"
}
# The simulator keeps every frame since its own start: a check looks only at
# those the program it started sent (an earlier run's GO and polls must not
# count for this one's).
frames_at_start=0
frames_now() { frames | tail -n +$((frames_at_start + 1)); }
queried() { frames_now | grep -q '^\$0101R02'; }  # the start-up query's last read
polls_after_go() {                                # reads of the unit (a poll's last) after GO's write
  frames_now | awk '/^\$0101W09/ { go = 1; n = 0 } go && /^\$0101RB9/ { n++ } END { exit !(go && n >= 3) }'
}
# True once no poll has come for 2.5 s (a poll a second while monitoring).
polls_stopped() {
  local before
  before=$(frames_now | grep -c '^\$0101RB9')
  sleep 2.5
  [ "$(frames_now | grep -c '^\$0101RB9')" = "$before" ]
}
# stop_monitoring: Ctrl+S, and the polls end. A key press that Wine did not
# deliver (no window manager gives it the focus) is pressed again, as an
# operator would, and said.
stop_monitoring() {
  keys ctrl+s
  polls_stopped || polls_stopped && return 0
  echo "windows desktop: the polls went on after Ctrl+S: pressed again"
  keys ctrl+s
  polls_stopped || polls_stopped || fail "STOP (Ctrl+S) did not end the polls"
}

# seed_settings ROOT COM CHRTT: the five stored values under HKCU or HKLM.
seed_settings() {
  local key="${1}\\Software\\Varnell\\TR5120 Programmer"
  "$WINE" reg add "$key" /v COM /t REG_DWORD /d "$2" /f >/dev/null
  "$WINE" reg add "$key" /v LOGTF /t REG_DWORD /d 0 /f >/dev/null
  "$WINE" reg add "$key" /v CHRTT /t REG_DWORD /d "$3" /f >/dev/null
  "$WINE" reg add "$key" /v HIST /t REG_DWORD /d 1 /f >/dev/null
  "$WINE" reg add "$key" /v INTRO /t REG_DWORD /d 1 /f >/dev/null
}
clear_settings() {
  "$WINE" reg delete "$settings_key" /f >/dev/null 2>&1 || true
  "$WINE" reg delete 'HKLM\Software\Varnell\TR5120 Programmer' /f >/dev/null 2>&1 || true
}

# start_program FOLDER EXE: the program started in FOLDER (where hist.dat goes).
start_program() {
  frames_at_start=$(frames | wc -l)
  (cd "$1" && exec "$WINE" "$2") >>"$work/program.log" 2>&1 &
  pid=$!
}
# wait_exit SECONDS: the program's exit status in $status.
wait_exit() {
  for _ in $(seq 1 $(($1 * 10))); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    # What the operator would see: the screen and the windows still shown.
    python3 tools/x11_shot.py "$artefacts/did-not-end.png" >/dev/null 2>&1 || true
    local shown
    shown=$(xdotool search --onlyvisible --name '.' getwindowname %@ 2>/dev/null | tr '\n' '|')
    kill "$pid" 2>/dev/null || true
    fail "the program did not end (windows shown: ${shown:-none}; the screen: $artefacts/did-not-end.png)"
    return 1
  fi
  status=0
  # (Quietly: a process the system ended is no news to report here.)
  { wait "$pid"; } 2>/dev/null || status=$?
  echo "the program ended with status $status"
}
# The main window has appeared after the intro and the controller was read.
wait_until_ready() {
  wait_for 90 has_window 'Event History' || fail "no main and history window" || return 1
  wait_for 30 queried || fail "the controller was never read" || return 1
  sleep 3  # the controller's identity banner stays two seconds
}
hist_has() { grep -q -- "$2" "$1/hist.dat" || fail "hist.dat lacks \"$2\":$(cat -v "$1/hist.dat" 2>&1)"; }

check_smoke_run() {
  # The program started in a folder whose name has letters beyond ASCII.
  local run="$work/Prüfstand Ωμέγα 测试" trace before size_ready
  mkdir -p "$run"
  clear_settings
  seed_settings HKCU 6 1
  start_program "$run" "$exe_dir/tr5120-programmer.exe"
  # The intro comes first (its window has the main window's title).
  wait_for 60 has_window 'TR5120 Programmer' || fail "no intro" || return 1
  sleep 2  # its animation under way
  shot intro 'TR5120 Programmer' >/dev/null
  wait_until_ready || return 1
  # The SV trace's red is the SV display's too: the trace is what GO adds.
  before=$(shot main-window-ready 'TR5120 Programmer' --count FF4040)
  size_ready=$(window_size 'TR5120 Programmer')
  keys ctrl+g
  wait_for 30 polls_after_go || fail "no polls after GO" || return 1
  sleep 4  # a few points on the chart
  # The SV trace on the chart: the points plotted.
  trace=$(($(shot main-window 'TR5120 Programmer' --count FF4040) - before))
  shot history-window 'Event History'
  python3 tools/x11_shot.py "$artefacts/screen.png"
  [ "$trace" -gt 20 ] || fail "no trace on the chart ($trace pixels of its colour)" || return 1
  # Refreshed at every poll, the window keeps the size it had.
  [ "$(window_size 'TR5120 Programmer')" = "$size_ready" ] ||
    fail "the main window was ${size_ready} before GO and is $(window_size 'TR5120 Programmer') now" || return 1
  stop_monitoring || return 1
  keys ctrl+q
  wait_exit 60 || return 1
  [ "$status" -eq 0 ] || fail "exit status $status" || return 1
  hist_has "$run" "Program started!" && hist_has "$run" "Monitoring started, Set Value: 120.0" &&
    hist_has "$run" "Monitoring stopped!" || return 1
  if grep -q "ERR" "$run/hist.dat"; then fail "errors in hist.dat: $(cat -v "$run/hist.dat")"; fi
}

check_session_end() {
  local run="$work/session"
  mkdir -p "$run"
  # An installation's settings only: the user's own are written by the
  # program's end, so their presence shows that it ran.
  clear_settings
  seed_settings HKLM 6 10
  start_program "$run" "$exe_dir/tr5120-programmer.exe"
  wait_until_ready || return 1
  keys ctrl+g
  wait_for 30 polls_after_go || fail "no polls after GO" || return 1
  # The operator has asked to erase the history and not answered yet: the
  # session ends inside that question (the program's end must not wait for
  # it, and the history must not be erased by it). The history viewer's
  # Erase button, at the left of its button row.
  local history
  history=$(window 'Event History')
  xdotool windowraise "$history"
  sleep 0.5
  xdotool mousemove --window "$history" 65 383 click 1
  wait_for 10 has_window 'Erase History' || fail "no question before erasing" || return 1
  # Wine sends WM_QUERYENDSESSION and WM_ENDSESSION to every window, then ends
  # the processes, as Windows does at a logoff.
  "$WINE" wineboot --end-session
  wait_exit 60 || return 1
  hist_has "$run" "Program started!" && hist_has "$run" "Monitoring started" &&
    hist_has "$run" "Monitoring stopped!" || return 1
  "$WINE" reg query "$settings_key" /v CHRTT 2>/dev/null | grep -q 0xa ||
    fail "the settings were not saved for the user" || return 1
}

# The Windows path of a Wine folder and back.
win_path() { "$WINE" winepath -w "$1" 2>/dev/null | tr -d '\r'; }
unix_path() { "$WINE" winepath -u "$1" 2>/dev/null | tr -d '\r'; }
installed_files_gone() { [ ! -e "$1/bin/tr5120-programmer.exe" ] && [ ! -e "$1/Uninstall.exe" ]; }

# install_and_check FOLDER|"": a silent installation (into FOLDER, else where
# the installer proposes); its folder in $installed.
install_and_check() {
  local local_app start_menu lnk
  local_app=$(unix_path "$("$WINE" cmd /c echo %LOCALAPPDATA% | tr -d '\r')")
  start_menu="$(unix_path "$("$WINE" cmd /c echo %APPDATA% | tr -d '\r')")/Microsoft/Windows/Start Menu/Programs"
  if [ -n "$1" ]; then
    "$WINE" "$installer" /S "/D=$(win_path "$1")" || fail "the installer failed" || return 1
    installed=$1
  else
    "$WINE" "$installer" /S || fail "the installer failed" || return 1
    installed="$local_app/Programs/TR5120 Programmer"
  fi
  for f in bin/tr5120-programmer.exe bin/Qt6Widgets.dll bin/platforms/qwindows.dll \
    bin/styles/qwindowsvistastyle.dll bin/libstdc++-6.dll bin/launchexe.uir bin/help/index.html \
    "bin/Get Ready.wav" bin/intro/frame16.png Uninstall.exe; do
    [ -e "$installed/$f" ] || fail "not installed: $installed/$f" || return 1
  done
  lnk="$start_menu/TR5120 Programmer/TR5120 Programmer.lnk"
  [ -e "$lnk" ] || fail "no Start-menu shortcut" || return 1
  python3 -c 'import sys; d = open(sys.argv[1], "rb").read(); sys.exit("tr5120-programmer.exe".encode("utf-16-le") not in d and b"tr5120-programmer.exe" not in d)' "$lnk" ||
    fail "the shortcut does not start the program" || return 1
  # The user's own: no administrator's key.
  "$WINE" reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\TR5120 Programmer' \
    /v UninstallString >/dev/null 2>&1 || fail "no uninstaller entry for the user" || return 1
  if "$WINE" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\TR5120 Programmer' >/dev/null 2>&1; then
    fail "an uninstaller entry for all users"
    return 1
  fi
}
# uninstall_and_check [KEPT]: everything installed is removed; KEPT (a file
# the program wrote, relative to the installation) is left, with its folder.
uninstall_and_check() {
  # The uninstaller runs from a copy of itself and returns at once.
  "$WINE" "$(win_path "$installed/Uninstall.exe")" /S || fail "the uninstaller failed" || return 1
  wait_for 60 installed_files_gone "$installed" || fail "still installed: $(ls -R "$installed")" || return 1
  sleep 1  # its last folders
  if [ -n "${1:-}" ]; then
    [ "$(cd "$installed" && find . -type f)" = "./$1" ] || fail "left behind: $(ls -R "$installed")" || return 1
    rm -rf "$installed"
  fi
  [ ! -e "$installed" ] || fail "the installation's folder is left: $(ls -R "$installed")" || return 1
  if "$WINE" reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\TR5120 Programmer' >/dev/null 2>&1; then
    fail "the uninstaller entry is left"
    return 1
  fi
}

# The installer cpack made in build-win ("" when there is none).
newest_installer() {
  installer=""
  for f in build-win/TR5120-Programmer-*-win64.exe; do
    if [ -e "$f" ] && { [ -z "$installer" ] || [ "$f" -nt "$installer" ]; }; then installer=$f; fi
  done
}

check_installer() {
  newest_installer
  # Packed again only when what it packs has changed (a warm tree).
  local stage="$work/stage" sum
  cmake --install build-win --prefix "$stage" >/dev/null || fail "cmake --install failed" || return 1
  sum=$( (cd "$stage" && find . -type f -print0 | sort -z | xargs -0 sha256sum; cat "$OLDPWD/cmake/NSIS.template.in" \
    "$OLDPWD/cmake/TrWindowsInstaller.cmake") | sha256sum | cut -d' ' -f1)
  if [ -z "$installer" ] || [ "$(cat build-win/installer.sha256 2>/dev/null)" != "$sum" ]; then
    (cd build-win && cpack) >"$work/cpack.log" 2>&1 || fail "cpack: $(cat "$work/cpack.log")" || return 1
    echo "$sum" >build-win/installer.sha256
    newest_installer
  fi
  echo "installer: $installer, $(stat -c %s "$installer") bytes"

  # Where the installer proposes: the user's own programs folder.
  install_and_check "" || return 1
  uninstall_and_check || return 1

  # A folder whose name has letters beyond ASCII, and the installed program
  # started from there: the main window appears (its DLLs, plugins and panel
  # resources found) and Quit ends it with status 0.
  local local_app
  local_app=$(unix_path "$("$WINE" cmd /c echo %LOCALAPPDATA% | tr -d '\r')")
  # (Without spaces: NSIS takes /D= only unquoted, and Wine quotes an
  # argument with spaces when it makes the Windows command line.)
  install_and_check "$local_app/Programs/Prüfstand-Ωμέγα-测试/TR5120" || return 1
  clear_settings
  seed_settings HKCU 6 1
  start_program "$installed/bin" "$installed/bin/tr5120-programmer.exe"
  wait_until_ready || return 1
  shot installed-main-window 'TR5120 Programmer' >/dev/null
  keys ctrl+q
  wait_exit 60 || return 1
  [ "$status" -eq 0 ] || fail "the installed program's exit status $status" || return 1
  # The history it wrote beside itself is the operator's: the uninstaller
  # leaves it (and so its folder).
  [ -e "$installed/bin/hist.dat" ] || fail "the installed program wrote no hist.dat" || return 1
  uninstall_and_check bin/hist.dat
}
