#!/usr/bin/env bash
# Installs a setup program built without WebView2Loader.dll silently into a private Wine prefix that has no
# WebView2 runtime: the setup fetches Microsoft's bootstrapper with curl.exe, has its signature checked and
# runs it (stand-ins of all three record their arguments; the bootstrapper's installs the stand-in runtime as
# Edge's updater would). Checks the program, its shortcut, the uninstaller's registration and the
# klangbro-companion: links, that the installed program opens its window through the registry, then
# uninstalls and checks that the player's data folders are still there with everything in them. A first
# install whose download fails shows that the setup goes on without the runtime.
# Usage: installer_test.sh <setup.exe> <scratch folder> <stand_in_download.exe> <stand-in runtime library>
#        <window_state_probe.exe>   (with a display: run it under xvfb)
set -euo pipefail
setup="$1"
scratch="$2"
stand_in="$3"
runtime="$4"
probe="$5"

export WINEPREFIX="$scratch/wine-installer"
export LANG=C.UTF-8 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset WAYLAND_DISPLAY
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
trap 'wineserver -k 2>/dev/null || true' EXIT
wineboot -i >/dev/null 2>&1
wineserver -w

. "$(dirname "$0")/checks.sh"
# `wine reg query`. Now and then Wine ends a query with status 1 and not a word (about one in 200 queries on a
# busy machine, seen apart from this test); such a query is asked once more, and the test's output says so.
notices="$scratch/wine-notices.txt"
rm -f "$notices"
registry_query() {
  local status=0
  wine reg query "$@" >"$scratch/query.out" 2>&1 || status=$?
  if [ "$status" -ne 0 ] && [ ! -s "$scratch/query.out" ]; then
    echo "wine reg query $* ended with status $status and no word; asked once more" >>"$notices"
    status=0
    wine reg query "$@" >"$scratch/query.out" 2>&1 || status=$?
  fi
  cat "$scratch/query.out"
  return "$status"
}
# Absent only when the registry says so: a query that did not run proves nothing.
registry_lacks() {
  registry_query "$@" >"$scratch/lacks.out" && { cat "$scratch/lacks.out"; return 1; }
  grep -q 'Unable to find the specified registry' "$scratch/lacks.out" || { cat "$scratch/lacks.out"; return 1; }
}

user_dir="$(ls -d "$WINEPREFIX"/drive_c/users/*/AppData/Local/.. | grep -v '/Public/' | head -n 1)"
user_dir="$(cd "$user_dir" && pwd)"
install_dir="$user_dir/Local/Programs/Klangbro"
shortcut="$user_dir/Roaming/Microsoft/Windows/Start Menu/Programs/Klangbro for your computer.lnk"
roaming_data="$user_dir/Roaming/com.klangbro.companion"
local_data="$user_dir/Local/com.klangbro.companion"

# The player's data as a used program leaves it: settings, journal, backups.
mkdir -p "$roaming_data" "$local_data/backups"
printf '{"gameFolder": null}' >"$roaming_data/settings.json"
printf '{"kind":"patch"}\n' >"$roaming_data/log.jsonl"
printf 'backup' >"$local_data/backups/RESIDENT.rpf.20260101T000000Z"
printf '{}' >"$local_data/backups/originals.json"

windows_path() { echo "Z:${1//\//\\}"; }
# The system's curl.exe and PowerShell, and what Microsoft's link gives, are stand-ins that record.
system32="$WINEPREFIX/drive_c/windows/system32"
mkdir -p "$system32/WindowsPowerShell/v1.0"
cp "$stand_in" "$system32/curl.exe"
cp "$stand_in" "$system32/WindowsPowerShell/v1.0/powershell.exe"
record="$scratch/runtime-record.txt"
rm -f "$record"
export KLANGBRO_STAND_IN_RECORD="$(windows_path "$record")"
export KLANGBRO_STAND_IN_BOOTSTRAPPER="$(windows_path "$stand_in")"
export KLANGBRO_STAND_IN_RUNTIME="$(windows_path "$runtime")"
bootstrapper_link='https://go.microsoft.com/fwlink/p/?LinkId=2124703'

cp "$setup" "$scratch/klangbro-companion-setup.exe"
KLANGBRO_STAND_IN_CURL_STATUS=22 wine "$scratch/klangbro-companion-setup.exe" /S
wineserver -w
check "a failed download is tried from Microsoft's permanent link" \
  "grep -q '^curl.exe .*--output .*MicrosoftEdgeWebview2Setup.exe $bootstrapper_link\$' '$record'"
