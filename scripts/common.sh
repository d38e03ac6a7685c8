# Shared set-up for ./run, ./test and ./bench: packages, build, private PostgreSQL cluster.
# Sourced, not executed. Every step is idempotent and quick when nothing changed.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
VAR="$ROOT/var"
# NORVA_SANITIZE=1: everything built with AddressSanitizer and UndefinedBehaviorSanitizer in a
# folder of its own (build-sanitize), so the normal build stays as it is. A use after free, an
# overflow or undefined behaviour stops the program (the test) that meets it.
if [ "${NORVA_SANITIZE:-0}" = 1 ]; then
  BUILD="${NORVA_BUILD_DIR:-$ROOT/build-sanitize}"
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1:strict_string_checks=1}"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
else
  BUILD="${NORVA_BUILD_DIR:-$ROOT/build}"
fi
PGBIN=/usr/lib/postgresql/15/bin
PACKAGES=(cmake ninja-build g++ pkg-config ccache qt6-base-dev libgl-dev libpq-dev
          postgresql-15 postgresql-15-orafce libxlsxwriter-dev googletest libgtest-dev
          libgmock-dev libbenchmark-dev xvfb xauth fonts-dejavu-core poppler-utils)

log() { printf '==> %s\n' "$*" >&2; }

as_root() {
  if [ "$(id -u)" = 0 ]; then "$@"; elif command -v sudo >/dev/null; then sudo "$@"; else
    log "needs root to run: $*"; return 1; fi
}

ensure_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  log "installing ${missing[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  # The Debian postgresql package must not start a system-wide cluster: we run our own.
  as_root mkdir -p /etc/postgresql-common
  [ -f /etc/postgresql-common/createcluster.conf ] ||
    echo 'create_main_cluster = false' | as_root tee /etc/postgresql-common/createcluster.conf >/dev/null
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

build() {
  local launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  if [ ! -f "$BUILD/build.ninja" ]; then
    local sanitize=OFF
    [ "${NORVA_SANITIZE:-0}" = 1 ] && sanitize=ON
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNORVA_SANITIZE=$sanitize "${launcher[@]}" >&2
  fi
  cmake --build "$BUILD" -j"$(nproc)" "$@" >&2
}

# --- private cluster -------------------------------------------------------
# Run as root, the cluster belongs to the unprivileged "postgres" account; it lives under
# var/ when that account can reach it, otherwise in a folder of its own under /var/tmp.
cluster_owner() { if [ "$(id -u)" = 0 ]; then echo postgres; else id -un; fi; }

as_owner() {
  if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

cluster_base() {
  local hash; hash=$(printf '%s' "$ROOT" | sha1sum | cut -c1-12)
  if [ "$(id -u)" != 0 ]; then echo "$VAR/pg"; return; fi
  mkdir -p "$VAR"
  if runuser -u postgres -- test -x "$VAR" 2>/dev/null && runuser -u postgres -- test -x "$ROOT" 2>/dev/null; then
    echo "$VAR/pg"
  else
    echo "/var/tmp/norva-pg-$hash"
  fi
}

cluster_socket_dir() {
  local base="$1" hash; hash=$(printf '%s' "$ROOT" | sha1sum | cut -c1-12)
  # A Unix socket path must stay under 108 bytes.
  if [ ${#base} -lt 70 ]; then echo "$base/run"; else echo "/tmp/norva-run-$hash"; fi
}

start_cluster() {
  local base sock owner
  base=$(cluster_base); sock=$(cluster_socket_dir "$base"); owner=$(cluster_owner)
  mkdir -p "$VAR"
  if [ "$(id -u)" = 0 ]; then install -d -o "$owner" -m 0700 "$base"; else mkdir -p "$base"; chmod 0700 "$base"; fi
  if [ "$(id -u)" = 0 ]; then install -d -o "$owner" -m 0700 "$sock"; else mkdir -p "$sock"; chmod 0700 "$sock"; fi
  if [ ! -f "$base/data/PG_VERSION" ]; then
    log "creating the private PostgreSQL cluster in $base"
    as_owner "$PGBIN/initdb" -D "$base/data" -U postgres --auth=trust -E UTF8 --locale=C.UTF-8 >/dev/null
    as_owner tee -a "$base/data/postgresql.conf" >/dev/null <<CONF
# private cluster of the purchasing module: Unix socket only
listen_addresses = ''
unix_socket_directories = '$sock'
unix_socket_permissions = 0700
max_connections = 200
shared_buffers = 256MB
synchronous_commit = off
max_locks_per_transaction = 256
CONF
    # Only local (socket) connections exist; the socket folder is closed to other accounts.
    printf 'local all all trust\n' | as_owner tee "$base/data/pg_hba.conf" >/dev/null
  fi
  if ! as_owner "$PGBIN/pg_ctl" -D "$base/data" status >/dev/null 2>&1; then
    log "starting PostgreSQL"
    as_owner "$PGBIN/pg_ctl" -D "$base/data" -l "$base/server.log" -w -t 60 start >/dev/null
  fi
  cat > "$VAR/pg.env" <<ENV
NORVA_PGHOST=$sock
NORVA_PGPORT=5432
NORVA_PGADMIN=postgres
ENV
  export NORVA_PGHOST="$sock" NORVA_PGPORT=5432 NORVA_PGADMIN=postgres
}

stop_cluster() {
  local base; base=$(cluster_base)
  as_owner "$PGBIN/pg_ctl" -D "$base/data" -m fast stop >/dev/null 2>&1 || true
}

# The demo database "norva" (./run) and the template every test program clones.
NORVA_DB_TOOL() { "$BUILD/tools/norva-db/norva-db" "$@"; }

prepare_databases() {
  local admin="host=$NORVA_PGHOST port=$NORVA_PGPORT user=$NORVA_PGADMIN"
  NORVA_DB_TOOL create "$admin dbname=norva" --demo >&2
  NORVA_DB_TOOL template "$admin dbname=norva_template" >&2
}
