#!/usr/bin/env bash
# Fails when a file includes a header of a layer above its own (run by ./test through CTest).
# Layers, lowest first: src/db < src/framework < src/requests < src/quotation < src/host (the
# quotation attaches and shows purchase requests; requests never reach the quotation). src/db stays off Qt Widgets. The stand-in tools
# take nothing from src but the header-only libpq handles (tools/norva-host reaches the module
# only through its C exports).
#
#   scripts/check-layers.sh [ROOT]      check the tree at ROOT (default: this project)
#   scripts/check-layers.sh --self-test check that a tree with upward includes is refused
set -uo pipefail

rank() {
  case "$1" in
    db) echo 0 ;;
    framework) echo 1 ;;
    requests) echo 2 ;;
    quotation) echo 3 ;;
    host) echo 4 ;;
    *) echo -1 ;;
  esac
}

check() {
  local root="$1" bad=0 file layer mine inc target theirs
  while IFS= read -r file; do
    layer=${file#"$root"/src/}
    layer=${layer%%/*}
    mine=$(rank "$layer")
    while IFS= read -r inc; do
      target=${inc%%/*}
      theirs=$(rank "$target")
      [ "$theirs" -lt 0 ] && continue
      if [ "$theirs" -gt "$mine" ] || { [ "$theirs" -eq "$mine" ] && [ "$target" != "$layer" ]; }; then
        echo "layer violation: ${file#"$root"/} ($layer) includes \"$inc\" ($target)"
        bad=1
      fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
    if [ "$layer" = db ] && grep -Eq '^[[:space:]]*#[[:space:]]*include[[:space:]]*<(QtWidgets/|QtGui/|QWidget|QApplication|QAbstractItemView|QTableView|QPainter)' "$file"; then
      echo "layer violation: ${file#"$root"/} (db) includes Qt Widgets or Gui"
      bad=1
    fi
  done < <(find "$root/src" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
  while IFS= read -r file; do
    while IFS= read -r inc; do
      case "$inc" in
        */*) [ "$inc" = db/PgHandles.h ] || { echo "layer violation: ${file#"$root"/} includes \"$inc\" (tools take only db/PgHandles.h from src)"; bad=1; } ;;
      esac
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
  done < <(find "$root/tools" -type f \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null | sort)
  return $bad
}

self_test() {
  local tmp ok=0
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' RETURN
  mkdir -p "$tmp/src/db" "$tmp/src/framework" "$tmp/src/quotation" "$tmp/src/requests" "$tmp/src/host" "$tmp/tools/norva-host"
  printf '#include "db/Connection.h"\n#include <QString>\n' > "$tmp/src/db/Query.cpp"
  printf '#include "db/Query.h"\n#include "framework/Guard.h"\n' > "$tmp/src/framework/Form.cpp"
  printf '#include "framework/Form.h"\n' > "$tmp/src/quotation/Screen.cpp"
  printf '#include "quotation/Screen.h"\n#include "requests/X.h"\n' > "$tmp/src/host/Module.cpp"
  printf '#include "HostWindow.h"\n#include "db/PgHandles.h"\n' > "$tmp/tools/norva-host/main.cpp"
  check "$tmp" >/dev/null || { echo "self-test: a clean tree was refused"; ok=1; }
  local cases=(
    'src/db/Query.cpp|#include "framework/Guard.h"'
    'src/db/Query.cpp|#include <QWidget>'
    'src/framework/Form.cpp|  #  include "quotation/Screen.h"'
    'src/requests/Y.cpp|#include "quotation/Screen.h"'
    'src/requests/Y.cpp|#include "host/Module.h"'
    'tools/norva-host/main.cpp|#include "framework/Guard.h"'
  )
  local c file line out
  for c in "${cases[@]}"; do
    file=${c%%|*}
    line=${c#*|}
    cp -a "$tmp" "$tmp.case"
    echo "$line" >> "$tmp.case/$file"
    if out=$(check "$tmp.case"); then
      echo "self-test: not refused: $file: $line"
      ok=1
    elif ! grep -q "${file}" <<<"$out"; then
      echo "self-test: refused without naming $file: $out"
      ok=1
    fi
    rm -rf "$tmp.case"
  done
  [ $ok = 0 ] && echo "self-test passed"
  return $ok
}

if [ "${1:-}" = --self-test ]; then
  self_test
  exit $?
fi
ROOT="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
if check "$ROOT"; then
  echo "layers: every include points down"
else
  exit 1
fi
