#!/usr/bin/env bash
# Starts the real program under a virtual X server with an empty home and checks that it comes up whole:
# bridge.json appears, GET /status answers on its port, and the window shows the painted page.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
exe="$(realpath "$1")"

if [ -z "${KLANGBRO_IN_XVFB:-}" ]; then
  if ! command -v xvfb-run >/dev/null; then
    echo "SKIPPED: xvfb-run is missing (install xvfb)"
    exit 0
  fi
  KLANGBRO_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x900x24" "$0" "$exe"
fi

. "$here/window_session.sh"
session_start
fail() {
  echo "FAILED: $*"
  echo "--- program's standard error:"
  cat "$session_dir/stderr" || true
  exit 1
}

start_companion "$exe"
wait_for_file "$data_dir/bridge.json" 60 || fail "bridge.json did not appear in $data_dir"
port="$(bridge_port)"
[ -n "$port" ] && [ "$port" -gt 0 ] || fail "bridge.json holds no port: $(cat "$data_dir/bridge.json")"
grep -q '"version": "0.1.0"' "$data_dir/bridge.json" || fail "bridge.json holds no version"
echo "bridge on port $port"

reply="$(bridge_get "$port" /status)" || fail "GET /status on port $port did not answer"
echo "$reply" | head -1 | grep -q '^HTTP/1.1 200' || fail "GET /status answered: $(echo "$reply" | head -1)"
echo "$reply" | grep -q '"version":"0.1.0"' || fail "GET /status body: $reply"

shot="$session_dir/window.png"
if ! wait_for_painted_window "$shot" 60; then
  [ -f "$shot" ] && echo "canvas $(colour_count "$shot" 0a0a0a), accent $(colour_count "$shot" c6ff3d), white $(colour_count "$shot" ffffff)"
  fail "the window did not show the painted page"
fi
echo "painted: canvas $(colour_count "$shot" 0a0a0a) pixels, accent $(colour_count "$shot" c6ff3d) pixels"
companion_running || fail "the program ended by itself"
if grep -q 'the local bridge stopped' "$session_dir/stderr"; then fail "the bridge stopped"; fi
echo "PASSED"
