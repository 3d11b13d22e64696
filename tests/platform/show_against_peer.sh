#!/usr/bin/env bash
# Figures for `zaqctl show` against a peer that rewrites ZAQ.ini in place the way the
# profile functions do (truncate, then write, no lock): how many of N runs printed a blank
# data source.
#
#   show_against_peer.sh ZAQCTL N
set -euo pipefail
if [[ ${1:-} == --help || $# -lt 1 ]]; then
  sed -n '2,6p' "$0" | sed 's/^# \{0,1\}//'
  [[ ${1:-} == --help ]] && exit 0 || exit 2
fi
zaqctl=$1
runs=${2:-500}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'kill "$peer" 2>/dev/null || true; rm -rf "$work"' EXIT
cp "$here/../fixtures/settings/full.ini" "$work/ZAQ.ini"
python3 - "$work/ZAQ.ini" <<'PY' &
import os, random, sys, time
path = sys.argv[1]
text = open(path, 'rb').read()
while True:
    fd = os.open(path, os.O_WRONLY | os.O_TRUNC)
    if random.random() < 0.3:
        time.sleep(random.random() * 0.02)
    for at in range(0, len(text), 200):
        os.write(fd, text[at:at + 200])
    os.close(fd)
    time.sleep(random.random() * 0.005)
PY
peer=$!
blank=0
failed=0
for ((i = 0; i < runs; i++)); do
  if ! out=$(WINDIR="$work" HOME="$work" "$zaqctl" show 2>/dev/null); then
    failed=$((failed + 1))
  elif ! grep -q '^DATABASE.ODBC=ZAQ_PG' <<<"$out"; then
    blank=$((blank + 1))
  fi
done
echo "zaqctl show: $runs runs, $blank without the data source, $failed failed"
