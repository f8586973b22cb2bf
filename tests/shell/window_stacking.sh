# Shared by the tests that bring the program's window to the front: a window that covers it, the stacking
# order, and the program's processes. Source it after window_session.sh.

cover_pid=""

# An xlogo window larger than the program's, mapped above it (without a window manager the newest window is
# on top).
cover_window() {
  uncover
  xlogo -geometry 1200x850+0+0 -name klangbro-cover 2>/dev/null &
  cover_pid=$!
  wait_until 10 cover_shown || return 1
}

uncover() {
  if [ -n "$cover_pid" ]; then
    kill "$cover_pid" 2>/dev/null || true
    wait "$cover_pid" 2>/dev/null || true
    cover_pid=""
  fi
}

cover_shown() { xwininfo -root -children | grep -q '"klangbro-cover"'; }

# xwininfo lists the root's children from the top down.
window_above_cover() {
  local first
  first="$(xwininfo -root -children | awk '/"klangbro-cover"/ { print "cover"; exit } / 1040x760\+/ { print "window"; exit }')"
  [ "$first" = window ]
}

wait_for_window() {
  local waited=0
  until [ -n "$(window_id)" ]; do
    companion_running || return 1
    [ "$waited" -ge "$(($1 * 10))" ] && return 1
    sleep 0.1
    waited=$((waited + 1))
  done
}

# Runs the command until it succeeds, for up to $1 seconds.
wait_until() {
  local seconds="$1" waited=0
  shift
  until "$@"; do
    [ "$waited" -ge "$((seconds * 10))" ] && return 1
    sleep 0.1
    waited=$((waited + 1))
  done
}

# How many processes run the executable at this path with this session's home (other tests may run the same
# executable at the same time).
programs_running() {
  local count=0 process
  for process in /proc/[0-9]*; do
    [ "$(readlink "$process/exe" 2>/dev/null)" = "$1" ] || continue
    grep -qzxF "HOME=$HOME" "$process/environ" 2>/dev/null && count=$((count + 1))
  done
  echo "$count"
}
