#!/usr/bin/env bash
# A configure without a build type (the README's run command) compiles the
# program optimised, with debug information; a build type given by hand is
# kept.
set -euo pipefail
src=$1
cmake=${2:-cmake}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# CMake takes a default build type from the environment too: none here.
unset CMAKE_BUILD_TYPE CMAKE_CONFIGURATION_TYPES

configure() {  # configure DIR [ARGS...]: the smallest tree that still holds the program
  local dir=$1; shift
  "$cmake" -S "$src" -B "$dir" -G Ninja -DTR_WITH_QT=OFF -DTR_BENCH=OFF "$@" >"$dir.log" 2>&1 ||
    { cat "$dir.log"; exit 1; }
}
cached_type() { sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$1/CMakeCache.txt"; }
# The compile command of one of the program's own sources.
frames_command() {
  grep -m1 '"command": .*src/controller/frames\.cpp' "$1/compile_commands.json" ||
    { echo "no compile command for frames.cpp in $1"; exit 1; }
}

configure "$work/none"
type=$(cached_type "$work/none")
[ "$type" = RelWithDebInfo ] || { echo "no build type given: got '$type', want RelWithDebInfo"; exit 1; }
command=$(frames_command "$work/none")
grep -q -- ' -O2 ' <<<"$command" || { echo "not optimised: $command"; exit 1; }
grep -q -- ' -g ' <<<"$command" || { echo "no debug information: $command"; exit 1; }

configure "$work/debug" -DCMAKE_BUILD_TYPE=Debug
type=$(cached_type "$work/debug")
[ "$type" = Debug ] || { echo "a given build type is replaced: got '$type', want Debug"; exit 1; }
command=$(frames_command "$work/debug")
if grep -q -- ' -O2 ' <<<"$command"; then echo "Debug build optimised: $command"; exit 1; fi

echo "default build type: ok"
