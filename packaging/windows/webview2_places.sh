#!/usr/bin/env bash
# Writes the setup program's list of the places where the WebView2 runtime may be, read from the program's own
# runtime finder (src/shell/runtime_search.h), so that the setup and the program always ask the same places:
# the channels' client ids in order, the client-state key, the registry value, the fixed-version folder's
# variable, the library inside a runtime folder, Edge's browser folder and the oldest runtime the program
# calls. Stops with an error when one of them cannot be read, rather than writing a partial list.
# Usage: webview2_places.sh <runtime_search.h> <places.nsh to write>
set -euo pipefail
header="$1" output="$2"
# The header as one line, so that a constant split over lines by the formatter reads the same.
text="$(tr '\n' ' ' <"$header")"

fail() {
  echo "webview2_places.sh: $1 not found in $header" >&2
  exit 1
}
# The text of a string constant, C++ escapes undone (only \\ occurs).
string_constant() {
  local value
  value="$(sed -n "s/.*inline constexpr std::string_view $1 *= *\"\\([^\"]*\\)\";.*/\\1/p" <<<"$text")"
  [ -n "$value" ] || fail "$1"
  printf '%s' "${value//\\\\/\\}"
}

client_state="$(string_constant RUNTIME_CLIENT_STATE_KEY)"
folder_value="$(string_constant RUNTIME_FOLDER_VALUE)"
fixed_variable="$(string_constant FIXED_RUNTIME_VARIABLE)"
edge_browser="$(string_constant EDGE_BROWSER_FOLDER)"

oldest="$(sed -n 's/.*OLDEST_RUNTIME *{ *{ *\([0-9]*\), *\([0-9]*\), *\([0-9]*\), *\([0-9]*\) *} *}.*/\1.\2.\3.\4/p' <<<"$text")"
[ -n "$oldest" ] || fail OLDEST_RUNTIME

library_names="$(sed -n 's/.*RUNTIME_LIBRARY_PATH *{ *{\([^}]*\)} *}.*/\1/p' <<<"$text")"
[ -n "$library_names" ] || fail RUNTIME_LIBRARY_PATH
library="$(grep -o '"[^"]*"' <<<"$library_names" | tr -d '"' | paste -sd '\\')"

channel_list="$(sed -n 's/.*RUNTIME_CHANNELS *{ *{\(.*\)} *};.*/\1/p' <<<"$text" | sed 's/} *};.*//')"
channels="$(grep -o '{ *"[A-Za-z]*", *"{[0-9A-Fa-f-]*}" *}' <<<"$channel_list" |
  sed 's/{ *"\([A-Za-z]*\)", *"\({[0-9A-Fa-f-]*}\)" *}/  !insertmacro ${MACRO} "\1" "\2"/')"
count="$(grep -c insertmacro <<<"$channels" || true)"
count_declared="$(sed -n 's/.*std::array<RuntimeChannel, *\([0-9]*\)> *RUNTIME_CHANNELS.*/\1/p' <<<"$text")"
[ -n "$channels" ] && [ "$count" = "$count_declared" ] || fail "RUNTIME_CHANNELS (read $count of ${count_declared:-?})"

mkdir -p "$(dirname "$output")"
{
  echo "; Written by packaging/windows/webview2_places.sh from src/shell/runtime_search.h: the places where the"
  echo "; program looks for the WebView2 runtime, for the setup program to ask the same. Do not edit."
  echo "!define WEBVIEW2_OLDEST \"$oldest\""
  echo "!define WEBVIEW2_CLIENT_STATE \"$client_state\""
  echo "!define WEBVIEW2_FOLDER_VALUE \"$folder_value\""
  echo "!define WEBVIEW2_FIXED_VARIABLE \"$fixed_variable\""
  echo "!define WEBVIEW2_LIBRARY \"$library\""
  echo "!define WEBVIEW2_EDGE_BROWSER \"$edge_browser\""
  echo "; Every channel in the program's order: !insertmacro WEBVIEW2_EACH_CHANNEL <macro taking name and client id>"
  echo "!macro WEBVIEW2_EACH_CHANNEL MACRO"
  echo "$channels"
  echo "!macroend"
} >"$output.new"
mv "$output.new" "$output"
