#!/usr/bin/env bash
# Builds the per-user setup program from the Windows program: fetches and checks WebView2Loader.dll (or
# says why it cannot and goes on without it), gathers the licences, and runs makensis. With
# --without-loader it leaves the loader out (the program finds the runtime itself), as the tests want.
# The setup is the same bytes on every run of one commit: every file it carries has the commit's time
# (packaging/source_date.sh), and the licences go in in sorted order.
# Usage: make_setup.sh [--without-loader] <klangbro-companion.exe> <version> <work folder> <setup.exe to write>
set -euo pipefail
with_loader=1
if [ "${1:-}" = "--without-loader" ]; then
  with_loader=0
  shift
fi
program="$1" version="$2" work="$3" output="$4"
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"

mkdir -p "$work"
[ "$with_loader" = 0 ] || "$root/scripts/fetch-webview2-loader" "$work/loader"

# What the setup carries, copied so that each file can take the commit's time.
files="$work/files"
rm -rf "$files"
mkdir -p "$files"
cp "$program" "$files/klangbro-companion.exe"
licences="$files/licences"
"$here/gather_licences.sh" "$licences"
loader=()
if [ "$with_loader" = 1 ] && [ -f "$work/loader/WebView2Loader.dll" ]; then
  cp "$work/loader/WebView2-LICENSE.txt" "$licences/Microsoft.Web.WebView2.txt"
  cp "$work/loader/WebView2Loader.dll" "$files/WebView2Loader.dll"
  loader=("-DLOADER=$files/WebView2Loader.dll")
fi
date="$("$root/packaging/source_date.sh")"
find "$files" -type f -exec chmod 0644 {} +
find "$files" -exec touch --no-dereference --date="@$date" {} +
licence_files="$work/licence_files.nsh"
: >"$licence_files"
while IFS= read -r licence; do
  echo "File \"$licences/$licence\"" >>"$licence_files"
done < <(cd "$licences" && find . -maxdepth 1 -type f -printf '%P\n' | LC_ALL=C sort)

# The places where the program looks for the WebView2 runtime, for the setup to ask the same.
"$here/webview2_places.sh" "$root/src/shell/runtime_search.h" "$work/webview2_places.nsh"

makensis -V2 -NOCD "-DPROGRAM=$files/klangbro-companion.exe" "-DLICENCE_FILES=$licence_files" "-DOUTFILE=$output" \
  "-DVERSION=$version" "-DWEBVIEW2_PLACES=$work/webview2_places.nsh" "${loader[@]}" "$here/klangbro-companion.nsi"
if [ ${#loader[@]} -gt 0 ]; then
  echo "setup program: $output (klangbro-companion.exe, WebView2Loader.dll $(cat "$work/loader/version"), licences)"
else
  echo "setup program: $output (klangbro-companion.exe and licences, without WebView2Loader.dll)"
fi
