#!/usr/bin/env bash
# Builds everything in ./build and runs the whole test suite.
#   bash tools/test.sh            # installs dependencies first
#   SKIP_DEPS=1 bash tools/test.sh
#   bash tools/test.sh -DTR_WERROR=ON   # further arguments go to the configure
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${SKIP_DEPS:-}" ]; then bash tools/install-deps.sh; fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build build
ctest --test-dir build --output-on-failure -j2
