#!/usr/bin/env bash
# Builds the portable copy: a zip with the Windows program and its licences in one folder, to be unpacked
# anywhere and started from there. It needs no WebView2Loader.dll: the program finds Microsoft's WebView2
# runtime itself. The zip is the same bytes on every run of one commit: its files in sorted order, each with
# the commit's time (packaging/source_date.sh) in UTC and the same permissions, without extra fields.
# Usage: make_portable.sh <klangbro-companion.exe> <version> <work folder> <zip to write>
set -euo pipefail
program="$1" version="$2" work="$3" output="$4"
here="$(cd "$(dirname "$0")" && pwd)"
folder="klangbro-companion-${version}"
mkdir -p "$(dirname "$output")"
output="$(cd "$(dirname "$output")" && pwd)/$(basename "$output")"

staging="$work/portable"
rm -rf "$staging"
mkdir -p "$staging/$folder"
cp "$program" "$staging/$folder/klangbro-companion.exe"
"$here/gather_licences.sh" "$staging/$folder/licences"
date="$("$here/../source_date.sh")"
find "$staging/$folder" -type d -exec chmod 0755 {} + -o -type f -exec chmod 0644 {} +
find "$staging/$folder" -exec touch --no-dereference --date="@$date" {} +
rm -f "$output"
(cd "$staging" && find "$folder" | LC_ALL=C sort | TZ=UTC zip -q -X -@ "$output")
echo "portable copy: $output"
