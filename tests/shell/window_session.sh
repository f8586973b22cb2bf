# Shared by the smoke test and scripts/screenshot: runs the real program with a home of its own on the
# current X display and looks at what it shows. Source it; call session_start first.

session_start() {
  session_dir="$(mktemp -d)"
  export HOME="$session_dir/home"
  mkdir -p "$HOME"
  unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME XDG_RUNTIME_DIR WAYLAND_DISPLAY \
    DBUS_SESSION_BUS_ADDRESS
  data_dir="$HOME/.config/com.klangbro.companion"
  companion_pid=""
  trap session_end EXIT
}

session_end() {
  if [ -n "$companion_pid" ] && kill -0 "$companion_pid" 2>/dev/null; then
    kill "$companion_pid" 2>/dev/null || true
    wait "$companion_pid" 2>/dev/null || true
  fi
  rm -rf "$session_dir"
}

# settings.json as the program writes it, with the language, when given a chosen game folder (a plain path
# without quotes) and, when given, the stored form of one paired site's token (its "sha256:" digest).
prepare_language() {
  mkdir -p "$data_dir"
  local folder=null tokens=""
  [ -n "${2:-}" ] && folder="\"$2\""
  [ -n "${3:-}" ] && tokens="\"$3\""
  printf '{\n  "gameFolder": %s,\n  "language": "%s",\n  "port": null,\n  "tokens": [%s]\n}' "$folder" "$1" "$tokens" \
    >"$data_dir/settings.json"
}

start_companion() {
  "$1" >"$session_dir/stdout" 2>"$session_dir/stderr" &
  companion_pid=$!
}

companion_running() { kill -0 "$companion_pid" 2>/dev/null; }

# Waits up to $2 seconds for a file to exist and be non-empty.
wait_for_file() {
  local waited=0
  while [ ! -s "$1" ]; do
    companion_running || return 1
    [ "$waited" -ge "$(($2 * 10))" ] && return 1
    sleep 0.1
    waited=$((waited + 1))
  done
}

bridge_port() { sed -n 's/.*"port": *\([0-9][0-9]*\).*/\1/p' "$data_dir/bridge.json"; }

# One HTTP GET to the bridge without any tool beyond bash; prints the whole reply.
bridge_get() {
  local port="$1" path="$2"
  exec 3<>"/dev/tcp/127.0.0.1/$port"
  printf 'GET %s HTTP/1.1\r\nHost: 127.0.0.1:%s\r\nConnection: close\r\n\r\n' "$path" "$port" >&3
  timeout 10 cat <&3
  exec 3<&-
}

# The program's window: the top-level X window of the configured inner size.
window_id() { xwininfo -root -tree | awk '/ 1040x760\+/ { print $1; exit }'; }

capture_window() {
  local id
  id="$(window_id)"
  [ -n "$id" ] || return 1
  import -window "$id" "$1" 2>/dev/null
}

# How many pixels of the picture have exactly the colour, given as six hex digits.
colour_count() {
  convert "$1" -format %c histogram:info:- |
    awk -v want="#$(echo "$2" | tr 'a-f' 'A-F')" '$0 ~ want" " || $0 ~ want"$" { sum += $1 } END { print sum + 0 }'
}

# Waits up to $2 seconds for a capture in which the page has painted: the canvas colour shows between the
# cards, the accent colour shows (the brand mark, the code), nothing is white and the picture is not flat.
# Before the page paints, the window is the canvas colour alone.
wait_for_painted_window() {
  local waited=0
  while [ "$waited" -lt "$2" ]; do
    if capture_window "$1" && page_painted "$1"; then return 0; fi
    companion_running || return 1
    sleep 1
    waited=$((waited + 1))
  done
  return 1
}

page_painted() {
  local canvas accent white colours
  canvas="$(colour_count "$1" 0a0a0a)"
  accent="$(colour_count "$1" c6ff3d)"
  white="$(colour_count "$1" ffffff)"
  colours="$(convert "$1" -format %k info:)"
  [ "$canvas" -gt 10000 ] && [ "$accent" -gt 500 ] && [ "$white" -lt 5000 ] && [ "$colours" -gt 50 ]
}
