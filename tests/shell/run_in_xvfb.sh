#!/usr/bin/env bash
# Runs a window program under a virtual X server with a home of its own, so nothing of the user's is touched.
set -euo pipefail
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export GSETTINGS_BACKEND=memory
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME XDG_RUNTIME_DIR WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
export HOME="$home"
exec xvfb-run -a -s "-screen 0 1280x900x24" "$@"
