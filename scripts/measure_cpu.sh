#!/usr/bin/env bash
# CPU share of the editor in a real window under Xvfb: idle, and running
# continuously at speed 40 and at speed 50. Three 10-second windows each,
# from utime + stime in /proc; prints every window and the median.
#   scripts/measure_cpu.sh [path/to/lifeplane]
set -euo pipefail
LIFEPLANE=$(realpath "${1:-build/lifeplane}")
WORK=$(mktemp -d "${TMPDIR:-/tmp}/lifeplane-cpu.XXXXXX")
XVFB_PID=""
APP_PID=""
cleanup() {
  [ -n "$APP_PID" ] && kill -TERM "$APP_PID" 2>/dev/null && wait "$APP_PID" 2>/dev/null || true
  [ -n "$XVFB_PID" ] && kill -TERM "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$WORK/display" >/dev/null 2>&1 &
XVFB_PID=$!
for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$WORK/display")"

# 100 blinkers as a cell list: keeps changing forever.
python3 - "$WORK/BLINK.LIF" <<'EOF'
import struct, sys
cells = [(c * 5 - 25, r * 5 + d - 25) for r in range(10) for c in range(10) for d in (-1, 0, 1)]
open(sys.argv[1], "wb").write(b"".join(struct.pack("<ii", x, y) for x, y in cells))
EOF

cd "$WORK"
LIFEPLANE_SCALE=1 "$LIFEPLANE" BLINK.LIF &
APP_PID=$!
WID=""
for _ in $(seq 100); do
  WID=$(xdotool search --pid "$APP_PID" 2>/dev/null | head -n1 || true)
  [ -n "$WID" ] && break
  sleep 0.1
done
[ -n "$WID" ] || { echo "no window" >&2; exit 1; }
sleep 1

hz=$(getconf CLK_TCK)
measure() {  # label
  local values=() a b
  for _ in 1 2 3; do
    a=$(awk '{print $14 + $15}' "/proc/$APP_PID/stat")
    sleep 10
    b=$(awk '{print $14 + $15}' "/proc/$APP_PID/stat")
    values+=("$(echo "scale=1; ($b - $a) * 100 / ($hz * 10)" | bc)")
  done
  local median
  median=$(printf '%s\n' "${values[@]}" | sort -n | sed -n 2p)
  echo "$1: ${values[*]} % of one core; median $median %"
}

measure "idle editor"
xdotool key --window "$WID" KP_Enter
sleep 1
measure "continuous run, speed 40"
for _ in $(seq 10); do xdotool key --window "$WID" period; sleep 0.2; done
sleep 1
measure "continuous run, speed 50"
