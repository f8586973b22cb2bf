#!/usr/bin/env bash
# The window checks twice in one Wine prefix: once through the stand-in WebView2Loader.dll beside the check
# program, then with no loader beside a copy of it, where the window must find the stand-in runtime where the
# registry says Edge's updater put it and call the runtime's own entry point. There the stand-in's first
# controller answers "file not found", as after an update, so the window searches once more.
# Usage: window_check_both_ways.sh <wine> <windows_window_check.exe beside the stand-in loader> <scratch>
set -euo pipefail
wine="$1" check="$2" scratch="$3"
stand_in="$(dirname "$check")/WebView2Loader.dll"
stable_key='HKCU\Software\Microsoft\EdgeUpdate\ClientState\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}'

echo "--- through WebView2Loader.dll"
"$wine" "$check"

echo "--- without WebView2Loader.dll, the runtime found through the registry"
rm -rf "$scratch"
runtime="$scratch/runtime/130.0.2849.80"
mkdir -p "$scratch/program" "$runtime/EBWebView/x64"
cp "$check" "$scratch/program/"
cp "$stand_in" "$runtime/EBWebView/x64/EmbeddedBrowserWebView.dll"
echo browser >"$runtime/msedgewebview2.exe"
"$wine" reg add "$stable_key" /v EBWebView /t REG_SZ /d "Z:${runtime//\//\\}" /f >/dev/null 2>&1
KLANGBRO_STAND_IN_CONTROLLER_GONE_ONCE=1 "$wine" "$scratch/program/$(basename "$check")"
"$wine" reg delete "$stable_key" /f >/dev/null 2>&1 || true
