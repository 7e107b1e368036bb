#!/usr/bin/env bash
# Measures full-screen capture to a file on a private Xvfb session (1920x1080) against scrot and
# maim, on a flat desktop, a screen of terminal text and a noisy screen: first the grab and
# encoding micro-benchmarks of bench/, then end to end from outside.
#
# End to end, each run starts a clock, then either presses Zorvik's full-screen hot key (through
# xdotool) or starts the peer tool, and stops the clock on the inotify event that puts the
# finished file in its folder: a rename or a closed write of a visible name, never the hidden
# temporary file a safe writer fills first. Runs alternate Zorvik and a peer (Zorvik first, then
# the peer first, in turn), each ratio is taken within its pair, and the median of the ratios is
# reported, so drift in the machine's speed cancels out. Sizes of the files are reported too.
# Then, on each screen, the processor time one capture costs Zorvik from the key press until the
# process is quiet again (the background reading of the picture's text included), and how long
# that took: the median of CPU_RUNS captures (3 by default), each begun on a quiet process.
#   scripts/bench-capture.sh [BUILD_DIR]
# RUNS=15 for more runs (default 11); ZORVIK=path to time another build of Zorvik.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)

if [ "${1:-}" != "--inner" ]; then
  build=$(cd "${1:-$here/build}" && pwd)
  missing=()
  for tool in scrot maim xterm python3; do command -v "$tool" >/dev/null || missing+=("$tool"); done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "bench-capture: installing ${missing[*]} for the comparison" >&2
    if [ "$(id -u)" = 0 ]; then as_root=(); else as_root=(sudo); fi
    "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
  exec "$here/scripts/with-display.sh" "$0" --inner "$build"
fi
build=$2
runs=${RUNS:-11}

echo "== micro-benchmarks (bench/CaptureBench.cpp)"
"$build/bench/zorvbench" --benchmark_filter='Grab|EncodeScreen|Convert|Thumbnail' 2>/dev/null

work=$(mktemp -d)
shots="$work/shots"
peers="$work/peers"
mkdir -p "$work/config/Zorv" "$work/data" "$shots" "$peers"
cat >"$work/config/Zorv/Zorvik.conf" <<CONF
[General]
autoSave=true
saveFolder=$shots
filenameTemplate=Bench
playSound=false
showQuickAccess=false
historyLimit=5
CONF
XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" "${ZORVIK:-$build/zorvik}" 2>"$work/zorvik.log" &
zorvik=$!
trap 'kill $zorvik 2>/dev/null; wait $zorvik 2>/dev/null; rm -rf "$work"' EXIT

python3 - "$work" "$runs" "$here" "$zorvik" <<'PY'
import ctypes, os, select, statistics, struct, subprocess, sys, time

work, runs, source, pid = sys.argv[1], int(sys.argv[2]), sys.argv[3], int(sys.argv[4])
cpu_runs = int(os.environ.get("CPU_RUNS", "3"))
shots, peers = os.path.join(work, "shots"), os.path.join(work, "peers")

IN_CLOSE_WRITE, IN_MOVED_TO, IN_CREATE = 0x8, 0x80, 0x100
libc = ctypes.CDLL("libc.so.6", use_errno=True)
inotify = libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
if inotify < 0:
    sys.exit("bench-capture: no inotify")
