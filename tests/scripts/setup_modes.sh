#!/usr/bin/env bash
# scripts/demo installs only what the demo needs; scripts/test installs everything.
#
#   setup_modes.sh SCRIPTS_DIR
set -uo pipefail
dir=$1
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
demo=$("$dir/setup" --demo --print) || fail "setup --demo --print exited with $?"
all=$("$dir/setup" --print) || fail "setup --print exited with $?"
has() { printf '%s\n' "$1" | grep -qx -- "$2"; }

# What the demo builds with and runs on: the GUI, unixODBC, SQLite and its driver.
for package in cmake ninja-build qt6-base-dev unixodbc-dev odbcinst libsqliteodbc sqlite3; do
  has "$demo" "$package" || fail "the demo's packages lack $package"
done
# The servers, their drivers, Wine, MinGW and the test frameworks are the tests' alone.
for package in postgresql-15 mariadb-server odbc-postgresql odbc-mariadb wine wine64 \
  gcc-mingw-w64-x86-64-win32 libgtest-dev xvfb; do
  has "$demo" "$package" && fail "the demo's packages include $package"
  has "$all" "$package" || fail "the full set lacks $package"
done
while read -r package; do
  has "$all" "$package" || fail "the full set lacks the demo's $package"
done <<<"$demo"

grep -q '"$root/scripts/setup" --demo$' "$dir/demo" || fail "scripts/demo does not set up in demo mode"
grep -qx 'scripts/setup' "$dir/test" || fail "scripts/test does not set up everything"
echo "setup modes: ok"
