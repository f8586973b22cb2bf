#!/usr/bin/env bash
# Gathers the licences of what the Windows program is built from and carries inside it (statically linked or
# header-only) into a folder, for the setup program and the portable copy alike.
# Usage: gather_licences.sh <folder>
set -euo pipefail
licences="$1"
rm -rf "$licences"
mkdir -p "$licences"
for package in libboost1.74-dev nlohmann-json3-dev mingw-w64-common gcc-mingw-w64-base; do
  if [ -f "/usr/share/doc/$package/copyright" ]; then
    cp "/usr/share/doc/$package/copyright" "$licences/$package.txt"
  fi
done
