#!/usr/bin/env bash
# One program at a time on Windows, with the real program on the stand-in runtime under Wine: a second start
# through the site's klangbro-companion:open link ends at once with status 0 and its line on standard error,
# and the running program's minimised window comes back; the first keeps running. A malformed link is
# refused (status 2) and raises nothing. Every step waits on a state the probe sees (the window shown, the lock
# taken, the window minimised or restored), never on a fixed time, and a failure prints what the probe saw.
# Usage: second_start_windows.sh <wine> <klangbro-companion.exe> <stand-in WebView2Loader.dll>
#        <window_state_probe.exe> <scratch folder>
set -euo pipefail
wine="$1" program="$2" stand_in="$3" probe="$4" scratch="$5"
export LANG=C.UTF-8

rm -rf "$scratch"
mkdir -p "$scratch/program"
cp "$program" "$stand_in" "$scratch/program/"
exe="$scratch/program/klangbro-companion.exe"

lock="com.klangbro.companion\\instance.lock"
first_pid=""
finish() {
  if [ -n "$first_pid" ] && kill -0 "$first_pid" 2>/dev/null; then
    "$wine" "$probe" close >/dev/null 2>&1 || true
    timeout 20 tail --pid="$first_pid" -f /dev/null || kill "$first_pid" 2>/dev/null || true
  fi
}
trap finish EXIT
fail() {
  echo "FAILED: $*"
  [ -s "$scratch/probe.err" ] && echo "--- the probe saw: $(tr -d '\r' <"$scratch/probe.err")"
  for file in first.err second.err; do
    [ -e "$scratch/$file" ] && { echo "--- $file:"; tr -d '\r' <"$scratch/$file"; }
  done
  exit 1
}
probe() { "$wine" "$probe" "$@" 2>"$scratch/probe.err"; }

"$wine" "$exe" >"$scratch/first.out" 2>"$scratch/first.err" &
first_pid=$!
probe appears || fail "the first program's window did not appear"
probe locked "$lock" || fail "the first program does not hold its lock"
echo "ok: the first program shows its window and holds its lock"

# Runs a second start; sets status and said.
second_start() {
  set +e
  timeout 60 "$wine" "$exe" "$@" >"$scratch/second.out" 2>"$scratch/second.err"
  status=$?
  set -e
  said="$(tr -d '\r' <"$scratch/second.err")"
  echo "second start ($*): status $status: $said"
}

probe minimise || fail "the window could not be minimised"
second_start klangbro-companion:open
[ "$status" = 0 ] || fail "a second start through the link ended with status $status"
case "$said" in
  "the program already runs for the data folder "*": its window was brought to the front") ;;
  *) fail "a second start said: $said" ;;
esac
probe restored || fail "the minimised window was not restored"
kill -0 "$first_pid" 2>/dev/null || fail "the first program ended after a second start"
echo "ok: a second start through the link brings the running window back and ends"

probe minimise || fail "the window could not be minimised again"
second_start klangbro-companion://open
[ "$status" = 2 ] || fail "a malformed link ended with status $status"
case "$said" in
  "ignored the link \"klangbro-companion:"*) ;;
  *) fail "a malformed link was refused with: $said" ;;
esac
probe stays-minimised || fail "a malformed link brought the window back"
kill -0 "$first_pid" 2>/dev/null || fail "the first program ended after a malformed link"
echo "ok: a malformed link is refused and the first program keeps running"
