#!/usr/bin/env bash
# Prints the time that every file in the packages carries, in seconds since 1970: SOURCE_DATE_EPOCH when it
# is set, else the time of the source's last commit, so that two builds of one commit are the same bytes.
# Outside a git checkout (a source archive) it is the time of CMakeLists.txt.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
  echo "$SOURCE_DATE_EPOCH"
elif git -C "$root" rev-parse --git-dir >/dev/null 2>&1; then
  git -C "$root" log -1 --format=%ct
else
  stat -c %Y "$root/CMakeLists.txt"
fi
