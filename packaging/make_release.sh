#!/usr/bin/env bash
# Makes the release's files from a Linux build and a Windows build of one commit, both built by the test
# command (scripts/test) with the flags it tests: in <out> exactly
#   klangbro-companion_<version>_amd64.deb                  (CPack, the program stripped)
#   klangbro-companion-<version>-setup.exe                  (NSIS, with WebView2Loader.dll when it was fetched)
#   klangbro-companion-<version>-portable.zip
#   klangbro-companion-<version>-debug-symbols.tar.xz       (the data split off both programs)
#   SHA256SUMS                                              (sha256sum's format, over the other four)
# Every file carries the commit's time (packaging/source_date.sh), so two runs on one commit are the same
# bytes. Before it packages it checks what a player's system depends on: each program at most 8 MiB as
# shipped, the Linux program asking for no glibc symbol newer than 2.35 (Debian 12, Ubuntu 22.04 and 24.04),
# no folder of the build machine in any program or symbol file, and one version everywhere.
# Usage: make_release.sh <Linux build folder> <Windows build folder> <out>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
linux="$(cd "$1" && pwd)"
windows="$(cd "$2" && pwd)"
mkdir -p "$3"
out="$(cd "$3" && pwd)"
fail() {
  echo "make_release: $*" >&2
  exit 1
}

project_version() { sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$1/CMakeCache.txt"; }
version="$(project_version "$linux")"
[ -n "$version" ] || fail "$linux is not a configured build folder"
[ "$(project_version "$windows")" = "$version" ] ||
  fail "the Windows build ($windows) is of version $(project_version "$windows"), the Linux build of $version"
"$here/check_versions.sh" "$root" >/dev/null || fail "the version is not the same everywhere"

deb="klangbro-companion_${version}_amd64.deb"
setup="klangbro-companion-${version}-setup.exe"
portable="klangbro-companion-${version}-portable.zip"
symbols="klangbro-companion-${version}-debug-symbols.tar.xz"
release_files=("$deb" "$setup" "$portable" "$symbols" SHA256SUMS)

# OUT ends up holding the release and nothing else; a folder with other files in it is not emptied.
for file in "$out"/* "$out"/.[!.]* "$out"/..?*; do
  [ -e "$file" ] || continue
  name="$(basename "$file")"
  [[ " ${release_files[*]} " == *" $name "* ]] || fail "$out holds $name, which is not a release file: choose an empty folder"
  rm -f "$file"
done

linux_program="$linux/shipped/klangbro-companion"
linux_window="$linux/shipped/klangbro-companion-window.so"
windows_program="$windows/shipped/klangbro-companion.exe"
shipped_files=("$linux_program" "$linux_program.debug" "$linux_window" "$linux_window.debug" "$windows_program"
  "$windows_program.debug")
for file in "${shipped_files[@]}"; do
  [ -f "$file" ] || fail "$file is missing: build both folders first (scripts/test)"
done

largest=$((8 * 1024 * 1024))
for program in "$linux_program" "$windows_program"; do
  size="$(stat -c %s "$program")"
  [ "$size" -le "$largest" ] || fail "$(basename "$program") is $size bytes as shipped, more than 8 MiB"
done
newest_glibc="$(objdump -T "$linux_program" "$linux_window" | grep -o 'GLIBC_[0-9][0-9.]*' | sed 's/GLIBC_//' | sort -V | tail -n 1)"
[ "$(printf '%s\n' "$newest_glibc" 2.35 | sort -V | tail -n 1)" = 2.35 ] ||
  fail "the Linux program needs glibc $newest_glibc, newer than Ubuntu 22.04's 2.35"
for file in "${shipped_files[@]}"; do
  for folder in "$root" "$linux" "$windows"; do
    ! grep -qF "$folder" "$file" || fail "$file names the build machine's folder $folder"
  done
done
names_symbol_file() {  # <objdump> <program>
  # (grep reads on to the end: with pipefail, a grep that stops at its match would fail the pipe.)
  "$1" -h "$2" | grep ' \.gnu_debuglink ' >/dev/null && strings -a "$2" | grep -x "$(basename "$2").debug" >/dev/null
}
names_symbol_file objdump "$linux_program" || fail "the Linux program does not name its symbol file"
names_symbol_file objdump "$linux_window" || fail "the Linux window module does not name its symbol file"
names_symbol_file x86_64-w64-mingw32-objdump "$windows_program" || fail "the Windows program does not name its symbol file"

date="$("$here/source_date.sh")"
export SOURCE_DATE_EPOCH="$date"
work="$linux/release-work"
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

# The Debian package: CPack takes SOURCE_DATE_EPOCH for every time in it. Its program must be the one whose
# symbols the archive carries.
cpack --config "$linux/CPackConfig.cmake" -B "$work/deb" >"$work/cpack.log" 2>&1 || fail "cpack: $(cat "$work/cpack.log")"
mv "$work/deb/$deb" "$out/$deb"
dpkg-deb --fsys-tarfile "$out/$deb" | tar -xO ./usr/bin/klangbro-companion | cmp -s - "$linux_program" ||
  fail "the package's program is not the shipped build's"
dpkg-deb --fsys-tarfile "$out/$deb" | tar -xO ./usr/lib/klangbro-companion/window/klangbro-companion-window.so |
  cmp -s - "$linux_window" || fail "the package's window module is not the shipped build's"

"$here/windows/make_portable.sh" "$windows_program" "$version" "$work" "$out/$portable" >/dev/null
# The setup's work folder is the build's own, where a fetched SDK package is kept between runs.
"$here/windows/make_setup.sh" "$windows_program" "$version" "$windows/setup" "$out/$setup"

# The symbols, as a player's crash report needs them: beside each program's name, the file its debug link names.
folder="klangbro-companion-${version}-debug-symbols"
mkdir -p "$work/symbols/$folder/linux" "$work/symbols/$folder/windows"
cp "$linux_program.debug" "$linux_window.debug" "$work/symbols/$folder/linux/"
cp "$windows_program.debug" "$work/symbols/$folder/windows/"
find "$work/symbols/$folder" -type d -exec chmod 0755 {} + -o -type f -exec chmod 0644 {} +
# Compressed in blocks of a fixed size: the same bytes with any number of threads above one.
tar --create --directory "$work/symbols" --sort=name --format=gnu --mtime="@$date" --owner=0 --group=0 \
  --numeric-owner "$folder" | xz -6 --threads=4 --block-size=24MiB >"$out/$symbols"

(cd "$out" && sha256sum "$deb" "$setup" "$portable" "$symbols" >SHA256SUMS && sha256sum --check --quiet SHA256SUMS) ||
  fail "the checksums do not check"
touch --date="@$date" "${release_files[@]/#/$out/}"

echo "release $version in $out ($(date -u -d "@$date" +%Y-%m-%dT%H:%M:%SZ), the last commit's time):"
for file in "${release_files[@]}"; do
  printf '  %-52s %10s bytes\n' "$file" "$(stat -c %s "$out/$file")"
done
printf '  %-52s %10s bytes\n' "(Linux program as shipped)" "$(stat -c %s "$linux_program")" \
  "(Windows program as shipped)" "$(stat -c %s "$windows_program")"
echo "  the Linux program's newest glibc symbol version: $newest_glibc"
