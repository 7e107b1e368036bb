#!/usr/bin/env bash
# Measures hot key → area overlay on screen from outside, on a private Xvfb session (1920x1080).
# Each round starts a fresh Zorvik and times, in this order: the first press START seconds after
# start, PRESSES presses that follow one another (0.4 s apart), then QUIETS presses each after
# QUIET seconds without a capture, the way most presses come to a tray program, then one after
# LONG_QUIET seconds (0: none), past the spells after which idle memory and threads are let go. Times come from
# the X server (the overlay's MapNotify, and the first read-back that shows the dimmed frame), not
# from inside the application. Ends with the medians of each kind and their ratio to the presses
# that follow one another, measured in the same run. Pin it with taskset to time a quiet machine.
#   scripts/bench-overlay.sh [BUILD_DIR]     ROUNDS=3 START=15 PRESSES=6 QUIET=12 QUIETS=2
#                                            LONG_QUIET=60
#                                            ZORVIK=path to time another build
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" != "--inner" ]; then
  build=$(cd "${1:-$here/build}" && pwd)
  exec "$here/scripts/with-display.sh" "$0" --inner "$build"
fi
build=$2
xsetroot -solid '#7f8fbf'
results=$(mktemp)
# kind presses: times that many presses, printing "kind mapped_ms painted_ms" for each.
press() {
  "$build/bench/zorv-overlay-latency" "$2" | awk -v kind="$1" 'NR > 1 { print kind, $2, $3 }' | tee -a "$results"
}
for round in $(seq "${ROUNDS:-3}"); do
  work=$(mktemp -d)
  mkdir -p "$work/config/Zorv" "$work/data"
  printf '[General]\nplaySound=false\nshowQuickAccess=false\n' >"$work/config/Zorv/Zorvik.conf"
  XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" "${ZORVIK:-$build/zorvik}" 2>"$work/log" &
  app=$!
  echo "== round $round (kind mapped_ms painted_ms)"
  sleep "${START:-15}"
  press after_start 1
  press following "${PRESSES:-6}"
  for _ in $(seq "${QUIETS:-2}"); do
    sleep "${QUIET:-12}"
    press after_quiet 1
  done
  if [ "${LONG_QUIET:-60}" -gt 0 ]; then
    sleep "${LONG_QUIET:-60}"
    press after_long_quiet 1
  fi
  kill "$app"; wait "$app" 2>/dev/null || true
  rm -rf "$work"
done
# Medians of the painted times; a press that never painted (-1) counts as the slowest.
awk '
  function median(kind,   n, i, j, t, v) {
    n = count[kind]
    for (i = 1; i <= n; i++) v[i] = times[kind, i] < 0 ? 1e9 : times[kind, i]
    for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    return n == 0 ? -1 : (n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2)
  }
  { times[$1, ++count[$1]] = $3; if ($3 > worst[$1] || $3 < 0) worst[$1] = $3 < 0 ? 1e9 : $3 }
  END {
    base = median("following")
    printf "%-16s %8s %10s %10s %18s\n", "painted", "presses", "median_ms", "worst_ms", "median/following"
    split("after_start following after_quiet after_long_quiet", kinds, " ")
    for (k = 1; k <= 4; k++) {
      if (!count[kinds[k]]) continue
      kind = kinds[k]
      m = median(kind)
      printf "%-16s %8d %10.1f %10.1f %18s\n", kind, count[kind], m, (worst[kind] >= 1e9 ? -1 : worst[kind]),
        (base > 0 ? sprintf("%.2f", m / base) : "n/a")
    }
  }' "$results"
rm -f "$results"
