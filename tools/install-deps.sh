#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build, run and test the
# program. Runs apt-get as root, or through sudo otherwise.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends \
  build-essential cmake ninja-build pkg-config ccache clang libclang-rt-14-dev \
  qt6-base-dev qt6-base-dev-tools libgl-dev \
  nlohmann-json3-dev libgtest-dev libgmock-dev googletest libbenchmark-dev \
  libcanberra-dev libinih-dev libudev-dev libcli11-dev \
  libmosquitto-dev mosquitto mosquitto-clients dbus \
  cups cups-bsd cups-client printer-driver-cups-pdf poppler-utils \
  python3 procps xvfb xdotool x11-utils locales \
  clang-tidy shellcheck

# A locale that writes numbers with a comma: the tests run the program as a
# German desktop would, where Qt switches the C library to it.
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
  $SUDO sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)$/\1/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8$' /etc/locale.gen ||
    echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen
fi
