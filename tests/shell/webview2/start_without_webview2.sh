#!/usr/bin/env bash
# Starts the real program without WebView2Loader.dll beside it, then beside a stand-in loader that finds no
# runtime: each time it must show a message that says what is missing (read and answered by
# message_box_reader, as a user would) and end with a non-zero status and its start-up failure line.
# Usage: start_without_webview2.sh <wine> <klangbro-companion.exe> <stand-in WebView2Loader.dll>
#        <message_box_reader.exe> <scratch folder>
set -euo pipefail
wine="$1" program="$2" stand_in="$3" reader="$4" scratch="$5"
export LANG=C.UTF-8
failures=0

# Runs the program from a folder of its own; prints the message shown, then the status and error output.
run_case() {
  local folder="$1" title="Klangbro for your computer"
  "$wine" "$folder/klangbro-companion.exe" >"$folder/out.txt" 2>"$folder/err.txt" &
  local program_pid=$!
  "$wine" "$reader" "$title" >"$folder/message.txt" || true
  local status=0
  wait "$program_pid" || status=$?
  echo "$status" >"$folder/status.txt"
}

expect() {
  if grep -q -- "$2" "$3"; then echo "ok: $1"; else echo "FAILED: $1 ($(cat "$3"))"; failures=$((failures + 1)); fi
}

rm -rf "$scratch"
mkdir -p "$scratch/no_loader" "$scratch/no_runtime"
cp "$program" "$scratch/no_loader/"
cp "$program" "$stand_in" "$scratch/no_runtime/"

run_case "$scratch/no_loader"
expect "a missing loader shows a message naming it" "WebView2Loader.dll" "$scratch/no_loader/message.txt"
expect "and ends with its start-up failure" "^the program could not start: the WebView2 loader" \
  "$scratch/no_loader/err.txt"
[ "$(cat "$scratch/no_loader/status.txt")" != 0 ] && echo "ok: with a non-zero status" ||
  { echo "FAILED: status 0 without the loader"; failures=$((failures + 1)); }

KLANGBRO_STAND_IN_NO_RUNTIME=1 run_case "$scratch/no_runtime"
expect "a missing runtime shows a message naming it" "WebView2 Runtime" "$scratch/no_runtime/message.txt"
expect "and where Microsoft offers it" "https://developer.microsoft.com/microsoft-edge/webview2/" \
  "$scratch/no_runtime/message.txt"
expect "and ends with its start-up failure" "^the program could not start: the Microsoft Edge WebView2 Runtime" \
  "$scratch/no_runtime/err.txt"
[ "$(cat "$scratch/no_runtime/status.txt")" != 0 ] && echo "ok: with a non-zero status" ||
  { echo "FAILED: status 0 without the runtime"; failures=$((failures + 1)); }

[ "$failures" -eq 0 ]
