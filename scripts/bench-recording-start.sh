#!/usr/bin/env bash
# How soon a whole-screen recording begins after its hot key, with the countdown off: the first
# recording of a process (which also loads the video engine) against the later ones. On a private
# Xvfb session, each of RUNS fresh Zorvik processes makes EACH short recordings; for each, the time
# from the key press (just before xdotool sends it) to the capture time of the file's first frame,
# which the recording's pointer log states on the same monotonic clock.
#   scripts/bench-recording-start.sh [BUILD_DIR]
# RUNS=3 processes (default), EACH=3 recordings a process, LOAD=0 busy loops; ZORVIK=path to
# measure another build.
set -euo pipefail

tools=(xdotool python3)
source "$(dirname "$0")/display-session.sh" "$@"
PYTHONPATH="$here/scripts" python3 - "$work" "${ZORVIK:-$build/zorvik}" <<'PY'
import glob, json, os, shutil, statistics, subprocess, sys, time
from recording_session import HOTKEY, Zorvik, busy_loops, end

work, binary = sys.argv[1], sys.argv[2]
runs = int(os.environ.get("RUNS", "3"))
each = int(os.environ.get("EACH", "3"))
load = int(os.environ.get("LOAD", "0"))

def first_frame(zorvik, patience=30):
    """The host time of the running recording's first frame, from its pointer log."""
    deadline = time.monotonic() + patience
    while time.monotonic() < deadline:
        for log in glob.glob(os.path.join(zorvik.spool, "*", "pointer.log")):
            with open(log, errors="replace") as lines:
                for line in lines:
                    try:
                        event = json.loads(line)
                    except ValueError:
                        continue
                    # Logged from the start; the first frame's time once there is one.
                    if isinstance(event, list) and len(event) > 1 and event[0] == "t" and event[1] > 0:
                        return float(event[1])
        time.sleep(0.05)
    raise RuntimeError("no recording began:\n" + zorvik.log_text())

firsts, laters = [], []
loops = busy_loops(load)
try:
    for run in range(runs):
        folder = os.path.join(work, f"run-{run}")
        zorvik = Zorvik(binary, folder)
        try:
            time.sleep(5) # start-up is not what is measured, and the key is taken by then
            for number in range(each):
                pressed = time.monotonic()
                subprocess.run(HOTKEY, check=True)
                delay = first_frame(zorvik) - pressed
                (firsts if number == 0 else laters).append(delay)
                print(f"process {run + 1} recording {number + 1}: first frame {delay * 1000:.0f} ms after the key",
                      flush=True)
                time.sleep(1)
                zorvik.stop_recording()
        finally:
            zorvik.stop()
        shutil.rmtree(folder, ignore_errors=True)
finally:
    end(loops)

def summary(values):
    return (f"median {statistics.median(values) * 1000:.0f} ms, range {min(values) * 1000:.0f} to "
            f"{max(values) * 1000:.0f} ms") if values else "-"
print(f"\n{load} busy loops on {os.cpu_count()} cores, {runs} processes of {each} recordings")
print(f"first recording of a process: {summary(firsts)}")
print(f"later recordings:             {summary(laters)}")
PY
