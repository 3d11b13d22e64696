#!/usr/bin/env bash
# Calls go down the layers only: a file may include headers of its own folder and of the
# folders below it, never of one above or beside it.
#
#   layers.sh SOURCE_DIR
set -uo pipefail
src=$1/src
rank() {
  case $1 in
    platform) echo 0 ;;
    settings | db) echo 1 ;;
    store) echo 2 ;;
    dbcheck) echo 3 ;;
    pages) echo 4 ;;
    app | zaqctl) echo 5 ;;
    *) echo -1 ;;
  esac
}
status=0
while IFS= read -r line; do
  file=${line%%:*}
  folder=${file#"$src"/}
  folder=${folder%%/*}
  included=$(sed -E 's/.*#include "([a-z]+)\/.*/\1/' <<<"${line#*:}")
  [[ $included == "$folder" ]] && continue
  from=$(rank "$folder")
  to=$(rank "$included")
  [[ $to -lt 0 ]] && continue
  # settings and db stand side by side, and so do app and zaqctl: neither may use the other.
  if [[ $to -gt $from || ($to -eq $from && ($to -eq 1 || $to -eq 5)) ]]; then
    echo "layer: ${file#"$1"/} includes $included/, which stands above or beside $folder/" >&2
    status=1
  fi
done < <(grep -rnE '^#include "[a-z]+/' "$src" --include='*.h' --include='*.cpp' | sed -E 's/^([^:]+):[0-9]+:/\1:/')
[[ $status -eq 0 ]] && echo "layers: every include goes down"
exit $status
