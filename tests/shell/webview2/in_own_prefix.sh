#!/usr/bin/env bash
# Runs a command in a Wine prefix of its own whose Wine server starts with the display the command gets: a
# server started earlier without a display (as for the console tests) gives windows other frame metrics.
# Usage: in_own_prefix.sh <prefix folder> <command...>
set -uo pipefail
export WINEPREFIX="$1"
shift
export LANG=C.UTF-8 LC_ALL=C.UTF-8 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
# A run that was ended from outside (a timeout) can leave its programs and server behind in the prefix: the
# command would meet them (a program already holding its lock) instead of starting afresh.
wineserver -k 2>/dev/null || true
"$@"
status=$?
wineserver -k 2>/dev/null || true
exit "$status"
