#!/usr/bin/env bash
# The server statements of a `zaqctl check` that finds nothing to do, counted in PostgreSQL's
# statement log, and the time of the whole check against the bare ODBC calls it needs
# (dbcheck_bare_c: connect, the connection report's SQLTables, one SQLColumns per table with
# wanted columns, one SQLStatistics per table with known indexes), each as a process of its
# own, taking turns; medians of the rounds.
#
#   bench/dbcheck/statements.sh BUILD_DIR [OTHER_BUILD_DIR]
#
# With OTHER_BUILD_DIR, its zaqctl takes turns with BUILD_DIR's, for a before and after.
# Needs the services' environment (eval "$(scripts/services env DIR)") and a PostgreSQL
# that logs every statement (log_statement = 'all') into ZAQ_PG_LOG, by default the
# services' own server log. Targets: at most 30 statements; at most 1.3 times the bare calls.
set -euo pipefail
build=$(cd "${1:?usage: statements.sh BUILD_DIR [OTHER_BUILD_DIR]}" && pwd)
other=${2:+$(cd "$2" && pwd)}
zaqctl=$build/src/zaqctl/zaqctl
bare=$build/bench/dbcheck/dbcheck_bare_c
log=${ZAQ_PG_LOG:-${ZAQ_SERVICES_DIR:?run eval \"\$(scripts/services env DIR)\" first}/pg/server.log}
here=$(cd "$(dirname "$0")" && pwd)
[[ -x $zaqctl && -x $bare ]] || { echo "build zaqctl and dbcheck_bare_c in $build first" >&2; exit 2; }
[[ -z $other || -x $other/src/zaqctl/zaqctl ]] || { echo "build zaqctl in $other first" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
printf '[DATABASE]\r\nODBC=%s\r\nUSER=%s\r\nPASSWORD=%s\r\n' \
  "$ZAQ_PG_DSN" "$ZAQ_PG_USER" "$ZAQ_PG_PASSWORD" >"$work/ZAQ.ini"
export WINDIR=$work
cd "$work"

# The fixture, brought in line once; the next check has nothing to do.
PGPASSWORD=$ZAQ_PG_PASSWORD psql -X -q -h 127.0.0.1 -p "$ZAQ_PG_PORT" -U "$ZAQ_PG_USER" zaq \
  -f "$here/../../tests/fixtures/dbcheck/postgres.sql" >/dev/null 2>&1
"$zaqctl" check >/dev/null 2>&1 || true
"$zaqctl" check >/dev/null 2>&1 || { echo "the database does not match after one check" >&2; exit 1; }

count() {
  local start statements
  start=$(wc -c <"$log")
  "$1" check >/dev/null 2>&1
  statements=$(tail -c +"$((start + 1))" "$log" | grep -cE 'LOG:  (statement|execute)' || true)
  if [[ $statements -eq 0 ]]; then
    echo "no statement in $log: is log_statement = 'all' set?" >&2
    exit 1
  fi
  echo "$statements"
}
echo "server statements of a no-op zaqctl check: $(count "$zaqctl") (target: at most 30)"
[[ -z $other ]] || echo "  the same with $other: $(count "$other/src/zaqctl/zaqctl")"

ms() {
  local t0 t1
  t0=$(date +%s%N)
  "$@" >/dev/null 2>&1
  t1=$(date +%s%N)
  echo "scale=3; ($t1 - $t0) / 1000000" | bc
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

rounds=${ROUNDS:-30}
: >"$work/check" >"$work/bare" >"$work/other"
for ((i = 0; i < rounds; ++i)); do
  ms "$zaqctl" check >>"$work/check"
  ms "$bare" 0 >>"$work/bare" # its one warm-up round: a process with the bare calls
  [[ -z $other ]] || ms "$other/src/zaqctl/zaqctl" check >>"$work/other"
done
check_ms=$(median <"$work/check")
bare_ms=$(median <"$work/bare")
printf 'medians of %d interleaved rounds, each a process of its own:\n' "$rounds"
printf '  whole zaqctl check: %.1f ms; bare calls: %.1f ms; ratio %.2f (target: at most 1.3)\n' \
  "$check_ms" "$bare_ms" "$(echo "$check_ms / $bare_ms" | bc -l)"
if [[ -n $other ]]; then
  other_ms=$(median <"$work/other")
  printf '  zaqctl check of %s: %.1f ms; ratio %.2f\n' "$other" "$other_ms" \
    "$(echo "$other_ms / $bare_ms" | bc -l)"
fi
