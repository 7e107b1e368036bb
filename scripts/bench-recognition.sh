#!/usr/bin/env bash
# Times text recognition of a generated 1920x1080 screen of text, what the user waits for after
# mouse-up (text, codes and assembly), against the tesseract command line reading the same
# picture: single-threaded (OMP_THREAD_LIMIT=1) and on its default threads. Ours runs on one
# thread a processor it may use, and on one thread alone.
#
# Other work on the machine skews every figure, so the run is pinned with taskset to the cores
# that were least busy over a short sample, and the machine's load is printed beside the result.
# Each iteration times ours and both command lines once, in alternating order, and the ratios are
# medians taken pair by pair, so drift in the machine's speed falls on both sides.
#   scripts/bench-recognition.sh [BUILD_DIR]
# CORES=4 to pin to that many of the least busy cores (default 4); CPUS=0-3 to name them.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
bench="$build/bench/zorvbench"
[ -x "$bench" ] || { echo "bench-recognition: no $bench; build the zorvbench target first" >&2; exit 1; }
command -v tesseract >/dev/null || { echo "bench-recognition: no tesseract command line (scripts/setup.sh --test)" >&2; exit 1; }
command -v taskset >/dev/null || { echo "bench-recognition: no taskset (util-linux)" >&2; exit 1; }

# How busy each processor was over two seconds, least busy first: "cpu busy%" lines.
busy_cores() {
  python3 - <<'PY'
import time

def sample():
    out = {}
    with open("/proc/stat") as stat:
        for line in stat:
            name, *fields = line.split()
            if name.startswith("cpu") and name != "cpu":
                values = list(map(int, fields))
                out[int(name[3:])] = (sum(values), values[3] + values[4])
    return out

before = sample()
time.sleep(2)
after = sample()
busy = []
for cpu, (total, idle) in after.items():
    spent = total - before[cpu][0]
    busy.append((100.0 * (1 - (idle - before[cpu][1]) / spent) if spent else 0.0, cpu))
for share, cpu in sorted(busy):
    print(cpu, round(share))
PY
}

echo "== load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
if [ -z "${CPUS:-}" ]; then
  mapfile -t ranked < <(busy_cores)
  chosen=()
  for row in "${ranked[@]:0:${CORES:-4}}"; do chosen+=("${row%% *}"); done
  CPUS=$(IFS=,; echo "${chosen[*]}")
  echo "== busy per processor over 2 s (least first): $(printf '%s%% ' "${ranked[@]/ /:}")"
fi
echo "== pinned to processors $CPUS"

out=$(mktemp)
trap 'rm -f "$out"' EXIT
QT_QPA_PLATFORM=offscreen taskset -c "$CPUS" "$bench" \
  --benchmark_filter='BM_RecognizeScreen1080pAgainstCommandLine|BM_RecognizeTextAndCodesScreen1080p' \
  --benchmark_format=json --benchmark_out="$out" --benchmark_out_format=json >/dev/null 2>&1
echo "== load after: $(cut -d' ' -f1-3 /proc/loadavg)"

python3 - "$out" <<'PY'
import json, sys

report = json.load(open(sys.argv[1]))
rows = {b["name"]: b for b in report["benchmarks"]}
whole = rows.get("BM_RecognizeTextAndCodesScreen1080p/real_time")
if whole:
    print(f"whole path alone, warm engines: {whole['real_time']:.0f} ms a screen")
print(f"{'ours on':>8} {'ours ms':>8} {'cli 1 thread ms':>16} {'ratio':>6} {'cli default ms':>15} {'ratio':>6}")
for name, row in rows.items():
    if not name.startswith("BM_RecognizeScreen1080pAgainstCommandLine"):
        continue
    def cell(key, form):
        return format(row[key], form) if key in row else "-"
    print(f"{int(row['threads']):>5} th {row['ours_ms']:8.0f} {cell('cli_1thread_ms', '16.0f')} "
          f"{cell('vs_cli_1thread', '6.2f')} {cell('cli_default_ms', '15.0f')} {cell('vs_cli_default', '6.2f')}"
          + (f"   ({row['label']})" if row.get("label") else ""))
print("ratio: median of our time over the command line's, pair by pair (below 1: ours is faster)")
PY
