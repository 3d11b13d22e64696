#!/usr/bin/env bash
# zaqsettings answers --help and --version anywhere, and without a window system it says so
# in one line and fails, instead of Qt's abort. --help names every place of the settings file.
#
#   command_line.sh ZAQSETTINGS
set -uo pipefail
app=$1
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
bare() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" </dev/null; }

out=$(bare "$app" --help 2>&1) || fail "--help exited with $?"
[[ $out == "usage: zaqsettings "* ]] || fail "--help printed: $out"
# Every place the settings file is looked for, in the order they are tried.
places=$(printf '%s\n' "$out" | grep -o '^  [1-9]\. [^ ,]*' | tr '\n' ';')
[[ $places == '  1. $WINDIR;  2. $WINEPREFIX/drive_c/windows;  3. $XDG_CONFIG_HOME/zaq;  4. ~/.wine/drive_c/windows;  5. $XDG_CONFIG_HOME/zaq;' ]] ||
  fail "--help does not list every place of the settings file: $places"
[[ $out == *./zaqsettings.ini* ]] || fail "--help does not name ./zaqsettings.ini"
out=$(bare "$app" --version 2>&1) || fail "--version exited with $?"
[[ $out =~ ^zaqsettings\ [0-9]+\.[0-9]+ ]] || fail "--version printed: $out"

for display in "" ":987"; do
  err=$(bare DISPLAY="$display" "$app" 2>&1 >/dev/null)
  status=$?
  [[ $status -ne 0 && $status -lt 128 ]] || fail "DISPLAY='$display': exit status $status"
  [[ $(printf '%s\n' "$err" | grep -v 'XDG_RUNTIME_DIR' | wc -l) -eq 1 ]] ||
    fail "DISPLAY='$display': more than one line: $err"
  [[ $err == *"zaqsettings: "* && $err != *Reinstalling* ]] ||
    fail "DISPLAY='$display': printed: $err"
done
echo "command line: ok"
