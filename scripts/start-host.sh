#!/usr/bin/env bash
# Starts the host program (a placeholder window until the host exists).
source "$(dirname "$0")/common.sh"
[ -f "$VAR/pg.env" ] && set -a && source "$VAR/pg.env" && set +a
HOST="$BUILD/tools/norva-host/norva-host"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  log "no display: serving the program over VNC on 127.0.0.1:5900 (connect with a VNC viewer)"
  export QT_QPA_PLATFORM="vnc:size=1280x800:addr=127.0.0.1:port=5900"
fi
exec "$HOST" "$@"
