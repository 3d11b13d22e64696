#!/usr/bin/env bash
# The demo database starts behind ZAQ's layout by exactly the columns and indexes
# the demo leaves out; one real check brings it into line, after which a dry run
# finds nothing to do.
#
#   demo_check.sh SCRIPTS_DEMO ZAQCTL WORKDIR
set -uo pipefail

demo=$1 zaqctl=$2 work=$3
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Runs zaqctl in the demo folder, which holds no local zaqsettings.ini, so that
# the demo's ZAQ.ini is the settings file read.
run_zaqctl() {
  (cd "$ZAQ_DEMO_DIR" && "$zaqctl" "$@") >"$work/out" 2>"$work/err"
  status=$?
  tr -d '\r' <"$work/out" >"$work/out.lf"
}

show_output() {
  echo "---- stdout ----" >&2
  cat "$work/out.lf" >&2
  echo "---- stderr ----" >&2
  cat "$work/err" >&2
}

mkdir -p "$work"
env_lines=$("$demo" --setup-only "$work/demo") || {
  echo "FAIL: scripts/demo --setup-only failed" >&2
  exit 1
}
eval "$env_lines"

[[ $WINDIR == "$work/demo/"* && $ODBCINI == "$work/demo/"* && $ODBCSYSINI == "$work/demo/"* ]] ||
  fail "the environment does not point into the demo folder: $env_lines"

# The settings file is cp1251 with CR LF, as the Windows program writes it.
ini=$WINDIR/ZAQ.ini
if grep -q -v $'\r$' "$ini"; then
  fail "$ini has a line that does not end in CR LF"
fi
if ! iconv -f CP1251 -t UTF-8 "$ini" | grep -qx $'NAME2=Джеффрис-Буллен\r'; then
  fail "$ini does not hold the cp1251 curve name"
fi
grep -q '@DEMO@' "$ini" && fail "$ini still holds a placeholder"

expected=$(
  cat <<'LINES'
-- alter table FILELIST add CALPER DOUBLE
-- alter table FILELIST add FOFF INT
-- alter table SITE add COD VARCHAR(6)
-- alter table SITE add UNDERGROUND VARCHAR(250)
-- alter table SITECHAN add LCODE VARCHAR(8)
-- alter table ORIGIN add COMMENTS VARCHAR(255)
-- alter table ORIGIN add MBUNC DOUBLE
-- alter table ORIGIN add MSUNC DOUBLE
-- alter table ARRIVAL add MCODA DOUBLE
-- alter table ARRIVAL add REMARK VARCHAR(128)
-- alter table ARRIVAL add ML DOUBLE
-- create index IX_ARRIVAL on ARRIVAL(NINDEX,EVENTID,STA,CHAN)
-- create index IX_EVENT_STA on EVENTLIST(STA,TBEGIN)
-- create index IX_FILELIST_ZAQ_SHORT on FILELIST(STA,CH,TBEGIN)
-- create index IX_TBEGIN_TEND on FILELIST(STA,CH,TBEGIN,TEND)
-- create index IX_TBEGINTEND on FILELIST(STA,CH,TBEGIN,TEND,LCODE)
-- create index IX_SITECHAN on SITECHAN(NINDEX,STA,CHAN)
LINES
)

run_zaqctl check --dry-run
if [[ $status -ne 1 ]]; then
  fail "first dry run: exit status $status, expected 1 (changes pending)"
  show_output
fi
pending=$(grep '^-- ' "$work/out.lf")
if [[ $pending != "$expected" ]]; then
  fail "first dry run: the pending statements differ"
  diff <(echo "$expected") <(echo "$pending") >&2
fi

run_zaqctl check
if [[ $status -ne 0 ]]; then
  fail "check: exit status $status, expected 0"
  show_output
fi

# What the check did, read from SQLite's own catalogue.
db=$ZAQ_DEMO_DIR/zaq.sqlite
while read -r table column type; do
  got=$(sqlite3 "$db" "SELECT type FROM pragma_table_info('$table') WHERE name = '$column'")
  [[ $got == "$type" ]] || fail "$table.$column has type '$got', expected $type"
done <<'COLUMNS'
FILELIST CALPER DOUBLE
FILELIST FOFF INT
SITE COD VARCHAR(6)
SITE UNDERGROUND VARCHAR(250)
SITECHAN LCODE VARCHAR(8)
ORIGIN COMMENTS VARCHAR(255)
ORIGIN MBUNC DOUBLE
ORIGIN MSUNC DOUBLE
ARRIVAL MCODA DOUBLE
ARRIVAL REMARK VARCHAR(128)
ARRIVAL ML DOUBLE
COLUMNS
while read -r index columns; do
  got=$(sqlite3 "$db" "SELECT group_concat(name, ',') FROM (SELECT name FROM pragma_index_info('$index') ORDER BY seqno)")
  [[ $got == "$columns" ]] || fail "index $index has columns '$got', expected $columns"
done <<'INDEXES'
IX_ARRIVAL NINDEX,EVENTID,STA,CHAN
IX_EVENT_STA STA,TBEGIN
IX_FILELIST_ZAQ_SHORT STA,CH,TBEGIN
IX_TBEGIN_TEND STA,CH,TBEGIN,TEND
IX_TBEGINTEND STA,CH,TBEGIN,TEND,LCODE
IX_SITECHAN NINDEX,STA,CHAN
INDEXES
rows=$(sqlite3 "$db" "SELECT count(*) FROM FILELIST")
[[ $rows == 3 ]] || fail "FILELIST holds $rows rows after the check, expected the 3 sample rows"

run_zaqctl check --dry-run
if [[ $status -ne 0 ]]; then
  fail "second dry run: exit status $status, expected 0 (nothing to do)"
  show_output
fi
if grep -q '^-- ' "$work/out.lf"; then
  fail "second dry run still has statements:"
  grep '^-- ' "$work/out.lf" >&2
fi

[[ $failures -eq 0 ]] || exit 1
echo "demo database: pending changes found, made, and none left"
