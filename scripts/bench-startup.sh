#!/usr/bin/env bash
# Zorvik beside Flameshot on one private Xvfb session (1920x1080), like for like: each runs as a
# tray program in its own fresh XDG folders, with what it shows at start and after a capture
# turned off (Flameshot's welcome message and capture help; Zorvik's sound and capture panel), so
# the idle figures are of the two programs waiting in the tray. Measured: start-up to the tray
# icon, idle memory SETTLE seconds after start (RSS and PSS, and what the X server's resident size
# grew by since just before the start: the pictures and shared memory the program makes the
# server keep are its memory too), the first area overlay after start (mapped, and painted as read
# back from the X server), then the memory after CAPTURES full-screen captures (each waited for on
# disk) and a settle. Each round starts both fresh, one after the other, the first of them
# alternating; prints every figure and the medians over the rounds with Zorvik's ratio to
# Flameshot's, and the ratio of the idle sums (own RSS and the server's growth).
# Installs the Debian package flameshot first when it is missing. Ends with a message on every
# way out.
#   scripts/bench-startup.sh [BUILD_DIR]     ROUNDS=3 SETTLE=20 (seconds from start to the
#                                            idle memory reading)
#                                            CAPTURES=30 AFTER_SETTLE=35 (seconds of quiet after
#                                            them: idle worker threads end after 30)
set -eEuo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
trap 'echo "bench-startup: stopped: \"$BASH_COMMAND\" failed with status $? (line $LINENO)" >&2' ERR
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
  outer=1
else
  build=$2
  who=$3
fi
now_ms() { date +%s%3N; }

zorvik_capture() { xdotool key super+shift+1; }
flameshot_capture() { flameshot full -p "$1"; }

# Medians, so that one round disturbed by the machine doesn't move a figure; a figure that
# couldn't be measured in a round (-1) is left out of its median.
summarise() {
python3 - "$1" <<'PY'
import statistics, sys

rows = [[float(v) for v in line.split()] for line in open(sys.argv[1]) if line.strip()]
names = ["startup_to_tray_ms", "rss_kb", "pss_kb", "first_overlay_mapped_ms", "first_overlay_painted_ms",
         "rss_after_captures_kb", "pss_after_captures_kb", "server_growth_kb"]
width = len(names)

def median(column, signed=False):
    values = [row[column] for row in rows if signed or row[column] >= 0]
    return statistics.median(values) if values else None

def ratio(a, b):
    return f"{a / b:.2f}" if a is not None and b else "n/a"

def shown(value):
    return f"{value:.1f}" if value is not None else "n/a"

print(f"{'median of ' + str(len(rows)) + ' rounds':26} {'zorvik':>10} {'flameshot':>10} {'ratio':>8}")
growth = names.index("server_growth_kb")
for i, name in enumerate(names):
    # The server may also shrink a little while a program starts.
    ours, theirs = median(i, i == growth), median(i + width, i == growth)
    print(f"{name:26} {shown(ours):>10} {shown(theirs):>10} {ratio(ours, theirs):>8}")
# Idle memory counted whole: the program's own and what it made the server keep.
def whole(offset):
    values = [row[offset + 1] + max(row[offset + growth], 0) for row in rows if row[offset + 1] >= 0]
    return statistics.median(values) if values else None
ours, theirs = whole(0), whole(width)
print(f"{'rss_kb + server_growth_kb':26} {shown(ours):>10} {shown(theirs):>10} {ratio(ours, theirs):>8}")
# How far each comes back towards its own idle figure.
print(f"{'pss_after / pss_idle':26} {ratio(median(6), median(2)):>10} {ratio(median(6 + width), median(2 + width)):>10}")
PY
}

if [ -n "${outer:-}" ]; then
  echo "$("${ZORVIK:-$build/zorvik}" --version 2>/dev/null || true) beside $(flameshot --version 2>/dev/null | tr '\n' ' ' || true)" >&2
  echo "both idle in the tray: Flameshot without its welcome message, capture help and notifications," \
    "Zorvik without its sound and capture panel; each measured in a fresh X session of its own" >&2
  results=$(mktemp)
  # One fresh X server for each measurement: a server keeps memory a program made it take after the
  # program has gone, and it would be counted for no one. The order alternates from round to round
  # all the same, so that neither always finds the disk cache warmed by the other.
  measured() { "$here/scripts/with-display.sh" "$0" --inner "$build" "$1" | tail -n 1; }
  for round in $(seq "${ROUNDS:-3}"); do
    if [ $((round % 2)) -eq 1 ]; then
      z=$(measured zorvik)
      f=$(measured flameshot)
      order="zorvik first"
    else
      f=$(measured flameshot)
      z=$(measured zorvik)
      order="flameshot first"
    fi
    echo "round $round ($order)  zorvik: $z  flameshot: $f" >&2
    echo "$z $f" >>"$results"
  done
  summarise "$results"
  rm -f "$results"
  echo "bench-startup: done" >&2
  exit 0
