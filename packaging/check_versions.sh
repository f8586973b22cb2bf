#!/usr/bin/env bash
# Fails unless every text that names the program's version names the project's version (project() in
# CMakeLists.txt, which the code and the Windows version resource take through klangbro_version.h): the
# changelog's newest entry, the metainfo's newest release, the manual page and the file names the README
# gives. Prints each mismatch.
# Usage: check_versions.sh [source folder]
set -euo pipefail
root="$(cd "${1:-$(dirname "$0")/..}" && pwd)"
linux="$root/config/linux"

version="$(sed -n 's/^project([a-z_]* VERSION \([0-9][0-9.]*\) .*/\1/p' "$root/CMakeLists.txt" | head -n 1)"
if [ -z "$version" ]; then
  echo "CMakeLists.txt names no project version" >&2
  exit 1
fi

mismatches=0
expect() {  # <what> <version found>
  if [ "$2" != "$version" ]; then
    echo "$1 names version \"$2\", the project $version" >&2
    mismatches=$((mismatches + 1))
  fi
}
expect "the changelog's newest entry" "$(sed -n '1s/^klangbro-companion (\([^)]*\)).*/\1/p' "$linux/changelog")"
expect "the metainfo's newest release" \
  "$(grep -o '<release version="[^"]*"' "$linux/com.klangbro.companion.metainfo.xml" | head -n 1 | cut -d'"' -f2)"
expect "the manual page" "$(awk '$1 == ".TH" { print $5; exit }' "$linux/klangbro-companion.1")"
while IFS= read -r named; do
  expect "the README's $named" "$(sed 's/^klangbro-companion[-_]\([0-9][0-9.]*[0-9]\).*/\1/' <<<"$named")"
done < <(grep -o 'klangbro-companion[-_][0-9][0-9.]*[0-9][-_.a-z0-9]*' "$root/README.md" | sort -u)
[ "$mismatches" -eq 0 ] || exit 1
echo "version $version everywhere"
