"""Drives Zorvik's screen recording inside a private X session (scripts/with-display.sh), for the
recording benchmarks: starts Zorvik with its own folders, records the screen through its hot key,
and reads the process's resident size and the raw videos it keeps."""
import glob
import os
import subprocess
import time

HOTKEY = ["xdotool", "key", "super+shift+alt+1"]


class Zorvik:
    def __init__(self, binary, work, arguments=()):
        self.work = work
        self.data = os.path.join(work, "data")
        config = os.path.join(work, "config", "Zorv")
        os.makedirs(config, exist_ok=True)
        os.makedirs(self.data, exist_ok=True)
        saved = os.path.join(work, "saved")
        os.makedirs(saved, exist_ok=True)
        with open(os.path.join(config, "Zorvik.conf"), "w") as conf:
            conf.write(f"[General]\nrecordingCountdown=0\nsaveFolder={saved}\nplaySound=false\n"
                       "showQuickAccess=false\ncopyToClipboard=false\n")
        self.log_path = os.path.join(work, "zorvik.log")
        self.env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"), XDG_DATA_HOME=self.data)
        self.log = open(self.log_path, "w")
        self.process = subprocess.Popen([binary, *arguments], env=self.env, stdout=self.log, stderr=self.log)
        # Each recording is spooled in a folder of its own beside the kept ones.
        self.spool = os.path.join(self.data, "Zorv", "Recordings", ".spool")

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.log.close()

    def _status_mib(self, field):
        with open(f"/proc/{self.process.pid}/status") as status:
            for line in status:
                if line.startswith(field + ":"):
                    return int(line.split()[1]) / 1024
        return 0.0

    def rss_mib(self):
        return self._status_mib("VmRSS")

    def peak_mib(self):
        """The most the process has held resident: the kernel's high-water mark, which sees every
        peak, however short, since the start or since reset_peak."""
        return self._status_mib("VmHWM")

    def reset_peak(self):
        """Starts the high-water mark again from what is resident now; False where the kernel
        doesn't allow it."""
        try:
            with open(f"/proc/{self.process.pid}/clear_refs", "w") as refs:
                refs.write("5")
            return True
        except OSError:
            return False

    def log_text(self):
        with open(self.log_path, errors="replace") as log:
            return log.read()

    def _recording(self):
        return bool(glob.glob(os.path.join(self.spool, "*", "raw.mp4")))

    def start_recording(self, patience=30):
        """Presses the record-screen key until a recording runs (the key is taken a little after
        start-up); returns the host time it was seen running."""
        deadline = time.monotonic() + patience
        while time.monotonic() < deadline:
            subprocess.run(HOTKEY, check=True)
            # Long enough for a busy machine: a second press too soon would stop the recording.
            for _ in range(100):
                if self._recording():
                    return time.monotonic()
                time.sleep(0.1)
        raise RuntimeError("Zorvik never started recording:\n" + self.log_text())

    def stop_recording(self, patience=120):
        """Presses the key again and waits until the recording is saved; the raw video kept."""
        saves = self.log_text().count("recording saved to")
        subprocess.run(HOTKEY, check=True)
        deadline = time.monotonic() + patience
        while self.log_text().count("recording saved to") == saves:
            if time.monotonic() > deadline or self.process.poll() is not None:
                raise RuntimeError("the recording was never saved:\n" + self.log_text())
            time.sleep(0.1)
        raws = glob.glob(os.path.join(self.data, "Zorv", "Recordings", "[!.]*", "raw.mp4"))
        return max(raws, key=os.path.getmtime)


def busy_loops(count):
    """`count` processes spinning on a core each, as another program's load would."""
    return [subprocess.Popen(["sh", "-c", "while :; do :; done"]) for _ in range(count)]


def end(processes):
    for process in processes:
        process.kill()
    for process in processes:
        process.wait()


def animation(rate=60):
    """Something that changes `rate` times a second in the screen's top-left quarter."""
    return subprocess.Popen(["ffplay", "-loglevel", "quiet", "-noborder", "-left", "0", "-top", "0", "-x", "960",
                             "-y", "540", "-f", "lavfi", f"testsrc2=size=960x540:rate={rate}"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def ffmpeg_x11grab(out, seconds):
    """ffmpeg recording the whole screen at 30 fps for `seconds`, with the encoder Zorvik uses."""
    return subprocess.Popen(["ffmpeg", "-v", "error", "-y", "-f", "x11grab", "-framerate", "30", "-video_size",
                             "1920x1080", "-i", os.environ["DISPLAY"], "-t", str(seconds), "-c:v", "libx264",
                             "-preset", "veryfast", "-b:v", "5M", "-pix_fmt", "yuv420p", out],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
