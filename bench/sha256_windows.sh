#!/usr/bin/env bash
# SHA-256 through Windows' CNG (sha256_bench.exe under Wine) against openssl on Linux, on the same file in the
# page cache. Under Wine the figure is only indicative of Windows itself.
# Usage: bench/sha256_windows.sh WINDOWS_BUILD_FOLDER [megabytes, default 256]
set -euo pipefail
build="$(cd "$1" && pwd)"
megabytes="${2:-256}"
export WINEPREFIX="$build/wine-prefix" LANG=C.UTF-8 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
file="$(mktemp /tmp/klangbro-sha256-bench.XXXXXX)"
trap 'rm -f "$file"; wineserver -k 2>/dev/null || true' EXIT
head -c "$((megabytes * 1048576))" /dev/urandom > "$file"
mkdir -p "$WINEPREFIX"
wineserver -p
wine cmd /c exit >/dev/null 2>&1 || true

best_ns=0
for run in 1 2 3 4 5; do
  start=$(date +%s%N)
  theirs="$(openssl dgst -sha256 -r "$file" | cut -c1-64)"
  took=$(( $(date +%s%N) - start ))
  if [ "$best_ns" -eq 0 ] || [ "$took" -lt "$best_ns" ]; then best_ns=$took; fi
done
echo "file: $megabytes MiB (in the page cache)"
cng="$(wine "$build/bench/sha256_bench.exe" --file "$(winepath -w "$file")" | tr -d '\r')"
echo "CNG under Wine, $cng"
awk -v mib="$megabytes" -v ns="$best_ns" -v digest="$theirs" \
  'BEGIN { printf "openssl dgst -sha256: %8.1f MiB/s  %s\n", mib / (ns / 1e9), digest }'
case "$cng" in *"$theirs"*) echo "digests agree" ;; *) echo "digests DIFFER"; exit 1 ;; esac
