#!/usr/bin/env bash
# Without a display scripts/demo must stop at once, before installing or
# building anything, with a message that says why.
#
#   no_display.sh SCRIPTS_DEMO
set -uo pipefail

out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
  ZAQ_BUILD_DIR=/nonexistent/zaq-demo-build "$1" 2>&1 </dev/null)
status=$?
if [[ $status -eq 0 ]]; then
  echo "FAIL: scripts/demo without a display exited with 0" >&2
  exit 1
fi
if [[ $out != *"no display"* ]]; then
  echo "FAIL: scripts/demo without a display did not say so:" >&2
  echo "$out" >&2
  exit 1
fi
if [[ $out == *configuring* || $out == *building* || $out == *setup:* ]]; then
  echo "FAIL: scripts/demo set up or built before noticing there is no display:" >&2
  echo "$out" >&2
  exit 1
fi
echo "no display: exit status $status"
