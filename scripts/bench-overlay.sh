#!/usr/bin/env bash
# Measures hot key → area overlay on screen from outside, on a private Xvfb session (1920x1080):
# a fresh Zorvik per round, so the first press of each round is a cold one, then later presses.
# Times come from the X server (the overlay's MapNotify, and the first read-back that shows the
# dimmed frame), not from inside the application.
#   scripts/bench-overlay.sh [BUILD_DIR]     ROUNDS=3 PRESSES=6 ZORVIK=path to time another build
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" != "--inner" ]; then
  build=$(cd "${1:-$here/build}" && pwd)
  exec "$here/scripts/with-display.sh" "$0" --inner "$build"
fi
build=$2
xsetroot -solid '#7f8fbf'
for round in $(seq "${ROUNDS:-3}"); do
  work=$(mktemp -d)
  mkdir -p "$work/config/Zorv" "$work/data"
  printf '[General]\nplaySound=false\nshowQuickAccess=false\n' >"$work/config/Zorv/Zorvik.conf"
  XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" "${ZORVIK:-$build/zorvik}" 2>"$work/log" &
  app=$!
  sleep 2
  echo "== round $round"
  "$build/bench/zorv-overlay-latency" "${PRESSES:-6}"
  kill "$app"; wait "$app" 2>/dev/null || true
  rm -rf "$work"
done
