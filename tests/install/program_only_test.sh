#!/usr/bin/env bash
# The README's install path as a new user takes it: a fresh build folder in which only the program's target is
# built (as scripts/run does), then cmake --install into a scratch prefix and cpack. The installed tree must
# equal the one a full build installs, file for file and byte for byte.
# Usage: program_only_test.sh <source folder> <full build folder> <build type> <warnings as errors: ON|OFF>
#        <compiler launcher or "">
set -euo pipefail
source_dir="$(realpath "$1")"
full="$(realpath "$2")"
build_type="$3"
warnings_as_errors="$4"
launcher="$5"
# A sibling of the full build, so that a compiler cache sees the same relative paths and the build is quick.
fresh="$full-program-only"
work="$(mktemp -d)"
trap 'rm -rf "$work" "$fresh"' EXIT
fail() {
  echo "FAILED: $*"
  exit 1
}

rm -rf "$fresh"
echo "== configure a fresh build folder and build only the program's target"
cmake -S "$source_dir" -B "$fresh" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" \
  -DKLANGBRO_WARNINGS_AS_ERRORS="$warnings_as_errors" \
  ${launcher:+-DCMAKE_CXX_COMPILER_LAUNCHER="$launcher"} >"$work/configure.log" 2>&1 ||
  fail "configure: $(tail -20 "$work/configure.log")"
cmake --build "$fresh" --target klangbro-companion -j 2 >"$work/build.log" 2>&1 ||
  fail "build: $(tail -40 "$work/build.log")"

echo "== cmake --install from it and from the full build"
cmake --install "$fresh" --prefix "$work/program-only" >"$work/install.log" 2>&1 ||
  fail "cmake --install after building only the program: $(cat "$work/install.log")"
cmake --install "$full" --prefix "$work/full" >"$work/install-full.log" 2>&1 ||
  fail "cmake --install of the full build: $(cat "$work/install-full.log")"
tree_of() { (cd "$1" && find . -type f -o -type l | sort); }
if ! diff <(tree_of "$work/full") <(tree_of "$work/program-only") >"$work/tree.diff"; then
  fail "the installed trees differ (< full build, > program only):
$(cat "$work/tree.diff")"
fi
# Every file the same bytes, the program too: no build folder's path ends up in it.
while read -r file; do
  cmp -s "$work/full/$file" "$work/program-only/$file" || fail "$file differs from the full build's"
done < <(tree_of "$work/full")
echo "$(tree_of "$work/full" | wc -l) files installed, the same as a full build's"

echo "== cpack from the same folder"
(cd "$fresh" && cpack >"$work/cpack.log" 2>&1) || fail "cpack after building only the program: $(cat "$work/cpack.log")"
package="$(ls "$fresh"/klangbro-companion_*_amd64.deb)"
contents="$(dpkg-deb -c "$package")"
grep -q 'usr/share/man/man1/klangbro-companion.1.gz' <<<"$contents" || fail "the package lacks the manual page"
grep -q 'usr/share/doc/klangbro-companion/changelog.gz' <<<"$contents" || fail "the package lacks the changelog"
echo "PASSED: $(basename "$package")"
