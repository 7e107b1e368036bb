#!/usr/bin/env bash
# How soon Zorvik ends after SIGTERM (what the session sends at log-out) while it is busy: an MP4
# and a GIF export in the recording editor, a recording running, a stopped recording being
# rendered, and the text of a tall image being read. On a private Xvfb session, each of RUNS fresh
# processes is brought to that point, sent SIGTERM, and timed from the signal to its exit. A quit
# is meant to take at most LIMIT seconds (2 by default): the tests check only that it ends and
# leaves nothing behind, since their clocks can't be kept on a busy machine.
#   scripts/bench-quit.sh [BUILD_DIR]
# RUNS=3 runs of each (default), LOAD=0 busy loops, LIMIT=2 seconds; ZORVIK=path to measure
# another build.
set -euo pipefail

tools=(xdotool ffmpeg python3)
source "$(dirname "$0")/display-session.sh" "$@"
PYTHONPATH="$here/scripts" python3 - "$work" "${ZORVIK:-$build/zorvik}" <<'PY'
import glob, os, shutil, signal, statistics, subprocess, sys, tempfile, time
from recording_session import HOTKEY, Zorvik, busy_loops, end

work, binary = sys.argv[1], sys.argv[2]
runs = int(os.environ.get("RUNS", "3"))
load = int(os.environ.get("LOAD", "0"))
limit = float(os.environ.get("LIMIT", "2"))
# Getting to the point of the quit may take long on a busy machine; the quit itself is what's timed.
PATIENCE = 300


def wait_until(what, check, zorvik):
    deadline = time.monotonic() + PATIENCE
    while not check():
        if time.monotonic() > deadline or zorvik.process.poll() is not None:
            raise RuntimeError(f"never {what}:\n" + zorvik.log_text())
        time.sleep(0.05)


def ready(zorvik):
    """Once its tray icon is there, it answers a later start."""
    icon = lambda: subprocess.run(["xdotool", "search", "--class", "zorvik"], capture_output=True).returncode == 0
    wait_until("showed its tray icon", icon, zorvik)


def seed_project(zorvik):
    """A recording project of 30 s of a 720p test pattern with sound: the newest, so a later plain
    start opens its editor."""
    folder = os.path.join(zorvik.data, "Zorv", "Recordings", "20261215-020000-ABCDEF")
    os.makedirs(folder, exist_ok=True)
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=1280x720:rate=30", "-f", "lavfi",
                    "-i", "sine=frequency=440:sample_rate=48000", "-t", "30", "-pix_fmt", "yuv420p", "-c:v", "libx264",
                    "-preset", "ultrafast", "-c:a", "aac", os.path.join(folder, "raw.mp4")], check=True)
    with open(os.path.join(folder, "info.json"), "w") as info:
        info.write('{"fps":30,"showsCursor":false,"showsClicks":false,"created":"2026-12-15T02:00:00Z",'
                   '"duration":30}')


def exporting(key):
    def reach(zorvik):
        seed_project(zorvik)
        ready(zorvik)
        subprocess.run([binary], env=zorvik.env, check=True, timeout=PATIENCE)
        title = "Edit Recording — Not saved yet"
        editor = subprocess.run(["xdotool", "search", "--sync", "--name", title], check=True, capture_output=True,
                                text=True, timeout=PATIENCE).stdout.split()[0]
        subprocess.run(["xdotool", "windowactivate", "--sync", editor], check=True)
        subprocess.run(["xdotool", "key", key], check=True)
        # Under way once its file is being written in the temporary folder.
        temporary = os.path.join(tempfile.gettempdir(), "Zorv-Recordings")
        wait_until("exporting", lambda: os.path.isdir(temporary) and bool(os.listdir(temporary)), zorvik)
    return reach


def recording(zorvik):
    zorvik.start_recording(PATIENCE)
    time.sleep(2)


def rendering(zorvik):
    zorvik.start_recording(PATIENCE)
    time.sleep(10) # long enough that its render takes a while
    subprocess.run(HOTKEY, check=True)
    projects = os.path.join(zorvik.data, "Zorv", "Recordings", "[!.]*", ".*.mp4")
    wait_until("rendering", lambda: bool(glob.glob(projects)), zorvik)


def reading(zorvik):
    history = os.path.join(zorvik.data, "Zorv", "History", "*", "original.png")
    wait_until("stored the page", lambda: bool(glob.glob(history)), zorvik)
    time.sleep(3) # its text is being read in the background by now


def tall_page(path):
    """A 3000 x 12000 page packed with lines of text: reading it takes a minute or more."""
    lines = os.path.join(work, "lines.txt")
    with open(lines, "w") as text:
        for i in range(540):
            text.write(f"{i} Quarterly revenue report for the customer account review, shipping invoice total "
                       f"balance and budget planning notes of the release team, summary {i}\n")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=white:size=3000x12000", "-vf",
                    f"drawtext=textfile={lines}:fontsize=16:fontcolor=black:x=30:y=30:line_spacing=6", "-frames:v",
                    "1", path], check=True)


page = os.path.join(work, "page.png")
tall_page(page)
cases = [("MP4 export", exporting("ctrl+s"), ()), ("GIF export", exporting("ctrl+shift+s"), ()),
         ("recording", recording, ()), ("recording being rendered", rendering, ()), ("reading text", reading, (page,))]
times = {name: [] for name, _, _ in cases}
loops = busy_loops(load)
try:
    for run in range(runs):
        for name, reach, arguments in cases:
            folder = os.path.join(work, f"run-{run}")
            zorvik = Zorvik(binary, folder, arguments)
            try:
                reach(zorvik)
                sent = time.monotonic()
                zorvik.process.send_signal(signal.SIGTERM)
                status = zorvik.process.wait(timeout=PATIENCE)
                took = time.monotonic() - sent
                times[name].append(took)
                print(f"run {run + 1}, {name}: ended {took:.2f} s after SIGTERM, status {status}", flush=True)
            finally:
                zorvik.stop()
            shutil.rmtree(folder, ignore_errors=True)
            shutil.rmtree(os.path.join(tempfile.gettempdir(), "Zorv-Recordings"), ignore_errors=True)
finally:
    end(loops)

print(f"\n{load} busy loops on {os.cpu_count()} cores, {runs} runs of each; a quit should take at most {limit:g} s")
for name, values in times.items():
    over = sum(1 for value in values if value > limit)
    print(f"{name:26} median {statistics.median(values):.2f} s, longest {max(values):.2f} s"
          + (f", {over} over {limit:g} s" if over else ""))
PY
