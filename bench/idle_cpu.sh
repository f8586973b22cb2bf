#!/usr/bin/env bash
# The window at rest: the program runs under a virtual X server (software rendering) on a demo game, and once
# its page has painted and settled, the CPU time that the program and each of its web processes use over the
# given number of seconds is printed as a share of one core, with the load average beside it.
#   bench/idle_cpu.sh [build folder] [seconds]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath "${1:-$root/build/release}")"
seconds="${2:-60}"
exe="$build/klangbro-companion"
demo="$build/bench/make_demo_game"
[ -x "$exe" ] && [ -x "$demo" ] || { echo "build klangbro-companion and make_demo_game in $build first" >&2; exit 2; }

if [ -z "${KLANGBRO_IN_XVFB:-}" ]; then
  KLANGBRO_IN_XVFB=1 LIBGL_ALWAYS_SOFTWARE=1 exec xvfb-run -a -s "-screen 0 1280x900x24" "$0" "$build" "$seconds"
fi

. "$root/tests/shell/window_session.sh"
session_start
game="$session_dir/game"
"$demo" "$game" >/dev/null
prepare_language en "$game"
start_companion "$exe"
wait_for_painted_window "$session_dir/window.png" 60 || { echo "the window did not paint" >&2; exit 1; }
# The first listing and the fonts settle within moments of the first paint.
sleep 5

ticks_per_second="$(getconf CLK_TCK)"
# utime + stime of a process, in clock ticks.
cpu_ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }

watched=("$companion_pid" $(pgrep -P "$companion_pid" || true))
declare -A before
for pid in "${watched[@]}"; do before[$pid]="$(cpu_ticks "$pid")"; done
load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
sleep "$seconds"
load_after="$(cut -d' ' -f1-3 /proc/loadavg)"

echo "idle for ${seconds} s; load average before: $load_before, after: $load_after"
for pid in "${watched[@]}"; do
  [ -r "/proc/$pid/stat" ] || continue
  used=$(($(cpu_ticks "$pid") - before[$pid]))
  awk -v name="$(cat "/proc/$pid/comm")" -v used="$used" -v hz="$ticks_per_second" -v s="$seconds" \
    'BEGIN { printf "%-22s %6.2f %% of a core (%.2f s CPU)\n", name, 100 * used / hz / s, used / hz }'
done
