#!/usr/bin/env bash
# The bridge does not wait for the window: the real program starts on a display that takes its connection and
# never answers, so the window's start blocks for good; while it waits there the bridge has announced itself
# and GET /status answers with the game and both archives' states.
# Usage: bridge_before_window_test.sh <klangbro-companion> <silent_display> <make_demo_game>
set -euo pipefail
exe="$1" silent="$2" demo="$3"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/window_session.sh"
session_start
display_pid=""
trap 'session_end_hard' EXIT
# A program blocked in the window's start only notes a first request to end; the test ends it for good.
session_end_hard() {
  [ -n "$companion_pid" ] && kill -KILL "$companion_pid" 2>/dev/null || true
  [ -n "$display_pid" ] && kill "$display_pid" 2>/dev/null || true
  rm -f "${socket:-}"
  session_end
}
fail() {
  echo "FAILED: $*"
  echo "--- program's standard error:"
  cat "$session_dir/stderr" || true
  exit 1
}

game="$session_dir/game"
"$demo" "$game" >/dev/null
prepare_language en "$game"

# A display number nobody uses; the X libraries find its socket under /tmp/.X11-unix.
mkdir -p /tmp/.X11-unix
number=""
for candidate in $(seq 400 499); do
  if [ ! -e "/tmp/.X11-unix/X$candidate" ] && [ ! -e "/tmp/.X$candidate-lock" ]; then number="$candidate"; break; fi
done
[ -n "$number" ] || fail "no free display number"
socket="/tmp/.X11-unix/X$number"
"$silent" "$socket" >"$session_dir/display.txt" 2>&1 &
display_pid=$!
for _ in $(seq 1 100); do grep -q listening "$session_dir/display.txt" && break; sleep 0.05; done
grep -q listening "$session_dir/display.txt" || fail "the silent display did not start: $(cat "$session_dir/display.txt")"

export DISPLAY=":$number"
unset GDK_BACKEND
start_companion "$exe"
for _ in $(seq 1 600); do
  grep -q connected "$session_dir/display.txt" && break
  companion_running || fail "the program ended before it reached the display"
  sleep 0.1
done
grep -q connected "$session_dir/display.txt" || fail "the program never connected to the display"
echo "the program waits for the display's greeting"

wait_for_file "$data_dir/bridge.json" 60 || fail "no bridge.json while the window's start waits"
port="$(bridge_port)"
reply="$(bridge_get "$port" /status)" || fail "GET /status on port $port did not answer"
[[ "$reply" == "HTTP/1.1 200"* ]] || fail "GET /status answered: $(head -1 <<<"$reply")"
grep -q '"gameFound":true' <<<"$reply" || fail "the status found no game: $reply"
states="$(grep -o '"state":"[a-z]*"' <<<"$reply" | wc -l)"
[ "$states" -eq 2 ] || fail "the status holds $states archive states: $reply"
companion_running || fail "the program ended"
grep -c connected "$session_dir/display.txt" | grep -qx 1 || fail "the program opened another display connection"
echo "GET /status answered with both archives' states before the window existed"
echo "PASSED"