check "and nothing downloaded is checked or run" "! grep -q '^powershell.exe\\|^MicrosoftEdgeWebview2Setup.exe' '$record'"
check "the setup goes on without the runtime" "[ -f '$install_dir/klangbro-companion.exe' ]"
check "no runtime was registered" \
  "registry_lacks 'HKCU\\Software\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}'"

rm -f "$record"
wine "$scratch/klangbro-companion-setup.exe" /S
wineserver -w
check "the bootstrapper is fetched with the system's curl.exe" "grep -q '^curl.exe .*--proto =https' '$record'"
check "its signature is checked before it runs" \
  "grep -q '^powershell.exe .*Get-AuthenticodeSignature.*Microsoft Corporation.* \\[checks .*MicrosoftEdgeWebview2Setup.exe\\]' '$record'"
check "and it runs with /silent /install" "grep -q '^MicrosoftEdgeWebview2Setup.exe /silent /install\$' '$record'"
check "in that order" "[ \"\$(cut -d' ' -f1 '$record' | tr '\n' ' ')\" = 'curl.exe powershell.exe MicrosoftEdgeWebview2Setup.exe ' ]"

check "the program is installed under the user's programs folder" "[ -f '$install_dir/klangbro-companion.exe' ]"
check "the licences come along" "[ -n \"\$(ls -A '$install_dir/licences' 2>/dev/null)\" ]"
check "the uninstaller is installed" "[ -f '$install_dir/uninstall.exe' ]"
check "the Start-menu shortcut exists" "[ -f '$shortcut' ]"
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\com.klangbro.companion'
check "the uninstaller is registered for the user" \
  "registry_query '$uninstall_key' /v UninstallString | grep 'uninstall.exe'"
check "klangbro-companion: links open the program with the link" \
  "registry_query 'HKCU\\Software\\Classes\\klangbro-companion\\shell\\open\\command' | grep 'klangbro-companion.exe\" \"%1\"'"
check "the link scheme is marked as one" \
  "registry_query 'HKCU\\Software\\Classes\\klangbro-companion' /v 'URL Protocol'"
check "nothing was written for all users" \
  "registry_lacks 'HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\com.klangbro.companion'"
check "the setup carries no WebView2Loader.dll" "[ ! -e '$install_dir/WebView2Loader.dll' ]"

# The installed program finds the runtime the bootstrapper registered and opens its window.
wine "$install_dir/klangbro-companion.exe" >"$scratch/program.out" 2>"$scratch/program.err" &
program_pid=$!
check "the installed program opens its window without the loader" "wine '$probe' appears"
check "through the runtime the registry names" "grep -q 'using .*130.0.2849.80.EBWebView.x64.EmbeddedBrowserWebView.dll' '$scratch/program.err'"
wine "$probe" close >/dev/null 2>&1 || true
check "the installed program ends when its window is closed" "timeout 60 tail --pid=$program_pid -f /dev/null"
kill "$program_pid" 2>/dev/null || true
wait "$program_pid" 2>/dev/null || true
wineserver -w

wine "$install_dir/uninstall.exe" /S
wineserver -w
# The uninstaller runs from a copy in the temporary folder and may still be finishing.
deadline=$(($(date +%s) + 60))
while [ -e "$install_dir/klangbro-companion.exe" ] && [ "$(date +%s)" -lt "$deadline" ]; do sleep 0.2; done

check "the uninstaller removes the program" "[ ! -e '$install_dir/klangbro-companion.exe' ]"
check "the uninstaller removes the shortcut" "[ ! -e '$shortcut' ]"
check "the uninstaller removes its registration" "registry_lacks '$uninstall_key'"
check "the uninstaller removes the link scheme" \
  "registry_lacks 'HKCU\\Software\\Classes\\klangbro-companion'"
check "settings stay" "[ -f '$roaming_data/settings.json' ]"
check "the journal stays" "[ -f '$roaming_data/log.jsonl' ]"
check "backups stay" "[ -f '$local_data/backups/RESIDENT.rpf.20260101T000000Z' ]"
check "the records of the original copies stay" "[ -f '$local_data/backups/originals.json' ]"

[ ! -s "$notices" ] || cat "$notices"
[ "$failures" -eq 0 ]
