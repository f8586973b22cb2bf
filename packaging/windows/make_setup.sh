#!/usr/bin/env bash
# Builds the per-user setup program from the Windows program: fetches and checks WebView2Loader.dll (or
# says why it cannot and goes on without it), gathers the licences, and runs makensis.
# Usage: make_setup.sh <klangbro-companion.exe> <version> <work folder> <setup.exe to write>
set -euo pipefail
program="$1" version="$2" work="$3" output="$4"
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"

mkdir -p "$work"
"$root/scripts/fetch-webview2-loader" "$work/loader"

licences="$work/licences"
rm -rf "$licences"
mkdir -p "$licences"
# What the program is built from and carries inside it (statically linked or header-only).
for package in libboost1.74-dev nlohmann-json3-dev mingw-w64-common gcc-mingw-w64-base; do
  if [ -f "/usr/share/doc/$package/copyright" ]; then
    cp "/usr/share/doc/$package/copyright" "$licences/$package.txt"
  fi
done
loader=()
if [ -f "$work/loader/WebView2Loader.dll" ]; then
  cp "$work/loader/WebView2-LICENSE.txt" "$licences/Microsoft.Web.WebView2.txt"
  loader=("-DLOADER=$work/loader/WebView2Loader.dll")
fi

makensis -V2 -NOCD "-DPROGRAM=$program" "-DLICENCES=$licences" "-DOUTFILE=$output" "-DVERSION=$version" \
  "${loader[@]}" "$here/klangbro-companion.nsi"
echo "setup program: $output"
