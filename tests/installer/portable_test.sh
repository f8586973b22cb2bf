#!/usr/bin/env bash
# The portable copy as a player gets it. The zip holds one folder, klangbro-companion-<version>, with the
# program and its licences and nothing else, its entries in sorted order and all with one time (two builds of
# a commit give the same bytes); its program is stripped, names its symbol file and carries the version. Unpacked into a folder
# of its own, without WebView2Loader.dll, that program opens its window on the stand-in runtime that the
# registry names as Edge's updater registers it, and ends when the window is closed.
# Usage: portable_test.sh <portable.zip> <version> <scratch folder> <stand-in runtime library>
#        <window_state_probe.exe>   (in a Wine prefix of its own, with a display)
set -euo pipefail
zip="$1" version="$2" scratch="$3" runtime_library="$4" probe="$5"
export LANG=C.UTF-8
folder="klangbro-companion-$version"
stable_key='HKCU\Software\Microsoft\EdgeUpdate\ClientState\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}'
rm -rf "$scratch"
mkdir -p "$scratch"

. "$(dirname "$0")/checks.sh"

unzip -Z1 "$zip" >"$scratch/entries.txt"
check "every entry lies in $folder/" "! grep -v '^$folder/' '$scratch/entries.txt'"
check "the program is there" "grep -qx '$folder/klangbro-companion.exe' '$scratch/entries.txt'"
check "and the licences" "grep -q '^$folder/licences/.*\\.txt\$' '$scratch/entries.txt'"
check "and nothing else" "! grep -v '^$folder/\\(klangbro-companion.exe\\|licences/.*\\)\\?\$' '$scratch/entries.txt'"
check "in sorted order" "LC_ALL=C sort -c '$scratch/entries.txt'"
check "all with one time" "[ \"\$(zipinfo -T '$zip' | awk '/^[-d]/ { print \$7 }' | sort -u | wc -l)\" = 1 ]"
check "without extra fields (no owner, no second time stamp)" "! zipinfo -v '$zip' | grep 'length of extra field:' | grep -v ' 0 bytes'"

unzip -q "$zip" -d "$scratch/unpacked"
program="$scratch/unpacked/$folder/klangbro-companion.exe"
check "the program carries no debugging data" "! x86_64-w64-mingw32-objdump -h '$program' | grep ' \\.debug_'"
check "and names its symbol file" \
  "x86_64-w64-mingw32-objdump -h '$program' | grep ' \\.gnu_debuglink ' && strings -a '$program' | grep -x 'klangbro-companion.exe.debug'"

for key in FileVersion ProductVersion; do
  check "its version resource's $key is $version" "strings -el '$program' | grep -A1 -x $key | grep -x '$version'"
done

# The runtime as Edge's updater leaves it: a version folder with the browser and EBWebView\x64's library.
runtime="$scratch/runtime/130.0.2849.80"
mkdir -p "$runtime/EBWebView/x64"
cp "$runtime_library" "$runtime/EBWebView/x64/EmbeddedBrowserWebView.dll"
echo browser >"$runtime/msedgewebview2.exe"
wine reg add "$stable_key" /v EBWebView /t REG_SZ /d "Z:${runtime//\//\\}" /f >/dev/null 2>&1
wine "$program" >"$scratch/program.out" 2>"$scratch/program.err" &
program_pid=$!
check "the unpacked program opens its window" "wine '$probe' appears"
check "through the runtime the registry names" \
  "grep -q 'using Z:.*130.0.2849.80.EBWebView.x64.EmbeddedBrowserWebView.dll' '$scratch/program.err'"
wine "$probe" close >/dev/null 2>&1 || true
check "and ends when its window is closed" "timeout 60 tail --pid=$program_pid -f /dev/null"
kill "$program_pid" 2>/dev/null || true
wait "$program_pid" 2>/dev/null || true
wine reg delete "$stable_key" /f >/dev/null 2>&1 || true

[ "$failures" -eq 0 ] || { echo "--- the program's error output:"; tr -d '\r' <"$scratch/program.err"; exit 1; }
