#!/usr/bin/env bash
# Under a real X server with a window manager the main window stays on the screen at every
# scale, collapsed at start and expanded by a check: its frame, with the title bar and the close
# box, lies inside the screen. Prints a table of what the window manager gave.
#
#   window_fits_screen.sh WIDTHxHEIGHT ZAQSETTINGS SCRIPTS_DEMO
set -uo pipefail
desktop_screen=$1
app=$(realpath "$2")
source "$(dirname "$0")/desktop_session.sh" "$3" xwininfo
read -r screen_w screen_h <<<"${desktop_screen/x/ }"

# The frame's left, top, width and height, from the client area and the frame extents.
frame() {
  local x y w h left right top bottom
  read -r x y w h <<<"$(geometry "$1")"
  read -r left right top bottom <<<"$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null |
    sed -n 's/.*= //p' | tr -d ,)"
  echo "$((x - ${left:-0})) $((y - ${top:-0})) $((w + ${left:-0} + ${right:-0})) $((h + ${top:-0} + ${bottom:-0}))"
}

printf '%-9s %-5s %-9s %-21s %s\n' screen scale window "frame (x,y wxh)" "on screen"
bad=()
for scale in 1 1.5 2; do
  for window in collapsed expanded; do
    args=()
    [[ $window == expanded ]] && args=(chkdb)
    QT_SCALE_FACTOR=$scale start "${args[@]}"
    read -r x y w h <<<"$(frame "$main")"
    kill "$pid"
    wait "$pid" 2>/dev/null
    on=yes
    ((x >= 0 && y >= 0 && x + w <= screen_w && y + h <= screen_h)) || on=no
    printf '%-9s %-5s %-9s %-21s %s\n' "$desktop_screen" "$scale" "$window" "$x,$y ${w}x$h" "$on"
    [[ $on == yes ]] || bad+=("$window at scale $scale: frame $x,$y ${w}x$h")
  done
done
((${#bad[@]} == 0)) || fail "off the ${desktop_screen} screen: ${bad[*]}"