watches = {libc.inotify_add_watch(inotify, folder.encode(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE): folder
           for folder in (shots, peers)}

def events(timeout):
    ready, _, _ = select.select([inotify], [], [], timeout)
    if not ready:
        return []
    data, out, at = os.read(inotify, 65536), [], 0
    while at < len(data):
        wd, mask, _, length = struct.unpack_from("iIII", data, at)
        name = data[at + 16:at + 16 + length].rstrip(b"\0").decode()
        out.append((watches.get(wd), mask, name))
        at += 16 + length
    return out

def drain():
    while events(0):
        pass

# Zorvik's file appears whole (renamed, or linked where renaming can't refuse to replace); a
# peer opens its final name and writes into it, so only the closed write counts for it.
ZORVIK_DONE = IN_MOVED_TO | IN_CREATE | IN_CLOSE_WRITE
PEER_DONE = IN_MOVED_TO | IN_CLOSE_WRITE

def timed(command, folder, done, timeout=15):
    """Milliseconds from starting `command` to a finished visible .png in `folder`, and its size."""
    drain()
    start = time.monotonic_ns()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + timeout
    while True:
        left = deadline - time.monotonic()
        if left <= 0:
            process.kill()
            raise RuntimeError(f"no file from {command[0]} within {timeout} s")
        for where, mask, name in events(left):
            if where == folder and mask & done and name.endswith(".png") and not name.startswith("."):
                elapsed = (time.monotonic_ns() - start) / 1e6
                process.wait()
                path = os.path.join(folder, name)
                size = os.path.getsize(path)
                os.unlink(path)
                return elapsed, size

hotkey = ["xdotool", "key", "super+shift+1"]
tools = {
    "scrot": ["scrot", "-o", os.path.join(peers, "scrot.png")],
    "maim": ["maim", os.path.join(peers, "maim.png")],
}

def zorvik():
    result = timed(hotkey, shots, ZORVIK_DONE)
    # Let the history and thumbnail writes that follow the file finish before the next run.
    time.sleep(0.4)
    return result

def ready():
    # The hot key is taken once a press produces a file.
    for _ in range(40):
        try:
            timed(hotkey, shots, ZORVIK_DONE, timeout=0.5)
            time.sleep(0.5)
            return
        except RuntimeError:
            pass
    sys.exit("bench-capture: Zorvik never answered its hot key")

TICKS = os.sysconf("SC_CLK_TCK")

def processor_seconds():
    """User and system time of Zorvik's threads, and of helper processes it has reaped."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return sum(int(fields[i]) for i in (11, 12, 13, 14)) / TICKS

QUIET_SPELL, QUIET_SHARE = 2.0, 0.02

def quiet(patience=600):
    """Waits until Zorvik has used under 2 % of a processor over a 2-second spell; returns the
    processor time and the clock at that spell's start."""
    deadline = time.monotonic() + patience
    while time.monotonic() < deadline:
        spent, at = processor_seconds(), time.monotonic()
        time.sleep(QUIET_SPELL)
        if processor_seconds() - spent < QUIET_SHARE * QUIET_SPELL:
            return spent, at
    sys.exit(f"bench-capture: Zorvik was still busy after {patience} s")

def capture_cost():
    """Processor seconds and seconds from a capture's key press until Zorvik is quiet again."""
    quiet()
    spent, start = processor_seconds(), time.monotonic()
    timed(hotkey, shots, ZORVIK_DONE)
    spent_after, quiet_at = quiet()
    return spent_after - spent, quiet_at - start

def show(screen):
    """Puts a kind of screen up; returns what to stop afterwards."""
    if screen == "flat desktop":
        subprocess.run(["xsetroot", "-solid", "#336699"], check=True)
        return None
    if screen == "terminal text":
        listing = " ".join(os.path.join(source, f) for f in ("platform/image/PngEncoder.cpp", "bench/CaptureBench.cpp"))
        return subprocess.Popen(["xterm", "-geometry", "238x66+0+0", "-fa", "Monospace", "-fs", "10", "-e",
                                 f"cat {listing} | head -400; sleep 3600"])
    noise = os.path.join(work, "noise.png")
    subprocess.run(["convert", "-size", "1920x1080", "xc:", "+noise", "Random", noise], check=True)
    # display sets the root window's background and exits, with a non-zero status even then.
    subprocess.run(["display", "-window", "root", noise])
    return None

ready()
print(f"== end to end, full screen to file, {runs} alternating runs per peer")
print(f"{'screen':15} {'peer':6} {'Zorvik ms':>10} {'peer ms':>9} {'ratio':>6}   {'Zorvik KiB':>10} {'peer KiB':>9} {'size':>5}")
for screen in ("flat desktop", "terminal text", "noisy screen"):
    shown = show(screen)
    time.sleep(1.5)
    for name, command in tools.items():
        ours, theirs, ratios, ourSize, theirSize = [], [], [], [], []
        for run in range(runs):
            if run % 2 == 0:
                z, p = zorvik(), timed(command, peers, PEER_DONE)
            else:
                p = timed(command, peers, PEER_DONE)
                z = zorvik()
            ours.append(z[0]); theirs.append(p[0]); ratios.append(z[0] / p[0])
            ourSize.append(z[1]); theirSize.append(p[1])
            time.sleep(0.1)
        zs, ps = statistics.median(ourSize), statistics.median(theirSize)
        print(f"{screen:15} {name:6} {statistics.median(ours):10.1f} {statistics.median(theirs):9.1f} "
              f"{statistics.median(ratios):6.2f}   {zs / 1024:10.1f} {ps / 1024:9.1f} {zs / ps:5.2f}", flush=True)
    costs = [capture_cost() for _ in range(cpu_runs)]
    print(f"{screen:15} Zorvik, one capture until quiet: {statistics.median(c[0] for c in costs):.2f} "
          f"processor-seconds over {statistics.median(c[1] for c in costs):.1f} s "
          f"(median of {cpu_runs})", flush=True)
    if shown:
        shown.terminate()
        shown.wait()
print("ratio: median of Zorvik's time over the peer's, pair by pair (below 1: Zorvik is faster);")
print("size: Zorvik's file over the peer's (scrot writes RGB, maim RGBA);")
print("until quiet: from the key press until Zorvik has used under 2 % of a processor for 2 s.")
PY
