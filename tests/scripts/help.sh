#!/usr/bin/env bash
# Every script answers --help with its usage on stdout and exit status 0, doing nothing else.
#
#   help.sh SCRIPTS_DIR
set -uo pipefail
for script in setup test services demo screenshots; do
  out=$("$1/$script" --help 2>/dev/null)
  status=$?
  [[ $status -eq 0 ]] || { echo "FAIL: $script --help exited with $status" >&2; exit 1; }
  [[ -n $out ]] || { echo "FAIL: $script --help printed nothing on stdout" >&2; exit 1; }
done
echo "scripts answer --help"
