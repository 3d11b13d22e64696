#!/usr/bin/env bash
# The server statements of a `zaqctl check` that finds nothing to do, counted in PostgreSQL's
# statement log, and the time of the whole check against the bare ODBC calls it needs.
#
#   bench/dbcheck/statements.sh BUILD_DIR
#
# Needs the services' environment (eval "$(scripts/services env DIR)") and a PostgreSQL
# that logs every statement (log_statement = 'all') into ZAQ_PG_LOG, by default the
# services' own server log. Targets: at most 30 statements; at most 1.3 times the bare calls.
set -euo pipefail
build=$(cd "${1:?usage: statements.sh BUILD_DIR}" && pwd)
zaqctl=$build/src/zaqctl/zaqctl
bare=$build/bench/dbcheck/dbcheck_bare_c
log=${ZAQ_PG_LOG:-${ZAQ_SERVICES_DIR:?run eval \"\$(scripts/services env DIR)\" first}/pg/server.log}
here=$(cd "$(dirname "$0")" && pwd)
[[ -x $zaqctl && -x $bare ]] || { echo "build zaqctl and dbcheck_bare_c in $build first" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
printf '[DATABASE]\r\nODBC=%s\r\nUSER=%s\r\nPASSWORD=%s\r\n' \
  "$ZAQ_PG_DSN" "$ZAQ_PG_USER" "$ZAQ_PG_PASSWORD" >"$work/ZAQ.ini"
export WINDIR=$work
cd "$work"

# The fixture, brought in line once; the next check has nothing to do.
PGPASSWORD=$ZAQ_PG_PASSWORD psql -X -q -h 127.0.0.1 -p "$ZAQ_PG_PORT" -U "$ZAQ_PG_USER" zaq \
  -f "$here/../../tests/fixtures/dbcheck/postgres.sql" >/dev/null
"$zaqctl" check >/dev/null 2>&1 || true
"$zaqctl" check >/dev/null 2>&1 || { echo "the database does not match after one check" >&2; exit 1; }

start=$(wc -c <"$log")
"$zaqctl" check >/dev/null 2>&1
statements=$(tail -c +"$((start + 1))" "$log" | grep -cE 'LOG:  (statement|execute)' || true)
if [[ $statements -eq 0 ]]; then
  echo "no statement in $log: is log_statement = 'all' set?" >&2
  exit 1
fi
echo "server statements of a no-op zaqctl check: $statements (target: at most 30)"

rounds=${ROUNDS:-20}
t0=$(date +%s.%N)
for ((i = 0; i < rounds; ++i)); do "$zaqctl" check >/dev/null 2>&1; done
t1=$(date +%s.%N)
check_ms=$(echo "($t1 - $t0) * 1000 / $rounds" | bc -l)
bare_ms=$("$bare" "$rounds" | sed -n 's/.* rounds, \([0-9.]*\) ms per round.*/\1/p')
# zaqctl pays for starting a process; so does the bare program run once per round ("0" makes
# it do its warm-up round only).
t0=$(date +%s.%N)
for ((i = 0; i < rounds; ++i)); do "$bare" 0 >/dev/null; done
t1=$(date +%s.%N)
bare_process_ms=$(echo "($t1 - $t0) * 1000 / $rounds" | bc -l)
printf 'whole zaqctl check: %.1f ms; bare calls: %.1f ms in-process, %.1f ms as a process of their own\n' \
  "$check_ms" "$bare_ms" "$bare_process_ms"
printf 'ratio: %.2f to the bare calls in-process, %.2f to the bare process (target: at most 1.3)\n' \
  "$(echo "$check_ms / $bare_ms" | bc -l)" "$(echo "$check_ms / $bare_process_ms" | bc -l)"
