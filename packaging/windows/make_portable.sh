#!/usr/bin/env bash
# Builds the portable copy: a zip with the Windows program and its licences in one folder, to be unpacked
# anywhere and started from there. It needs no WebView2Loader.dll: the program finds Microsoft's WebView2
# runtime itself.
# Usage: make_portable.sh <klangbro-companion.exe> <version> <work folder> <zip to write>
set -euo pipefail
program="$1" version="$2" work="$3" output="$4"
here="$(cd "$(dirname "$0")" && pwd)"
folder="klangbro-companion-${version}"

staging="$work/portable"
rm -rf "$staging"
mkdir -p "$staging/$folder"
cp "$program" "$staging/$folder/klangbro-companion.exe"
"$here/gather_licences.sh" "$staging/$folder/licences"
rm -f "$output"
(cd "$staging" && zip -q -r -X "$output" "$folder")
echo "portable copy: $output"
