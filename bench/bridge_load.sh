#!/usr/bin/env bash
# Load on the local bridge over loopback with wrk: GET /status (the hash cache is warm after the first
# request) and GET of one container with a valid token; 16 connections each, for a bounded time.
# Prints wrk's requests/s, latency percentiles and error counts. Asserts nothing.
#
#   bench/bridge_load.sh [build folder] [duration, e.g. 10s]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-${KLANGBRO_BUILD:-$here/build/release}}"
duration="${2:-10s}"
connections=16
threads=2

command -v wrk >/dev/null || { echo "wrk is missing: run scripts/deps" >&2; exit 1; }
command -v curl >/dev/null || { echo "curl is missing" >&2; exit 1; }
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target bridge_test_server >/dev/null
server="$build/tests/bridge_test_server"

# The server prints "port N", "code C", "replacement P", "ready", then serves until its input ends.
coproc BRIDGE { exec "$server"; }
bridge_pid=$BRIDGE_PID
bridge_in=${BRIDGE[1]}
# Closing the server's input ends it; it then removes its folders.
stop_bridge() { eval "exec ${bridge_in}>&-"; wait "$bridge_pid" 2>/dev/null || true; }
trap stop_bridge EXIT

port="" code=""
while read -r key value <&"${BRIDGE[0]}"; do
  case "$key" in
    port) port="$value" ;;
    code) code="$value" ;;
    ready) break ;;
  esac
done
[ -n "$port" ] && [ -n "$code" ] || { echo "the bridge did not start" >&2; exit 1; }

base="http://127.0.0.1:$port"
token="$(curl -sS -X POST -H 'Content-Type: application/json' -d "{\"code\":\"$code\"}" "$base/pair" |
  sed -E 's/.*"token":"([0-9a-f]{64})".*/\1/')"
[ "${#token}" -eq 64 ] || { echo "pairing failed" >&2; exit 1; }

# Warm-up: the first status hashes both archives and fills the hash cache.
curl -sS -o /dev/null "$base/status"
bytes="$(curl -sS -o /dev/null -w '%{size_download}' -H "Authorization: Bearer $token" "$base/containers/resident/1")"

echo "== GET /status ($connections connections, $duration, wrk threads $threads, bridge worker threads 2)"
wrk -t"$threads" -c"$connections" -d"$duration" --latency "$base/status"
echo
echo "== GET /containers/resident/1 with a token ($bytes bytes per reply; the archive is read and scanned each time)"
wrk -t"$threads" -c"$connections" -d"$duration" --latency -H "Authorization: Bearer $token" \
  "$base/containers/resident/1"
