#!/usr/bin/env bash
# The cold start: the program starts with nothing of its own in the page cache (the executable, the shared
# libraries it loads and both archives of a synthetic game, a 256 MiB RESIDENT.rpf and a 64 MiB
# WEAPONS_PLAYER.rpf, each with a record of its original, so that their states need a hash), under a virtual X
# server. Printed per run, in milliseconds after the launch: process start (its instance lock appears), bridge
# serving (bridge.json written), states known (GET /status answered with both archives' states), window shown
# (the window mapped); beside a cold `cat` of both archives and the mark for bridge serving with both states:
# twice the cold cat plus 100 ms.
#   bench/cold_start.sh [build folder] [runs, default 5]
# The page cache is emptied file by file (posix_fadvise DONTNEED through dd's nocache flag), which leaves the
# rest of a shared machine's cache alone; KLANGBRO_DROP_ALL=1 drops the whole cache instead (root only).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath "${1:-$root/build/release}")"
runs="${2:-5}"
exe="$build/klangbro-companion"
maker="$build/bench/make_archive"
[ -x "$exe" ] && [ -x "$maker" ] || { echo "build klangbro-companion and make_archive in $build first" >&2; exit 2; }

if [ -z "${KLANGBRO_IN_XVFB:-}" ]; then
  KLANGBRO_IN_XVFB=1 LIBGL_ALWAYS_SOFTWARE=1 exec xvfb-run -a -s "-screen 0 1280x900x24" "$0" "$build" "$runs"
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/klangbro-cold-start.XXXXXX")"
companion_pid=""
finish() {
  if [ -n "$companion_pid" ]; then kill "$companion_pid" 2>/dev/null || true; wait "$companion_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap finish EXIT

export HOME="$work/home"
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME XDG_RUNTIME_DIR WAYLAND_DISPLAY \
  DBUS_SESSION_BUS_ADDRESS
data_dir="$HOME/.config/com.klangbro.companion"
local_dir="$HOME/.local/share/com.klangbro.companion"
sfx="$work/game/x64/audio/sfx"
mkdir -p "$data_dir" "$local_dir/backups" "$sfx"
"$maker" 256M "$sfx/RESIDENT.rpf" --seed 1 >/dev/null
"$maker" 64M "$sfx/WEAPONS_PLAYER.rpf" --seed 2 >/dev/null
archives=("$sfx/RESIDENT.rpf" "$sfx/WEAPONS_PLAYER.rpf")

record() {
  local path="$1" key
  # Records are filed under the archive's path with backslashes, in lower case.
  key="$(tr '/A-Z' '\\a-z' <<<"$path")"
  key="${key//\\/\\\\}"
  printf '  "%s": {\n    "path": "%s",\n    "sha256": "%s",\n    "takenAt": "2027-01-01T00:00:00Z",\n    "length": %s\n  }' \
    "$key" "$path" "$(sha256sum "$path" | cut -d' ' -f1)" "$(stat -c %s "$path")"
}
{
  printf '{\n'
  record "${archives[0]}"
  printf ',\n'
  record "${archives[1]}"
  printf '\n}'
} >"$local_dir/backups/originals.json"
printf '{\n  "gameFolder": "%s",\n  "language": "en",\n  "port": null,\n  "tokens": []\n}' "$work/game" \
  >"$data_dir/settings.json"

# The program's own files: the executable, its window module (on Linux) and every shared library they load.
program_files=("$exe")
[ -f "$build/klangbro-companion-window.so" ] && program_files+=("$build/klangbro-companion-window.so")
while read -r library; do program_files+=("$(readlink -f "$library")"); done < <(
  ldd "${program_files[@]}" | awk '$3 ~ /^\// { print $3 }' | sort -u)

drop_method="posix_fadvise(DONTNEED) on ${#program_files[@]} program files and both archives"
if [ -n "${KLANGBRO_DROP_ALL:-}" ]; then drop_method="echo 3 > /proc/sys/vm/drop_caches"; fi
drop_cold() {
  sync
  if [ -n "${KLANGBRO_DROP_ALL:-}" ]; then
    echo 3 >/proc/sys/vm/drop_caches
    return
  fi
  local file
  for file in "${archives[@]}" "${program_files[@]}"; do dd if="$file" iflag=nocache count=0 status=none; done
}
# Checks that the archives really left the cache (fincore prints the resident bytes).
cached_bytes() { fincore -b -n -o RES "$@" 2>/dev/null | awk '{ sum += $1 } END { print sum + 0 }'; }

now_ns() { date +%s%N; }
mtime_ns() { stat -c %.9Y "$1" | tr -d .; }
ms_since() { echo $((($2 - $1) / 1000000)); }

# The program's window: the top-level X window of the configured inner size, once mapped.
window_mapped() {
  local id
  id="$(xwininfo -root -tree 2>/dev/null | awk '/ 1040x760\+/ { print $1; exit }')"
  [ -n "$id" ] && xwininfo -id "$id" 2>/dev/null | grep -q "Map State: IsViewable"
}

cold_cat_ms() {
  drop_cold
  local started finished
  started="$(now_ns)"
  cat "${archives[@]}" >/dev/null
  finished="$(now_ns)"
  ms_since "$started" "$finished"
}

one_start() {
  rm -f "$data_dir/instance.lock" "$local_dir/instance.lock" "$data_dir/bridge.json"
  drop_cold
  local left launched port reply states_at window_at="" deadline
  left="$(cached_bytes "${archives[@]}")"
  launched="$(now_ns)"
  "$exe" >"$work/stdout" 2>"$work/stderr" &
  companion_pid=$!
  deadline=$((launched + 60000000000))
  until [ -s "$data_dir/bridge.json" ]; do
    kill -0 "$companion_pid" 2>/dev/null || { echo "the program ended: $(cat "$work/stderr")" >&2; exit 1; }
    [ "$(now_ns)" -lt "$deadline" ] || { echo "no bridge.json after a minute" >&2; exit 1; }
  done
  port="$(sed -n 's/.*"port": *\([0-9][0-9]*\).*/\1/p' "$data_dir/bridge.json")"
  reply="$(curl -s --max-time 60 "http://127.0.0.1:$port/status")"
  states_at="$(now_ns)"
  until window_mapped; do
    kill -0 "$companion_pid" 2>/dev/null || { echo "the program ended: $(cat "$work/stderr")" >&2; exit 1; }
    [ "$(now_ns)" -lt "$deadline" ] || break
    sleep 0.005
  done
  window_mapped && window_at="$(now_ns)"
  local states
  states="$(grep -o '"state":"[a-z]*"' <<<"$reply" | cut -d'"' -f4 | tr '\n' ' ')"
  printf '%8s %10s %10s %10s %10s   %s(%s bytes of the archives cached at launch)\n' "$1" \
    "$(ms_since "$launched" "$(mtime_ns "$data_dir/instance.lock")")" \
    "$(ms_since "$launched" "$(mtime_ns "$data_dir/bridge.json")")" "$(ms_since "$launched" "$states_at")" \
    "${window_at:+$(ms_since "$launched" "$window_at")}" "$states" "$left"
  echo "$(ms_since "$launched" "$states_at")" >>"$work/states_ms"
  kill "$companion_pid"
  wait "$companion_pid" 2>/dev/null || true
  companion_pid=""
}

echo "cache emptied by: $drop_method; load average: $(cut -d' ' -f1-3 /proc/loadavg)"
cats=()
for _ in 1 2 3; do cats+=("$(cold_cat_ms)"); done
best_cat="$(printf '%s\n' "${cats[@]}" | sort -n | head -1)"
echo "cold cat of both archives (320 MiB): ${cats[*]} ms, best $best_cat ms"
echo "mark for bridge serving with both states: 2 x $best_cat + 100 = $((2 * best_cat + 100)) ms"
echo
printf '%8s %10s %10s %10s %10s   %s\n' run process bridge states window "states, ms after launch"
for run in $(seq 1 "$runs"); do one_start "$run"; done
median="$(sort -n "$work/states_ms" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')"
echo "median bridge serving with both states: $median ms (mark $((2 * best_cat + 100)) ms)"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
