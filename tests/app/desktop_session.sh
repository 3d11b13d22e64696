# Sourced by the tests that need a real desktop: a private X server with openbox, and the
# demo folder's environment (its data sources and ZAQ.ini). Sets $work and $pids, kills
# what was started when the test ends, and gives fail.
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
  exit 1
}

display=:$((100 + RANDOM % 800))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 50); do xprop -root >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
pids+=($!)
eval "$("$desktop_demo" --setup-only "$work/demo" 2>/dev/null)" || fail "demo set-up failed"
