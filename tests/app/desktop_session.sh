# Sourced by the tests that need a real desktop: a private X server with openbox, and the
# demo folder's environment (its data sources and ZAQ.ini). Sets $work and $pids, kills
# what was started when the test ends, and gives fail. The screen is 1280x1024 unless
# $desktop_screen names another size. With $app set, start and geometry find the main window.
#
#   source desktop_session.sh SCRIPTS_DEMO [TOOL...]
desktop_demo=$1
shift
for tool in Xvfb openbox xprop xdotool "$@"; do
  command -v "$tool" >/dev/null || { echo "no $tool; run scripts/setup"; exit 77; }
done
work=$(mktemp -d)
pids=()
cleanup() {
  kill "${pids[@]}" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  # What the program said, when it said anything.
  [[ -s $work/app.log ]] && tail -n 20 "$work/app.log" >&2
  exit 1
}

display=:$((100 + RANDOM % 800))
Xvfb "$display" -screen 0 "${desktop_screen:-1280x1024}x24" -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
# No session bus here: without an address Qt's accessibility bridge has D-Bus autolaunch one
# through the X server, which under load kept the program from showing any window for half a
# minute. A bus that cannot be reached fails at once.
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-session-bus
for _ in $(seq 50); do xprop -root >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
pids+=($!)
eval "$("$desktop_demo" --setup-only "$work/demo" 2>/dev/null)" || fail "demo set-up failed"

# The titles of the windows the window manager knows, for a failure's message.
client_windows() {
  local id seen=
  for id in $(xprop -root _NET_CLIENT_LIST 2>/dev/null | sed -n 's/.*# //p' | tr -d ,); do
    seen+=" [$(xprop -id "$id" WM_NAME 2>/dev/null | sed 's/^WM_NAME[^=]*= //')]"
  done
  echo "${seen:- none}"
}

# The client area's left, top, width and height on the screen.
geometry() {
  xwininfo -id "$1" 2>/dev/null |
    sed -n 's/^ *Absolute upper-left [XY]: *//p; s/^ *Width: *//p; s/^ *Height: *//p' | tr '\n' ' '
}

# start ARG...: starts "$app", answers its boxes with Enter until the main window has kept
# its geometry for a second; sets $main and $pid.
start() {
  (cd "$work" && exec "$app" "$@" >"$work/app.log" 2>&1) &
  pid=$!
  pids+=("$pid")
  main=
  local last= now steady=0 id name
  for _ in $(seq 150); do
    sleep 0.2
    for id in $(xprop -root _NET_CLIENT_LIST 2>/dev/null | sed -n 's/.*# //p' | tr -d ,); do
      name=$(xprop -id "$id" WM_NAME 2>/dev/null)
      if [[ $name == *"Изменение файла настроек zaq.ini"* ]]; then
        main=$id
      elif [[ -n $name ]]; then
        xdotool windowactivate --sync "$id" key Return 2>/dev/null
        steady=0
      fi
    done
    [[ -n $main ]] || continue
    now=$(geometry "$main")
    if [[ $now == "$last" ]]; then ((++steady >= 5)) && return 0; else steady=0; fi
    last=$now
  done
  fail "the main window of \"$app $*\" never settled (windows:$(client_windows); last geometry: ${last:-none}; process $(kill -0 "$pid" 2>/dev/null && echo alive || echo gone))"
}
