#!/usr/bin/env bash
# One program at a time, shown with the real executable under a virtual X server: a second start against the
# same data folders, plain or through the site's klangbro-companion:open link, ends with a message on standard
# error, writes nothing, and the first program keeps running with its window brought to the front. A malformed
# link or any other argument is refused and raises nothing. A killed program leaves no lock behind.
# Usage: one_program_test.sh <klangbro-companion>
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
. "$here/window_stacking.sh"
session_start
trap 'uncover; session_end' EXIT
fail() {
  echo "FAILED: $*"
  echo "--- first program's standard error:"
  cat "$session_dir/stderr" || true
  exit 1
}

# Whether the virtual X server still takes new clients, for a start that could not reach it.
display_state() {
  local number="${DISPLAY#*:}"
  local socket="/tmp/.X11-unix/X${number%%.*}"
  echo "display $DISPLAY: socket $([ -S "$socket" ] && echo present || echo missing)," \
    "$(xdpyinfo >/dev/null 2>&1 && echo "answers a new client" || echo "refuses a new client")"
}

local_dir="$HOME/.local/share/com.klangbro.companion"
# Every file and folder of both data folders with its size, time, mode and content hash.
snapshot() {
  find "$data_dir" "$local_dir" -printf '%p %s %T@ %m\n' | sort
  find "$data_dir" "$local_dir" -type f -exec sha256sum {} + | sort
}

start_companion "$exe"
wait_for_file "$data_dir/bridge.json" 60 || fail "the first program did not start its bridge"
wait_for_file "$data_dir/settings.json" 10 || fail "the first program did not save its settings"
wait_for_window 60 || fail "the first program's window did not appear"
sleep 1
before="$(snapshot)"

# Runs a second start; sets second_status and second_stderr.
second_start() {
  local started
  started="$(date +%s%N)"
  set +e
  timeout 30 "$exe" "$@" >"$session_dir/second.out" 2>"$session_dir/second.err"
  second_status=$?
  set -e
  second_stderr="$(cat "$session_dir/second.err")"
  echo "second start ($*): status $second_status after $(( ($(date +%s%N) - started) / 1000000 )) ms: $second_stderr"
}

# The first program still runs, alone, and nothing in the data folders changed.
first_untouched() {
  companion_running || fail "the first program ended after a second start ($1)"
  [ "$(programs_running "$exe")" = 1 ] || fail "$(programs_running "$exe") programs run after a second start ($1)"
  [ "$before" = "$(snapshot)" ] || fail "a second start ($1) changed the data folders: $(diff <(echo "$before") <(snapshot))"
}

for link in "" klangbro-companion:open; do
  cover_window
  window_above_cover && fail "the cover did not cover the window"
  second_start ${link:+"$link"}
  [ "$second_status" = 0 ] || fail "a second start ended with status $second_status"
  expected="the program already runs for the data folder $data_dir: its window was brought to the front"
  [ "$second_stderr" = "$expected" ] || fail "a second start said: $second_stderr"
  wait_until 10 window_above_cover || fail "the window was not brought to the front (${link:-plain start})"
  first_untouched "${link:-plain start}"
done

for arguments in "klangbro-companion:restore" "klangbro-companion://open" "--reset all"; do
  cover_window
  # shellcheck disable=SC2086  # the arguments are split on purpose
  second_start $arguments
  [ "$second_status" = 2 ] || fail "\"$arguments\" ended with status $second_status"
  case "$second_stderr" in
    "ignored the link \"klangbro-companion:"*"\": only klangbro-companion:open is understood") ;;
    "ignored the command line: the program takes no arguments other than the link klangbro-companion:open (given 2, the first \"--reset\")") ;;
    *) fail "\"$arguments\" said: $second_stderr" ;;
  esac
  sleep 1
  window_above_cover && fail "\"$arguments\" brought the window to the front"
  first_untouched "$arguments"
done
uncover

# A killed program's lock goes with it: the next start runs.
kill -KILL "$companion_pid"
wait "$companion_pid" 2>/dev/null || true
start_companion "$exe"
wait_for_window 60 || fail "no program started after the first was killed: $(cat "$session_dir/stderr") ($(display_state))"
companion_running || fail "the start after a killed program ended"
echo "PASSED"
