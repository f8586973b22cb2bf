#!/usr/bin/env bash
# Installs the setup program silently into a private Wine prefix, checks the program, its shortcut, the
# uninstaller's registration and the klangbro-companion: links, then uninstalls and checks that the
# player's data folders are still there with everything in them.
# Usage: installer_test.sh <setup.exe> <scratch folder>
set -euo pipefail
setup="$1"
scratch="$2"

export WINEPREFIX="$scratch/wine-installer"
export LANG=C.UTF-8 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
trap 'wineserver -k 2>/dev/null || true' EXIT
wineboot -i >/dev/null 2>&1
wineserver -w

failures=0
check() {
  if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi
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

cp "$setup" "$scratch/klangbro-companion-setup.exe"
wine "$scratch/klangbro-companion-setup.exe" /S
wineserver -w

check "the program is installed under the user's programs folder" "[ -f '$install_dir/klangbro-companion.exe' ]"
check "the licences come along" "[ -n \"\$(ls -A '$install_dir/licences' 2>/dev/null)\" ]"
check "the uninstaller is installed" "[ -f '$install_dir/uninstall.exe' ]"
check "the Start-menu shortcut exists" "[ -f '$shortcut' ]"
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\com.klangbro.companion'
check "the uninstaller is registered for the user" \
  "wine reg query '$uninstall_key' /v UninstallString 2>/dev/null | grep -q 'uninstall.exe'"
check "klangbro-companion: links open the program with the link" \
  "wine reg query 'HKCU\\Software\\Classes\\klangbro-companion\\shell\\open\\command' 2>/dev/null | grep -q 'klangbro-companion.exe\" \"%1\"'"
check "the link scheme is marked as one" \
  "wine reg query 'HKCU\\Software\\Classes\\klangbro-companion' /v 'URL Protocol' >/dev/null 2>&1"
check "nothing was written for all users" \
  "! wine reg query 'HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\com.klangbro.companion' >/dev/null 2>&1"

wine "$install_dir/uninstall.exe" /S
wineserver -w
# The uninstaller runs from a copy in the temporary folder and may still be finishing.
for _ in $(seq 1 50); do [ -e "$install_dir/klangbro-companion.exe" ] || break; sleep 0.2; done

check "the uninstaller removes the program" "[ ! -e '$install_dir/klangbro-companion.exe' ]"
check "the uninstaller removes the shortcut" "[ ! -e '$shortcut' ]"
check "the uninstaller removes its registration" "! wine reg query '$uninstall_key' >/dev/null 2>&1"
check "the uninstaller removes the link scheme" \
  "! wine reg query 'HKCU\\Software\\Classes\\klangbro-companion' >/dev/null 2>&1"
check "settings stay" "[ -f '$roaming_data/settings.json' ]"
check "the journal stays" "[ -f '$roaming_data/log.jsonl' ]"
check "backups stay" "[ -f '$local_data/backups/RESIDENT.rpf.20260101T000000Z' ]"
check "the records of the original copies stay" "[ -f '$local_data/backups/originals.json' ]"

[ "$failures" -eq 0 ]
