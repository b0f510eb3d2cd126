#!/usr/bin/env bash
# A configure without a build type (the README's run command) compiles the
# program optimised, with line tables (-g1), its libraries as unity builds;
# a build type or flags given by hand are kept.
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
# A compile command of one of the program's own libraries (a unity batch
# or a source).
controller_command() {
  grep -m1 '"command": .*tr_controller\.dir/' "$1/compile_commands.json" ||
    { echo "no compile command of the controller library in $1"; exit 1; }
}

configure "$work/none"
type=$(cached_type "$work/none")
[ "$type" = RelWithDebInfo ] || { echo "no build type given: got '$type', want RelWithDebInfo"; exit 1; }
command=$(controller_command "$work/none")
grep -q -- ' -O2 ' <<<"$command" || { echo "not optimised: $command"; exit 1; }
grep -q -- ' -g1 ' <<<"$command" || { echo "no line tables: $command"; exit 1; }
grep -q -- 'Unity/unity_' <<<"$command" || { echo "not a unity build: $command"; exit 1; }

configure "$work/full" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g -DNDEBUG" -DTR_UNITY=OFF
command=$(controller_command "$work/full")
grep -q -- ' -g ' <<<"$command" || { echo "the flags given are replaced: $command"; exit 1; }
grep -q -- 'src/controller/[a-z_]*\.cpp' <<<"$command" || { echo "TR_UNITY=OFF is a unity build: $command"; exit 1; }

configure "$work/debug" -DCMAKE_BUILD_TYPE=Debug
type=$(cached_type "$work/debug")
[ "$type" = Debug ] || { echo "a given build type is replaced: got '$type', want Debug"; exit 1; }
command=$(controller_command "$work/debug")
if grep -q -- ' -O2 ' <<<"$command"; then echo "Debug build optimised: $command"; exit 1; fi

echo "default build type: ok"
