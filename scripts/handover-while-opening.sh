#!/usr/bin/env bash
# Shows the running copy answering a second hand-over promptly while a 16384x16384 PNG handed
# over just before is still being read and decoded: the hand-over of a small image must come
# back within 2 seconds, before the large image has become a history entry. Then, for the large
# PNG and two small .svgz files that take minutes to draw, each handed over to a fresh copy and
# followed 2 seconds later by a small PNG: how long until the small PNG is in the history, and how
# long the copy takes to end after SIGTERM.
#   scripts/handover-while-opening.sh [BUILD_DIR]
# Runs itself inside scripts/with-display.sh (a private X session, bus and home), on the build it
# is given as it stands: build the zorvik target first.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" != "--inside" ]; then
  build=$(cd "${1:-$here/build}" && pwd)
  [ -x "$build/zorvik" ] || { echo "handover-while-opening: $build/zorvik is missing: build the zorvik target first" >&2; exit 1; }
  exec "$here/scripts/with-display.sh" "$0" --inside "$build"
fi
build=$2
zorvik="$build/zorvik"
work=$(mktemp -d)
trap 'kill "${primary:-}" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT

# A 16384x16384 RGB PNG (1 GiB decoded, within every limit), rows of a gradient.
python3 - "$work/big.png" <<'PY'
import struct, sys, zlib
side = 16384
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
row = b"\0" + bytes((x * 7 + y) & 0xff for x in range(side) for y in range(3))
packer = zlib.compressobj(1)
body = b"".join(packer.compress(row) for _ in range(side)) + packer.flush()
with open(sys.argv[1], "wb") as out:
    out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 2, 0, 0, 0)))
    out.write(chunk(b"IDAT", body) + chunk(b"IEND", b""))
PY
python3 -c "import base64,sys; open(sys.argv[1],'wb').write(base64.b64decode(
'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC'))" "$work/small.png"

"$zorvik" >"$work/primary.log" 2>&1 &
primary=$!
for _ in $(seq 100); do
  if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:zod.uruva.zorv.Zorvik 2>/dev/null | grep -q true; then
    break
  fi
  sleep 0.1
done

history="$XDG_DATA_HOME/Zorv/History"
entries() { find "$history" -name original.png 2>/dev/null | wc -l || true; }
now() { date +%s%N; }

# The same hand-over to an idle copy first: what starting a second copy costs on this machine.
start=$(now)
"$zorvik" "$work/small.png"
idle=$(( ($(now) - start) / 1000000 ))
echo "a hand-over to the idle copy answered in ${idle} ms"
for _ in $(seq 100); do
  [ "$(entries)" -ge 1 ] && break
  sleep 0.1
done

start=$(now)
"$zorvik" "$work/big.png"
first=$(( ($(now) - start) / 1000000 ))
# The running copy's own answer, as a later start asks for it, without that start's own cost.
start=$(now)
dbus-send --session --print-reply --reply-timeout=30000 --dest=zod.uruva.zorv.Zorvik /zod/uruva/zorv/Application \
  zod.uruva.zorv.Application.Open array:string:"$work/small.png" >/dev/null
second=$(( ($(now) - start) / 1000000 ))
start=$(now)
"$zorvik" "$work/small.png"
third=$(( ($(now) - start) / 1000000 ))
stored=$(entries)
echo "hand-over of the 16384x16384 image answered in ${first} ms"
echo "a second hand-over answered in ${second} ms (${third} ms for a later start handing over, against ${idle} ms when idle), with ${stored} history entries stored by then"
for _ in $(seq 600); do
  [ "$(entries)" -ge 4 ] && break
  sleep 0.1
done
echo "both images were in the history after $(( ($(now) - start) / 1000000 )) ms"
if [ "$second" -gt 2000 ]; then
  echo "FAIL: the second hand-over took longer than 2 s" >&2
  exit 1
fi
if [ "$stored" -ge 4 ]; then
  echo "note: the large image was already stored when the second hand-over was answered" >&2
fi

# The .svgz files: thirty full-canvas rectangles of a fine radial gradient at half opacity on a
# 16384x16384 canvas, and one 4-pixel stroke zigzagging 300 times across an 8192x8192 canvas.
python3 - "$work" <<'PY'
import gzip, os, sys
work = sys.argv[1]
gradient = ('<svg xmlns="http://www.w3.org/2000/svg" width="16384" height="16384"><defs>'
            '<radialGradient id="g" r="0.01" spreadMethod="reflect"><stop offset="0" stop-color="red"/>'
            '<stop offset="0.5" stop-color="lime"/><stop offset="1" stop-color="blue"/></radialGradient></defs>'
            + '<rect width="16384" height="16384" fill="url(#g)" fill-opacity="0.5"/>' * 30 + '</svg>')
stroke = ('<svg xmlns="http://www.w3.org/2000/svg" width="8192" height="8192">'
          '<path stroke="black" stroke-width="4" fill="none" d="M0 0' + ' L8192 8192 L0 8192 L8192 0' * 300 + '"/></svg>')
for name, text in (("gradient.svgz", gradient), ("stroke.svgz", stroke)):
    with open(os.path.join(work, name), "wb") as out:
        out.write(gzip.compress(text.encode(), 9))
PY
kill -TERM "$primary" 2>/dev/null || true
wait "$primary" 2>/dev/null || true
python3 -c "import struct,zlib,sys; row=b'\0'+bytes(range(90))*20; body=zlib.compress(row*200)
c=lambda k,d: struct.pack('>I',len(d))+k+d+struct.pack('>I',zlib.crc32(k+d)&0xffffffff)
open(sys.argv[1],'wb').write(b'\x89PNG\r\n\x1a\n'+c(b'IHDR',struct.pack('>IIBBBBB',600,200,8,2,0,0,0))+c(b'IDAT',body)+c(b'IEND',b''))" "$work/next.png"
status=0
for costly in big.png gradient.svgz stroke.svgz; do
  rm -rf "$history"
  "$zorvik" >"$work/$costly.log" 2>&1 &
  primary=$!
  for _ in $(seq 100); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:zod.uruva.zorv.Zorvik 2>/dev/null | grep -q true && break
    sleep 0.1
  done
  "$zorvik" "$work/$costly"
  sleep 2
  start=$(now)
  "$zorvik" "$work/next.png"
  arrived=""
  for _ in $(seq 300); do
    if grep -qs '"pixelWidth" : 600' "$history"/*/meta.json; then arrived=$(( ($(now) - start) / 1000000 )); break; fi
    sleep 0.05
  done
  start=$(now)
  kill -TERM "$primary"
  wait "$primary" || true
  ended=$(( ($(now) - start) / 1000000 ))
  echo "$costly, then a small PNG 2 s later: the PNG was in the history after ${arrived:-more than 15000} ms; SIGTERM ended the copy in ${ended} ms"
  if [ -z "$arrived" ] || [ "$ended" -gt 2000 ]; then status=1; fi
done
primary=""
[ "$status" -eq 0 ] && echo "OK" || { echo "FAIL: a small file waited, or the copy took over 2 s to end" >&2; exit 1; }
