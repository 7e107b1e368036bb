#!/usr/bin/env bash
# Memory of Zorvik while the history's background text reading falls behind: on a private Xvfb
# session (1920x1080) showing a screen full of text, with BUSY loops spinning (16 by default, as
# another program's load would), CAPTURES full-screen captures (30 by default) are taken through
# the hot key, one a second. Prints the process's resident size idle (once the first capture's
# reading has stored its text), after every fifth capture, the most it held from there on (the
# kernel's high-water mark, which no sampling misses) and once the readings settle (SETTLE seconds,
# 30 by default), and whether the rise over idle stayed within LIMIT MiB (100 by default). Every
# capture queues a reading on the idle reader; what waits there must not hold its picture.
#   scripts/bench-reading-memory.sh [BUILD_DIR]
# ZORVIK=path to measure another build.
set -euo pipefail

tools=(ffplay xdotool python3)
source "$(dirname "$0")/display-session.sh" "$@"
PYTHONPATH="$here/scripts" python3 - "$work" "${ZORVIK:-$build/zorvik}" <<'PY'
import glob, json, os, subprocess, sys, time
from recording_session import Zorvik, busy_loops, end

work, binary = sys.argv[1], sys.argv[2]
captures = int(os.environ.get("CAPTURES", "30"))
busy = int(os.environ.get("BUSY", "16"))
settle = float(os.environ.get("SETTLE", "30"))
limit = float(os.environ.get("LIMIT", "100"))
CAPTURE_SCREEN = ["xdotool", "key", "super+shift+1"]

# A screen full of text: numbered lines of words in two columns, shown full screen.
words = "quarterly revenue report margin forecast customer shipping invoice total balance account".split()
with open(os.path.join(work, "page.txt"), "w") as page:
    for i in range(58):
        line = " ".join(words[(i + k) % len(words)] for k in range(9))
        page.write(f"{i:02d} {line}      {line[::-1]}\n")
font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
screen = subprocess.Popen(["ffplay", "-loglevel", "quiet", "-noborder", "-left", "0", "-top", "0", "-x", "1920",
                           "-y", "1080", "-f", "lavfi",
                           f"color=c=white:s=1920x1080:r=2,drawtext=fontfile={font}:fontsize=15:line_spacing=3:"
                           f"x=12:y=8:fontcolor=black:textfile={os.path.join(work, 'page.txt')}"],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
zorvik = Zorvik(binary, work)
history = os.path.join(zorvik.data, "Zorv", "History")


def entries():
    return len(glob.glob(os.path.join(history, "*", "original.png")))


def read():
    """Whether some entry's reading has stored its text."""
    for path in glob.glob(os.path.join(history, "*", "meta.json")):
        try:
            with open(path) as meta:
                if "recognizedText" in json.load(meta):
                    return True
        except (OSError, ValueError):
            pass  # being replaced right now
    return False


loops = []
try:
    time.sleep(4)
    # The capture key is taken a little after start-up: press it until the first capture lands.
    deadline = time.monotonic() + 60
    while entries() == 0:
        if time.monotonic() > deadline:
            raise RuntimeError("Zorvik never captured the screen:\n" + zorvik.log_text())
        subprocess.run(CAPTURE_SCREEN, check=True)
        time.sleep(2)
    # Idle means after the first capture's reading too: read earlier, the figure would hold the
    # reading's working memory and make every later rise look smaller.
    deadline = time.monotonic() + 300
    while not read():
        if time.monotonic() > deadline:
            raise RuntimeError("the first capture's text was never read:\n" + zorvik.log_text())
        time.sleep(0.2)
    time.sleep(3)
    idle = zorvik.rss_mib()
    if not zorvik.reset_peak():
        print("note: the kernel keeps the high-water mark from the start; the peak includes the first reading",
              flush=True)
    print(f"load before: {open('/proc/loadavg').read().split()[0]} on {os.cpu_count()} processors; "
          f"{busy} busy loops from here", flush=True)
    print(f"idle (one capture read)   {idle:7.1f} MiB", flush=True)
    loops = busy_loops(busy)
    for i in range(captures):
        started = time.monotonic()
        subprocess.run(CAPTURE_SCREEN, check=True)
        time.sleep(max(0.0, 1 - (time.monotonic() - started)))
        if (i + 1) % 5 == 0:
            print(f"after {i + 1:2d} captures      {zorvik.rss_mib():7.1f} MiB   ({entries()} entries kept)", flush=True)
    time.sleep(settle)
    settled = zorvik.rss_mib()
    most = max(idle, zorvik.peak_mib())
finally:
    end(loops)
    zorvik.stop()
    screen.kill()
    screen.wait()
print(f"most during the run       {most:7.1f} MiB")
print(f"{settle:.0f} s after the last      {settled:7.1f} MiB")
rise = most - idle
print(f"rise over idle: {rise:+.1f} MiB (limit {limit:.0f}): {'within' if rise <= limit else 'OVER'}")
sys.exit(0 if rise <= limit else 1)
PY
