#!/usr/bin/env bash
# Under a real X server with a window manager the main window is a normal application
# window with the program's icon, transient for nothing, so task bars list it.
#
#   window_hints.sh ZAQSETTINGS SCRIPTS_DEMO
set -uo pipefail
app=$1
source "$(dirname "$0")/desktop_session.sh" "$2"
(cd "$work" && exec "$app" >"$work/app.log" 2>&1) &
pids+=($!)

# The connection report comes first; Enter closes it, then the main window is up.
main=
for _ in $(seq 100); do
  sleep 0.2
  for id in $(xprop -root _NET_CLIENT_LIST 2>/dev/null | sed -n 's/.*# //p' | tr -d ,); do
    name=$(xprop -id "$id" WM_NAME 2>/dev/null)
    if [[ $name == *"Изменение файла настроек zaq.ini"* ]]; then
      main=$id
    elif [[ $name == *"Подключение к источнику данных!"* ]]; then
      xdotool windowactivate --sync "$id" key Return 2>/dev/null
    fi
  done
  [[ -n $main ]] && break
done
[[ -n $main ]] || fail "the main window never appeared (windows:$(client_windows))"
hints=$(xprop -id "$main" _NET_WM_WINDOW_TYPE WM_TRANSIENT_FOR _NET_WM_ICON 2>&1 | head -3)
[[ $hints == *"_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_NORMAL"* ]] ||
  fail "window type: $hints"
[[ $hints == *"WM_TRANSIENT_FOR:  not found."* ]] || fail "transient: $hints"
[[ $hints == *"Icon (64 x 64)"* ]] || fail "icon: $hints"
echo "main window: normal, transient for nothing, with its icon"
