#!/usr/bin/env bash
# Measures the capture path on a private Xvfb session (1920x1080): the grab, PNG encoding and
# the other benchmarks of bench/CaptureBench.cpp, then the time from the full-screen hot key to
# an image on the clipboard and to a saved file, and the same full-screen-to-file time of a
# standard screenshot tool (scrot or maim, installed here if missing) for comparison.
#   scripts/bench-capture.sh [BUILD_DIR]
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
runs=${RUNS:-10}

if [ "${1:-}" != "--inner" ]; then
  if ! command -v scrot >/dev/null && ! command -v maim >/dev/null; then
    echo "bench-capture: installing scrot for the comparison" >&2
    if [ "$(id -u)" = 0 ]; then apt-get install -y -qq scrot >/dev/null; else sudo apt-get install -y -qq scrot >/dev/null; fi
  fi
  exec "$here/scripts/with-display.sh" "$0" --inner "$build"
fi
build=$2

now() { date +%s%N; }
ms() { echo "scale=1; ($2 - $1) / 1000000" | bc; }

echo "== micro-benchmarks (bench/CaptureBench.cpp)"
"$build/bench/zorvbench" --benchmark_filter='Grab|EncodePng|Convert|Thumbnail' 2>/dev/null

xsetroot -solid '#336699'
work=$(mktemp -d)
shots="$work/shots"
mkdir -p "$work/config/Zorv" "$work/data" "$shots"
cat >"$work/config/Zorv/Zorvik.conf" <<CONF
[General]
autoSave=true
saveFolder=$shots
filenameTemplate=Bench
playSound=false
showQuickAccess=false
historyLimit=5
CONF
XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" "$build/zorvik" 2>"$work/zorvik.log" &
zorvik=$!
trap 'kill $zorvik 2>/dev/null; wait $zorvik 2>/dev/null; rm -rf "$work"' EXIT
# Ready once the hot key is taken: xdotool's own key press then reaches Zorvik.
sleep 2

hotkey_clip=()
hotkey_file=()
for i in $(seq 1 "$runs"); do
  rm -f "$shots"/*
  # Another owner takes the clipboard first, so the next PNG is surely the new one.
  echo reset | xclip -selection clipboard -i
  start=$(now)
  xdotool key super+shift+1
  until xclip -selection clipboard -t TARGETS -o 2>/dev/null | grep -q image/png; do sleep 0.002; done
  clip=$(now)
  until [ -n "$(ls -A "$shots")" ]; do sleep 0.002; done
  file=$(now)
  hotkey_clip+=("$(ms "$start" "$clip")")
  hotkey_file+=("$(ms "$start" "$file")")
  sleep 0.3
done

tool=scrot
command -v scrot >/dev/null || tool=maim
tool_file=()
for i in $(seq 1 "$runs"); do
  rm -f "$work/tool.png"
  start=$(now)
  if [ "$tool" = scrot ]; then scrot -o "$work/tool.png"; else maim "$work/tool.png"; fi
  tool_file+=("$(ms "$start" "$(now)")")
done

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
clip_m=$(median "${hotkey_clip[@]}")
file_m=$(median "${hotkey_file[@]}")
tool_m=$(median "${tool_file[@]}")
echo "== end to end, median of $runs runs (ms)"
echo "hot key to clipboard PNG:        $clip_m"
echo "hot key to saved PNG file:       $file_m"
echo "$tool full screen to file:        $tool_m"
echo "ratio Zorvik file / $tool file:   $(echo "scale=2; $file_m / $tool_m" | bc)"
echo "sizes: Zorvik $(stat -c %s "$shots"/Bench*.png 2>/dev/null | head -1) bytes, $tool $(stat -c %s "$work/tool.png") bytes"
