#!/usr/bin/env bash
# Starts CUPS (if it is not running) with a PDF printer as the default
# printer; printed jobs land as PDF files in $HOME/PDF.
set -euo pipefail
command -v cupsd >/dev/null || { echo "cupsd is not installed"; exit 1; }
if ! lpstat -r 2>/dev/null | grep -q "is running"; then
  if [ "$(id -u)" -eq 0 ]; then /usr/sbin/cupsd; else sudo /usr/sbin/cupsd; fi
  for _ in $(seq 1 50); do lpstat -r 2>/dev/null | grep -q "is running" && break; sleep 0.1; done
fi
SUDO=""; if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
if ! lpstat -p PDF >/dev/null 2>&1; then
  $SUDO lpadmin -p PDF -v cups-pdf:/ -E -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd \
    -o pdftops-renderer-default=pdftocairo
fi
lpoptions -d PDF >/dev/null
echo "default printer: PDF (jobs in \$HOME/PDF)"
