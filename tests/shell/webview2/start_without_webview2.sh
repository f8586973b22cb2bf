#!/usr/bin/env bash
# Starts the real program without WebView2Loader.dll beside it: with no runtime anywhere, and beside a stand-in
# loader that finds no runtime, it must show the message that says the runtime is missing and where Microsoft
# offers it (read and answered by message_box_reader, as a user would), end with status 1 and its start-up
# failure line, and name on standard error the places it looked at. With the stand-in runtime advertised in
# the registry as Edge's updater does, the same program without the loader opens its window.
# Usage: start_without_webview2.sh <wine> <klangbro-companion.exe> <stand-in WebView2Loader.dll>
#        <message_box_reader.exe> <window_state_probe.exe> <scratch folder>
set -euo pipefail
wine="$1" program="$2" stand_in="$3" reader="$4" probe="$5" scratch="$6"
export LANG=C.UTF-8
failures=0
stable_key='HKCU\Software\Microsoft\EdgeUpdate\ClientState\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}'

# Prints the program's status once it has ended, a minute at most; ends a program that does not and says so.
# (Called in this shell, never in $(...): only this shell can wait for its program.)
wait_for_end() {
  local program_pid="$1" status=0
  if ! timeout 60 tail --pid="$program_pid" -f /dev/null; then
    kill "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
    echo "still running after a minute"
    return
  fi
  wait "$program_pid" || status=$?
  echo "$status"
}

# Runs the program from a folder of its own and answers its message as a user would; keeps the message shown,
# what the reader saw, the status (or that it never ended) and the error output.
run_case() {
  local folder="$1" title="Klangbro for your computer"
  "$wine" "$folder/klangbro-companion.exe" >"$folder/out.txt" 2>"$folder/err.txt" &
  local program_pid=$!
  timeout 120 "$wine" "$reader" "$title" >"$folder/message.txt" 2>"$folder/reader.txt" || true
  wait_for_end "$program_pid" >"$folder/status.txt"
}

expect() {
  if grep -q -- "$2" "$3"; then echo "ok: $1"; else
    echo "FAILED: $1 ($(cat "$3"))"
    local reader_saw="$(dirname "$3")/reader.txt"
    [ -s "$reader_saw" ] && echo "  the message reader: $(tr -d '\r' <"$reader_saw")"
    failures=$((failures + 1))
  fi
}

expect_status_1() {
  if [ "$(cat "$1/status.txt")" = 1 ]; then echo "ok: with status 1"; else
    echo "FAILED: status $(cat "$1/status.txt"); its error output: $(tr -d '\r' <"$1/err.txt")"; failures=$((failures + 1)); fi
}

rm -rf "$scratch"
mkdir -p "$scratch/nothing" "$scratch/no_runtime" "$scratch/registry/program"
cp "$program" "$scratch/nothing/"
cp "$program" "$stand_in" "$scratch/no_runtime/"

run_case "$scratch/nothing"
expect "without loader and runtime the message names the runtime" "WebView2 Runtime" "$scratch/nothing/message.txt"
expect "and where Microsoft offers it" "https://developer.microsoft.com/microsoft-edge/webview2/" \
  "$scratch/nothing/message.txt"
expect "and ends with its start-up failure" "^the program could not start: the Microsoft Edge WebView2 Runtime" \
  "$scratch/nothing/err.txt"
expect "its log names the fixed-version variable" "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER: not set" \
  "$scratch/nothing/err.txt"
expect "and the registry keys it read" \
  'HKCU\\SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\{65C35B14-6C1D-4122-AC46-7148CC9D6497} (Canary' \
  "$scratch/nothing/err.txt"
expect_status_1 "$scratch/nothing"

KLANGBRO_STAND_IN_NO_RUNTIME=1 run_case "$scratch/no_runtime"
expect "a loader that finds no runtime shows the same message" "WebView2 Runtime" "$scratch/no_runtime/message.txt"
expect "and ends with its start-up failure" "^the program could not start: the Microsoft Edge WebView2 Runtime" \
  "$scratch/no_runtime/err.txt"
expect_status_1 "$scratch/no_runtime"

# The runtime as Edge's updater leaves it: a version folder with the browser and EBWebView\x64's library.
runtime="$scratch/registry/runtime/130.0.2849.80"
mkdir -p "$runtime/EBWebView/x64"
cp "$stand_in" "$runtime/EBWebView/x64/EmbeddedBrowserWebView.dll"
echo browser >"$runtime/msedgewebview2.exe"
cp "$program" "$scratch/registry/program/"
"$wine" reg add "$stable_key" /v EBWebView /t REG_SZ /d "Z:${runtime//\//\\}" /f >/dev/null 2>&1
"$wine" "$scratch/registry/program/klangbro-companion.exe" >"$scratch/registry/out.txt" 2>"$scratch/registry/err.txt" &
program_pid=$!
if "$wine" "$probe" appears; then echo "ok: without the loader the program opens its window"; else
  echo "FAILED: no window without the loader ($(cat "$scratch/registry/err.txt"))"; failures=$((failures + 1)); fi
expect "through the runtime the registry names" "using Z:.*130.0.2849.80.EBWebView.x64.EmbeddedBrowserWebView.dll" \
  "$scratch/registry/err.txt"
"$wine" "$probe" close >/dev/null 2>&1 || true
wait_for_end "$program_pid" >"$scratch/registry/status.txt"
status="$(cat "$scratch/registry/status.txt")"
if [ "$status" = 0 ]; then echo "ok: and ends with status 0 when its window is closed"; else
  echo "FAILED: status $status after the window was closed"; failures=$((failures + 1)); fi
"$wine" reg delete "$stable_key" /f >/dev/null 2>&1 || true

[ "$failures" -eq 0 ]
