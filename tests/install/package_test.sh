#!/usr/bin/env bash
# Installs the program as a desktop program and takes it out again, touching nothing of the machine's own:
#  1. cmake --install under a scratch prefix; the menu entry and the metainfo pass their validators;
#  2. the Debian package (CPack) with dependencies from the linked libraries; lintian finds no errors;
#  3. dpkg installs it into a scratch root, where the files sit where the desktop looks for them and the
#     program is stripped, naming its symbol file;
#  4. the installed program starts under a virtual X server with the window class of its menu entry, and the
#     desktop's handler for klangbro-companion:open brings its window to the front without a second process;
#  5. dpkg removes it and its files are gone.
# Usage: package_test.sh <build folder> <close_window>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(realpath "$1")"
closer="$(realpath "$2")"

if [ -z "${KLANGBRO_IN_XVFB:-}" ]; then
  KLANGBRO_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x900x24" "$0" "$build" "$closer"
fi

. "$here/../shell/window_session.sh"
. "$here/../shell/window_stacking.sh"
session_start
work="$session_dir/work"
mkdir -p "$work"
trap 'uncover; session_end' EXIT
fail() {
  echo "FAILED: $*"
  [ -f "$session_dir/stderr" ] && { echo "--- program's standard error:"; cat "$session_dir/stderr"; }
  exit 1
}
app=com.klangbro.companion
installed_files=(
  bin/klangbro-companion
  share/applications/$app.desktop
  share/metainfo/$app.metainfo.xml
  share/icons/hicolor/16x16/apps/$app.png share/icons/hicolor/24x24/apps/$app.png
  share/icons/hicolor/32x32/apps/$app.png share/icons/hicolor/48x48/apps/$app.png
  share/icons/hicolor/64x64/apps/$app.png share/icons/hicolor/256x256/apps/$app.png
  share/icons/hicolor/scalable/apps/$app.svg
  share/man/man1/klangbro-companion.1.gz
  share/doc/klangbro-companion/copyright share/doc/klangbro-companion/changelog.gz
)

echo "== 1. cmake --install under a prefix"
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || fail "cmake --install: $(cat "$work/install.log")"
for file in "${installed_files[@]}"; do [ -f "$prefix/$file" ] || fail "not installed: $file"; done
desktop-file-validate "$prefix/share/applications/$app.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/$app.metainfo.xml" || fail "appstreamcli validate"
for size in 16 24 32 48 64 256; do
  identify -format '%wx%h' "$prefix/share/icons/hicolor/${size}x${size}/apps/$app.png" | grep -qx "${size}x${size}" ||
    fail "the ${size}x${size} icon has another size"
done

echo "== 2. the Debian package"
cpack --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 || fail "cpack: $(cat "$work/cpack.log")"
deb="$(ls "$work"/package/klangbro-companion_*.deb)"
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
for library in libc6 libgtk-3-0 libwebkit2gtk-4.1-0 libssl3; do
  echo "$depends" | grep -q "\b$library\b" || fail "the package does not depend on $library"
done
# A library package named after its version on one system only would keep the package off the others.
! grep -q 'libyaml-cpp' <<<"$depends" || fail "the package depends on yaml-cpp's versioned library"
lintian --fail-on error --tag-display-limit 0 "$deb" | tee "$work/lintian.log" || fail "lintian reports errors"

echo "== 3. dpkg into a scratch root"
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
force=(--force-depends)  # the scratch root holds none of the libraries; the machine's own are used
[ "$(id -u)" = 0 ] || force+=(--force-not-root)
dpkg --root="$root" "${force[@]}" -i "$deb" >"$work/dpkg.log" 2>&1 || fail "dpkg -i: $(cat "$work/dpkg.log")"
for file in "${installed_files[@]}"; do [ -f "$root/usr/$file" ] || fail "not in the package: /usr/$file"; done
sections="$(readelf -S -W "$root/usr/bin/klangbro-companion")"
! grep -q ' \.\(symtab\|debug_[a-z]*\) ' <<<"$sections" || fail "the packaged program is not stripped"
grep -q ' \.gnu_debuglink ' <<<"$sections" || fail "the packaged program names no symbol file"
icon="$(sed -n 's/^Icon=//p' "$root/usr/share/applications/$app.desktop")"
[ -f "$root/usr/share/icons/hicolor/48x48/apps/$icon.png" ] || fail "the menu entry's icon $icon is not in the theme"

echo "== 4. the installed program"
exe="$root/usr/bin/klangbro-companion"
export XDG_DATA_DIRS="$root/usr/share:/usr/local/share:/usr/share" PATH="$root/usr/bin:$PATH"
# What the desktop's trigger does on a real system: the scheme handler becomes known.
update-desktop-database "$root/usr/share/applications"
grep -q "x-scheme-handler/klangbro-companion=$app.desktop" "$root/usr/share/applications/mimeinfo.cache" ||
  fail "the menu entry does not register the link scheme"
start_companion "$exe"
wait_for_window 60 || fail "the installed program showed no window"
wm_class="$(xprop -id "$(window_id)" WM_CLASS)"
entry_class="$(sed -n 's/^StartupWMClass=//p' "$root/usr/share/applications/$app.desktop")"
[ "$wm_class" = "WM_CLASS(STRING) = \"$entry_class\", \"$entry_class\"" ] ||
  fail "the window's class ($wm_class) is not the menu entry's ($entry_class)"
echo "window class: $wm_class"

cover_window
xdg-open klangbro-companion:open >"$work/xdg-open.log" 2>&1 || fail "xdg-open: $(cat "$work/xdg-open.log")"
wait_until 15 window_above_cover || fail "opening klangbro-companion:open did not bring the window to the front"
one_program_runs() { [ "$(programs_running "$exe")" = 1 ]; }
wait_until 10 one_program_runs || fail "$(programs_running "$exe") programs run after the link"
companion_running || fail "the program ended when the link was opened"
uncover

"$closer" "$(window_id)" || fail "could not ask the window to close"
wait_until 20 eval '! companion_running' || fail "the program still runs after its window was closed"
companion_pid=""

echo "== 5. dpkg removes it"
dpkg --root="$root" "${force[@]}" -r klangbro-companion >"$work/dpkg-remove.log" 2>&1 ||
  fail "dpkg -r: $(cat "$work/dpkg-remove.log")"
for file in "${installed_files[@]}"; do [ ! -e "$root/usr/$file" ] || fail "left behind: /usr/$file"; done
echo "PASSED"
