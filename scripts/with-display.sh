#!/usr/bin/env bash
# Runs one command inside a private X11 session: Xvfb at 1920x1080x24, openbox as window
# manager, trayer as tray host, a private pulseaudio whose only output is a null sink (where
# pulseaudio is installed), all under its own D-Bus session bus, with a temporary HOME
# and XDG folders. Everything is torn down when the command ends; its exit status is kept.
#   scripts/with-display.sh COMMAND [ARGS...]
set -euo pipefail

if [ "${1:-}" != "--inner" ]; then
  root=$(mktemp -d "${TMPDIR:-/tmp}/zorv-session-XXXXXX")
  trap 'rm -rf "$root"' EXIT
  mkdir -p "$root/home/.config" "$root/home/.local/share" "$root/home/.cache" "$root/runtime" "$root/tmp"
  chmod 700 "$root/runtime"
  export HOME="$root/home" XDG_CONFIG_HOME="$root/home/.config" XDG_DATA_HOME="$root/home/.local/share"
  export XDG_CACHE_HOME="$root/home/.cache" XDG_RUNTIME_DIR="$root/runtime" TMPDIR="$root/tmp"
  export ZORV_TEST_ROOT="$root"
  unset WAYLAND_DISPLAY QT_QPA_PLATFORM
  set +e
  dbus-run-session -- "$0" --inner "$@"
  status=$?
  exit $status
fi
shift

cleanup() {
  kill "${pulse:-}" "${trayer:-}" "${openbox:-}" "${xvfb:-}" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap cleanup EXIT
no_server() { echo "with-display: Xvfb did not start" >&2; cat "$ZORV_TEST_ROOT/xvfb.log" >&2; exit 1; }

# Xvfb picks a free display number itself and writes it to the descriptor we hand it. With
# -noreset it stays as it is when its last client leaves, rather than refusing connections while
# it resets; it is used only once it answers one.
fifo="$ZORV_TEST_ROOT/displayfd"
mkfifo "$fifo"
Xvfb -displayfd 4 -screen 0 1920x1080x24 -nolisten tcp -noreset +extension RANDR \
  4>"$fifo" >"$ZORV_TEST_ROOT/xvfb.log" 2>&1 &
xvfb=$!
read -r -t 60 number <"$fifo" || no_server
export DISPLAY=":$number"
# For benchmarks that count what a program makes the server keep.
export ZORV_XSERVER_PID=$xvfb
for _ in $(seq 1 600); do
  xdpyinfo >/dev/null 2>&1 && break
  kill -0 "$xvfb" 2>/dev/null || no_server
  sleep 0.1
done
xdpyinfo >/dev/null 2>&1 || no_server

# Each helper is waited for until it is ready, on a busy machine too (the loops end as soon as
# it is).
openbox --sm-disable >"$ZORV_TEST_ROOT/openbox.log" 2>&1 &
openbox=$!
for _ in $(seq 1 300); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
trayer --edge bottom --align right --widthtype request --height 24 --SetDockType true \
  >"$ZORV_TEST_ROOT/trayer.log" 2>&1 &
trayer=$!
for _ in $(seq 1 300); do
  xprop -root _NET_SYSTEM_TRAY_S0 >/dev/null 2>&1 && xwininfo -root -tree 2>/dev/null | grep -qi trayer && break
  sleep 0.1
done

# Sound: the null sink's monitor is the default source of "the computer's sound". Its socket
# lives in the private XDG_RUNTIME_DIR, where clients look first.
if command -v pulseaudio >/dev/null 2>&1; then
  mkdir -p "$XDG_RUNTIME_DIR/pulse"
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$XDG_RUNTIME_DIR/pulse/native" \
    -L "module-null-sink sink_name=zorv_null rate=48000" -L "module-always-sink" \
    >"$ZORV_TEST_ROOT/pulseaudio.log" 2>&1 &
  pulse=$!
  for _ in $(seq 1 300); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.1
  done
fi

set +e
"$@"
status=$?
exit $status
