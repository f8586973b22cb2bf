#!/usr/bin/env bash
# Starts the real program under a virtual X server with an empty home and checks that it comes up whole:
# bridge.json appears, GET /status answers on its port, the window shows the painted page with the page's
# title, and closing the window (or SIGTERM, or SIGINT) ends the program, which takes back bridge.json and
# writes nothing else.
# Usage: smoke_test.sh <klangbro-companion> <close_window>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
exe="$(realpath "$1")"
closer="$(realpath "$2")"

if [ -z "${KLANGBRO_IN_XVFB:-}" ]; then
  if ! command -v xvfb-run >/dev/null; then
    echo "SKIPPED: xvfb-run is missing (install xvfb)"
    exit 0
  fi
  KLANGBRO_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x900x24" "$0" "$exe" "$closer"
fi

. "$here/window_session.sh"
session_start
fail() {
  echo "FAILED: $*"
  echo "--- program's standard error:"
  cat "$session_dir/stderr" || true
  exit 1
}

started="$(date +%s%N)"
start_companion "$exe"
wait_for_file "$data_dir/bridge.json" 60 || fail "bridge.json did not appear in $data_dir"
port="$(bridge_port)"
[ -n "$port" ] && [ "$port" -gt 0 ] || fail "bridge.json holds no port: $(cat "$data_dir/bridge.json")"
grep -q '"version": "0.1.0"' "$data_dir/bridge.json" || fail "bridge.json holds no version"
echo "bridge on port $port, bridge.json after $(( ($(date +%s%N) - started) / 1000000 )) ms"

reply="$(bridge_get "$port" /status)" || fail "GET /status on port $port did not answer"
# Here-strings, not `echo | grep -q`: echo writes line by line, and a reader that stops at its first match
# leaves echo writing into a closed pipe, which pipefail counts as a failure.
[[ "$reply" == "HTTP/1.1 200"* ]] || fail "GET /status answered: $(head -1 <<<"$reply")"
grep -q '"version":"0.1.0"' <<<"$reply" || fail "GET /status body: $reply"

shot="$session_dir/window.png"
if ! wait_for_painted_window "$shot" 60; then
  [ -f "$shot" ] && echo "canvas $(colour_count "$shot" 0a0a0a), accent $(colour_count "$shot" c6ff3d), white $(colour_count "$shot" ffffff)"
  fail "the window did not show the painted page"
fi
echo "painted after $(( ($(date +%s%N) - started) / 1000000 )) ms (screenshots taken once a second)"
echo "resident memory of the program (without its web processes): $(awk '/VmRSS/ { print $2, $3 }' "/proc/$companion_pid/status")"
echo "painted: canvas $(colour_count "$shot" 0a0a0a) pixels, accent $(colour_count "$shot" c6ff3d) pixels"
companion_running || fail "the program ended by itself"
if grep -q 'the local bridge stopped' "$session_dir/stderr"; then fail "the bridge stopped"; fi

# The page names the window in its start language.
title="$(xwininfo -id "$(window_id)" | sed -n 's/^xwininfo: Window id: [^ ]* "\(.*\)"$/\1/p')"
case "$title" in
  "Klangbro för datorn" | "Klangbro for your computer") echo "title: $title" ;;
  *) fail "the window's title is \"$title\"" ;;
esac

# The window cannot be made smaller than 820 x 600 and carries the brand icons.
hints="$(xprop -id "$(window_id)" WM_NORMAL_HINTS)"
grep -q "minimum size: 820 by 600" <<<"$hints" || fail "no smallest size of 820 x 600: $hints"
icons="$(xprop -id "$(window_id)" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' ')"
case "$icons" in
  *"Icon (16 x 16)"*"Icon (64 x 64)"*) echo "icons: $icons" ;;
  *) fail "the window has no icons of 16 and 64 pixels: $icons" ;;
esac

# Waits up to 20 seconds for the program to end; it must end with status 0.
wait_for_end() {
  for _ in $(seq 1 200); do
    companion_running || break
    sleep 0.1
  done
  companion_running && fail "the program still runs 20 seconds after $1"
  wait "$companion_pid" && status=0 || status=$?
  companion_pid=""
  [ "$status" -eq 0 ] || fail "the program ended with status $status after $1"
}

# Closing the window ends the process; on the way out it only takes back bridge.json.
rest_before="$(ls -l --time-style=+%s.%N "$data_dir" | grep -v -e bridge.json -e "^total")"
"$closer" "$(window_id)" || fail "could not ask the window to close"
wait_for_end "its window was closed"
[ -e "$data_dir/bridge.json" ] && fail "bridge.json stayed behind after the window closed"
[ "$rest_before" = "$(ls -l --time-style=+%s.%N "$data_dir" | grep -v -e bridge.json -e "^total")" ] || fail "files changed at exit"

# Asked to end by a signal, the program ends as when its window closes. A bridge.json left by a process that
# is gone is replaced at start.
for signal in TERM INT; do
  printf '{\n  "port": 1,\n  "version": "0.0.1",\n  "pid": 999999\n}' >"$data_dir/bridge.json"
  start_companion "$exe"
  for _ in $(seq 1 600); do
    grep -q "\"pid\": $companion_pid" "$data_dir/bridge.json" 2>/dev/null && break
    companion_running || fail "the program ended before it announced its bridge (SIG$signal run)"
    sleep 0.1
  done
  grep -q "\"pid\": $companion_pid" "$data_dir/bridge.json" || fail "the stale bridge.json was not replaced"
  kill -s "$signal" "$companion_pid"
  wait_for_end "SIG$signal"
  [ -e "$data_dir/bridge.json" ] && fail "bridge.json stayed behind after SIG$signal"
  echo "SIG$signal: ended, bridge.json removed"
done
echo "PASSED"
