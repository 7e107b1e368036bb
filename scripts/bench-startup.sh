#!/usr/bin/env bash
# Zorvik beside Flameshot on one private Xvfb session (1920x1080): start-up to the tray icon,
# idle memory (RSS and PSS, after the tray icon shows and things settle) and the first area
# overlay after start (mapped, and painted as read back from the X server). Each round starts
# both fresh, one after the other; prints every figure and Zorvik's ratio to Flameshot's.
# Installs the Debian package flameshot first when it is missing.
#   scripts/bench-startup.sh [BUILD_DIR]     ROUNDS=3 SETTLE=3 (seconds before memory is read)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" != "--inner" ]; then
  build=$(cd "${1:-$here/build}" && pwd)
  if ! command -v flameshot >/dev/null 2>&1; then
    if [ "$(id -u)" -eq 0 ]; then as_root=(); else as_root=(sudo -n); fi
    echo "bench-startup: installing flameshot"
    export DEBIAN_FRONTEND=noninteractive
    "${as_root[@]}" apt-get update -qq
    "${as_root[@]}" apt-get install -y -qq --no-install-recommends flameshot
  fi
  [ -x "$build/bench/zorv-overlay-latency" ] || { echo "bench-startup: build zorv-overlay-latency first" >&2; exit 1; }
  exec "$here/scripts/with-display.sh" "$0" --inner "$build"
fi
build=$2
xsetroot -solid '#7f8fbf'
now_ms() { date +%s%3N; }

# Windows under the tray host's panel: more once an icon is embedded.
tray=$(xwininfo -root -tree | awk '/"panel": \("panel" "trayer"\)/ {print $1; exit}')
[ -n "$tray" ] || { echo "bench-startup: no tray panel" >&2; exit 1; }
tray_windows() { xwininfo -tree -id "$tray" 2>/dev/null | grep -c '^ *0x' || true; }

# name command... : starts the program, prints "startup_ms rss_kb pss_kb mapped_ms painted_ms"
measure() {
  local name=$1 overlay=$2; shift 2
  local work; work=$(mktemp -d)
  mkdir -p "$work/config/Zorv" "$work/data" "$work/cache"
  printf '[General]\nplaySound=false\nshowQuickAccess=false\n' >"$work/config/Zorv/Zorvik.conf"
  local before; before=$(tray_windows)
  local start; start=$(now_ms)
  XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" "$@" >"$work/log" 2>&1 &
  local app=$!
  local startup=-1
  for _ in $(seq 1 2000); do
    if [ "$(tray_windows)" -gt "$before" ]; then startup=$(( $(now_ms) - start )); break; fi
    sleep 0.005
  done
  sleep "${SETTLE:-3}"
  local rss pss
  rss=$(awk '/^VmRSS/ {print $2}' "/proc/$app/status" 2>/dev/null || echo -1)
  pss=$(awk '/^Pss:/ {print $2}' "/proc/$app/smaps_rollup" 2>/dev/null || echo -1)
  local line
  # shellcheck disable=SC2086
  line=$(XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" \
    "$build/bench/zorv-overlay-latency" 1 $overlay | tail -1)
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  rm -rf "$work"
  echo "$startup $rss $pss $(echo "$line" | cut -f2) $(echo "$line" | cut -f3)"
}

results=$(mktemp)
for round in $(seq "${ROUNDS:-3}"); do
  z=$(measure zorvik "" "${ZORVIK:-$build/zorvik}")
  f=$(measure flameshot "--run flameshot gui" flameshot)
  echo "round $round  zorvik: $z  flameshot: $f" >&2
  echo "$z $f" >>"$results"
done
awk '
  function ratio(a, b) { return b > 0 ? sprintf("%.2f", a / b) : "n/a" }
  { for (i = 1; i <= 10; i++) sum[i] += $i; n++ }
  END {
    split("startup_to_tray_ms rss_kb pss_kb first_overlay_mapped_ms first_overlay_painted_ms", names, " ")
    printf "%-26s %10s %10s %8s\n", "mean of " n " rounds", "zorvik", "flameshot", "ratio"
    for (i = 1; i <= 5; i++)
      printf "%-26s %10.1f %10.1f %8s\n", names[i], sum[i] / n, sum[i + 5] / n, ratio(sum[i], sum[i + 5])
  }' "$results"
rm -f "$results"
