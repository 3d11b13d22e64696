#!/usr/bin/env bash
# Under a real X server with a window manager the main window is centred by one rule at start,
# after a check has widened it and after its result view is closed: it keeps its height on the
# screen and its middle, and closing the view brings it back exactly where it opened.
#
#   window_centring.sh ZAQSETTINGS SCRIPTS_DEMO
set -uo pipefail
app=$(realpath "$1")
source "$(dirname "$0")/desktop_session.sh" "$2" xwininfo

start
read -r x0 y0 w0 h0 <<<"$(geometry "$main")"
kill "$pid"
wait "$pid" 2>/dev/null

start chkdb
read -r x1 y1 w1 h1 <<<"$(geometry "$main")"
((w1 > w0)) || fail "the check did not widen the window: $w0 then $w1"
((y1 == y0)) || fail "the check moved the window from y $y0 to $y1"
middle0=$((2 * x0 + w0))
middle1=$((2 * x1 + w1))
((middle1 - middle0 <= 2 && middle0 - middle1 <= 2)) ||
  fail "the check moved the window's middle from x $((middle0 / 2)) to $((middle1 / 2))"

# "ЗАКРЫТЬ ОКНО ПРОСМОТРА" stands at 189, 221, 69 × 33 of the window's 562 × 255 dialog units.
xdotool mousemove --window "$main" $((w1 * 2235 / 5620)) $((h1 * 2375 / 2550)) click 1
collapsed=
for _ in $(seq 50); do
  sleep 0.2
  read -r x2 y2 w2 h2 <<<"$(geometry "$main")"
  ((w2 == w0)) && collapsed=yes && break
done
[[ -n $collapsed ]] || fail "closing the result view left the window $w2 wide, not $w0"
sleep 0.5
read -r x2 y2 w2 h2 <<<"$(geometry "$main")"
[[ "$x2 $y2 $w2 $h2" == "$x0 $y0 $w0 $h0" ]] ||
  fail "after closing the view the window is at $x2,$y2 ${w2}x$h2, it opened at $x0,$y0 ${w0}x$h0"
echo "main window: opened at $x0,$y0 ${w0}x$h0, checked at $x1,$y1 ${w1}x$h1, back at $x2,$y2"
