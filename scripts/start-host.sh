#!/usr/bin/env bash
# Starts the host program (norva-host) on the private cluster's database "norva" as the demo
# buyer; arguments are passed on (see norva-host --help: --language, --company, --non-modal, ...).
source "$(dirname "$0")/common.sh"
[ -f "$VAR/pg.env" ] && set -a && source "$VAR/pg.env" && set +a
HOST="$BUILD/tools/norva-host/norva-host"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  log "no display: serving the program over VNC on 127.0.0.1:5900 (connect with a VNC viewer)"
  export QT_QPA_PLATFORM="vnc:size=1280x800:addr=127.0.0.1:port=5900"
fi
exec "$HOST" "$@"
