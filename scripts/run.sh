#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds Zelmoro and starts it.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$top/scripts/setup.sh"
cmake -S "$top" -B "$top/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELMORO_TESTS=OFF >/dev/null
cmake --build "$top/build-release" --parallel
zelmoro="$top/build-release/bin/zelmoro"

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "No display found: starting Zelmoro on Qt's offscreen platform for a start-up check."
  export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
  status=0
  QT_QPA_PLATFORM=offscreen "$zelmoro" --check-start || status=$?
  echo "Zelmoro ended with status $status."
  exit $status
fi
exec "$zelmoro" "$@"