fi

xsetroot -solid '#7f8fbf'

# Windows under the tray host's panel: more once an icon is embedded. The tree is read whole
# before it is searched: a reader that stops early would end the script with SIGPIPE.
tray=""
for _ in $(seq 1 100); do
  tree=$(xwininfo -root -tree 2>/dev/null || true)
  tray=$(awk '/"panel": \("panel" "trayer"\)/ && !found {print $1; found = 1}' <<<"$tree")
  [ -n "$tray" ] && break
  sleep 0.1
done
[ -n "$tray" ] || { echo "bench-startup: no tray panel" >&2; exit 1; }
tray_windows() { xwininfo -tree -id "$tray" 2>/dev/null | grep -c '^ *0x' || true; }

# Whether a picture under a folder is newer than the stamp (history pruning keeps counts flat).
wrote_since() { [ -n "$(find "$1" -type f -name "*.png" -newer "$2" -print -quit 2>/dev/null)" ]; }

# The X server's resident size in kB.
server_rss() { awk '/^VmRSS/ {print $2}' "/proc/$ZORV_XSERVER_PID/status" 2>/dev/null || echo -1; }

# name overlay capture command... : starts the program, prints "startup_ms rss_kb pss_kb mapped_ms
# painted_ms rss_after_captures_kb pss_after_captures_kb server_growth_kb". `capture` takes one
# full-screen picture that lands as new files under the folder it is given.
measure() {
  local name=$1 overlay=$2 capture=$3; shift 3
  local work; work=$(mktemp -d)
  mkdir -p "$work/config/Zorv" "$work/data" "$work/cache"
  printf '[General]\nplaySound=false\nshowQuickAccess=false\n' >"$work/config/Zorv/Zorvik.conf"
  mkdir -p "$work/config/flameshot"
  printf '[General]\nshowStartupLaunchMessage=false\nshowHelp=false\nshowDesktopNotification=false\n' \
    >"$work/config/flameshot/flameshot.ini"
  local before; before=$(tray_windows)
  local server_before; server_before=$(server_rss)
  local start; start=$(now_ms)
  XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" "$@" >"$work/log" 2>&1 &
  local app=$!
  local startup=-1
  for _ in $(seq 1 2000); do
    if [ "$(tray_windows)" -gt "$before" ]; then startup=$(( $(now_ms) - start )); break; fi
    sleep 0.005
  done
  local left=$(( ${SETTLE:-20} * 1000 - ($(now_ms) - start) ))
  [ "$left" -le 0 ] || sleep "$(awk -v ms="$left" 'BEGIN { printf "%.3f", ms / 1000 }')"
  local rss pss server_growth
  rss=$(awk '/^VmRSS/ {print $2}' "/proc/$app/status" 2>/dev/null || echo -1)
  pss=$(awk '/^Pss:/ {print $2}' "/proc/$app/smaps_rollup" 2>/dev/null || echo -1)
  server_growth=$(( $(server_rss) - server_before ))
  local line
  # shellcheck disable=SC2086
  line=$(XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" \
    "$build/bench/zorv-overlay-latency" 1 $overlay) || echo "bench-startup: $name: the overlay timing failed" >&2
  line=$(tail -1 <<<"${line:-}")
  [[ "$line" == 1$'\t'* ]] || line=$'1\t-1\t-1'
  mkdir -p "$work/shots"
  local missed=0
  for _ in $(seq "${CAPTURES:-30}"); do
    touch "$work/stamp"
    sleep 0.01
    XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" \
      $capture "$work/shots" >/dev/null 2>&1 || true
    local landed=0
    for _ in $(seq 1 1000); do
      wrote_since "$work" "$work/stamp" && { landed=1; break; }
      sleep 0.02
    done
    [ "$landed" = 1 ] || missed=$((missed + 1))
  done
  [ "$missed" = 0 ] || echo "bench-startup: $name: $missed of ${CAPTURES:-30} captures never reached the disk" >&2
  sleep "${AFTER_SETTLE:-35}"
  local rss_after pss_after
  rss_after=$(awk '/^VmRSS/ {print $2}' "/proc/$app/status" 2>/dev/null || echo -1)
  pss_after=$(awk '/^Pss:/ {print $2}' "/proc/$app/smaps_rollup" 2>/dev/null || echo -1)
  [ -d "/proc/$app" ] || echo "bench-startup: $name ended before it was measured; its log:" "$(tail -5 "$work/log")" >&2
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  rm -rf "$work"
  echo "$startup $rss $pss $(echo "$line" | cut -f2) $(echo "$line" | cut -f3) $rss_after $pss_after $server_growth"
}

case "$who" in
  zorvik) measure zorvik "" zorvik_capture "${ZORVIK:-$build/zorvik}" ;;
  flameshot) measure flameshot "--run flameshot gui" flameshot_capture flameshot ;;
esac
