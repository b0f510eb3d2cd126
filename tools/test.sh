#!/usr/bin/env bash
# Builds the program and every test in ./build and runs the whole suite.
#   bash tools/test.sh                    # installs dependencies first
#   SKIP_DEPS=1 bash tools/test.sh
#   bash tools/test.sh -DTR_WERROR=ON     # further arguments go to the configure
#   TR_SKIP_UNIT_SUITES=1 bash tools/test.sh
#       # everything but the unit suites: the end-to-end, start-up and build
#       # tests, which need the optimised build; CI runs the unit suites once,
#       # in its sanitizer build (.ci/run)
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${SKIP_DEPS:-}" ]; then bash tools/install-deps.sh; fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
if [ -z "${TR_SKIP_UNIT_SUITES:-}" ]; then
  cmake --build build --target all tr_tests
  ctest --test-dir build --output-on-failure -j2
else
  cmake --build build --target all tr_tests_startup
  # The unit suites, not built here, stand in CTest as <suite>_NOT_BUILT.
  ctest --test-dir build --output-on-failure -j2 -LE unit -E '_NOT_BUILT$'
fi
