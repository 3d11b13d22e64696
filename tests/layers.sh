#!/usr/bin/env bash
# Calls go down the layers only: a file may include headers of its own folder and of the
# folders below it, never of one above.
#
#   layers.sh SOURCE_DIR
set -uo pipefail
src=$1/src
rank() {
  case $1 in
    platform) echo 0 ;;
    settings) echo 1 ;;
    db) echo 2 ;;
    store) echo 3 ;;
    dbcheck) echo 4 ;;
    pages) echo 5 ;;
    app | zaqctl) echo 6 ;;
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
  # app and zaqctl stand side by side: neither may use the other.
  if [[ $to -gt $from || ($to -eq $from && $to -eq 6) ]]; then
    echo "layer: ${file#"$1"/} includes $included/, a layer above $folder/" >&2
    status=1
  fi
done < <(grep -rnE '^#include "[a-z]+/' "$src" --include='*.h' --include='*.cpp' | sed -E 's/^([^:]+):[0-9]+:/\1:/')
[[ $status -eq 0 ]] && echo "layers: every include goes down"
exit $status
