# Helpers for the window tests: a private X server, the editor in a temporary
# directory at scale 1, typing and clicking with xdotool, screenshots and pixels.
# A test sources this file with the two program paths as its arguments:
#   source "$(dirname "$0")/lib.sh" "$@"
set -euo pipefail

LIFEPLANE=$(realpath "${1:?path of lifeplane}")
LIFEPLANE_BATCH=$(realpath "${2:?path of lifeplane-batch}")
E2E_NAME=$(basename "${BASH_SOURCE[1]:-$0}" .sh)
E2E_SRC=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# Screenshots stay in the build directory, where a person can look at them.
E2E_OUT="$(dirname "$LIFEPLANE")/e2e-shots/$E2E_NAME"
rm -rf "$E2E_OUT"
mkdir -p "$E2E_OUT"
E2E_WORK=$(mktemp -d "${TMPDIR:-/tmp}/lifeplane-e2e.XXXXXX")
RUN_DIR="$E2E_WORK/run"  # the editor's current directory
mkdir -p "$RUN_DIR"

XVFB_PID=""
APP_PID=""
WID=""
EXIT_CODE=""
KEY_DELAY=${KEY_DELAY:-40}
TIMEOUT=${E2E_TIMEOUT:-20}

e2e_cleanup() {
  local status=$?
  set +e
  if [ -n "$APP_PID" ] && kill -0 "$APP_PID" 2>/dev/null; then
    kill -TERM "$APP_PID" 2>/dev/null
    for _ in 1 2 3 4 5 6 7 8 9 10; do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$APP_PID" 2>/dev/null
  fi
  if [ -n "$XVFB_PID" ]; then
    kill -TERM "$XVFB_PID" 2>/dev/null
    wait "$XVFB_PID" 2>/dev/null
  fi
  if [ "$status" -ne 0 ]; then
    echo "--- $E2E_NAME failed; screenshots in $E2E_OUT" >&2
    for log in "$E2E_WORK"/app*.log; do
      [ -s "$log" ] && { echo "--- $(basename "$log"):" >&2; tail -n 30 "$log" >&2; }
    done
  fi
  rm -rf "$E2E_WORK"
  exit "$status"
}
trap e2e_cleanup EXIT
trap 'exit 130' INT TERM

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

note() { echo "-- $*"; }

# Starts Xvfb on a display number it picks itself.
start_x() {
  : >"$E2E_WORK/display"
  Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$E2E_WORK/display" \
    >"$E2E_WORK/xvfb.log" 2>&1 &
  XVFB_PID=$!
  local i
  for ((i = 0; i < TIMEOUT * 10; ++i)); do
    if [ -s "$E2E_WORK/display" ]; then
      export DISPLAY=":$(head -n1 "$E2E_WORK/display")"
      xdpyinfo >/dev/null 2>&1 && return 0
    fi
    kill -0 "$XVFB_PID" 2>/dev/null || fail "Xvfb did not start: $(cat "$E2E_WORK/xvfb.log")"
    sleep 0.1
  done
  fail "Xvfb did not start in time"
}

APP_RUNS=0
# Starts the editor and waits for its window; false if it ended first.
launch_app() {
  APP_RUNS=$((APP_RUNS + 1))
  EXIT_CODE=""
  (cd "$RUN_DIR" && LIFEPLANE_SCALE=1 exec "$LIFEPLANE" "$@") >"$E2E_WORK/app$APP_RUNS.log" 2>&1 &
  APP_PID=$!
  WID=""
  local i
  for ((i = 0; i < TIMEOUT * 10; ++i)); do
    WID=$(xdotool search --onlyvisible --name '^lifeplane$' 2>/dev/null | head -n1 || true)
    [ -n "$WID" ] && return 0
    kill -0 "$APP_PID" 2>/dev/null || return 1
    sleep 0.1
  done
  fail "no lifeplane window"
}

# Starts the editor with the given arguments in RUN_DIR and waits for its window
# and its first picture.
start_app() {
  if ! launch_app "$@"; then
    # A loaded machine has once refused the X connection of a start; one more
    # try tells that apart from a program that cannot open its window at all.
    grep -q "graphics not initialised" "$E2E_WORK/app$APP_RUNS.log" ||
      fail "lifeplane ended before showing its window: $(cat "$E2E_WORK/app$APP_RUNS.log")"
    note "the window did not open ($(tail -n1 "$E2E_WORK/app$APP_RUNS.log")); trying once more"
    sleep 1
    launch_app "$@" || fail "lifeplane ended before showing its window: $(cat "$E2E_WORK/app$APP_RUNS.log")"
  fi
  local geometry="" i
  # The renderer may replace the first window with a new one (a window made
  # for OpenGL): on a loaded machine the search can catch the first; look again.
  for ((i = 0; i < TIMEOUT * 10; ++i)); do
    geometry=$(xwininfo -id "$WID" 2>/dev/null | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}') && break
    sleep 0.1
    WID=$(xdotool search --onlyvisible --name '^lifeplane$' 2>/dev/null | head -n1 || true)
  done
  [ "$geometry" = "640x480" ] || fail "window is $geometry, expected 640x480 at scale 1"
  # The background of the right panel is light grey once the layout is drawn.
  wait_for "the first picture" picture_has 600 300 7
  xdotool windowfocus --sync "$WID" 2>/dev/null || xdotool windowfocus "$WID"
  # Leave the pointer out of the field, where it cannot act.
  xdotool mousemove --window "$WID" 600 470
}

# Waits for the editor to end; EXIT_CODE holds its status.
wait_exit() {
  local i
  for ((i = 0; i < TIMEOUT * 10; ++i)); do
    if ! kill -0 "$APP_PID" 2>/dev/null; then
      set +e
      wait "$APP_PID"
      EXIT_CODE=$?
      set -e
      APP_PID=""
      return 0
    fi
    sleep 0.1
  done
  fail "lifeplane did not end"
}

# Keys by X key name (Return, KP_Enter, Shift_R, F10, Left, space...).
keys() { xdotool key --delay "$KEY_DELAY" "$@"; }
# The same, as fast as xdotool can send them.
keys_fast() { xdotool key --delay 0 "$@"; }

# A left click at a surface position (the window is at scale 1).
click() {
  xdotool mousemove --window "$WID" "$1" "$2"
  sleep 0.05
  xdotool click "${3:-1}"
}

SHOT=""
# Takes a screenshot of the window into $E2E_OUT/NAME.png, with its raw RGB and
# its width beside it.
shot() {
  SHOT="$E2E_OUT/$1.png"
  grab "$SHOT" || fail "no screenshot of the window"
}
grab() {
  import -window "$WID" "$1" 2>/dev/null &&
    convert "$1" -depth 8 "rgb:$1.rgb" 2>/dev/null &&
    identify -format '%w' "$1" >"$1.w"
}

# The palette index of an RGB triple; 99 for a colour outside the palette.
palette_index() {
  case "$1 $2 $3" in
    "0 0 0") echo 0 ;; "0 0 170") echo 1 ;; "0 170 0") echo 2 ;; "0 170 170") echo 3 ;;
    "170 0 0") echo 4 ;; "170 0 170") echo 5 ;; "170 85 0") echo 6 ;; "170 170 170") echo 7 ;;
    "85 85 85") echo 8 ;; "85 85 255") echo 9 ;; "85 255 85") echo 10 ;; "85 255 255") echo 11 ;;
    "255 85 85") echo 12 ;; "255 85 255") echo 13 ;; "255 255 85") echo 14 ;; "255 255 255") echo 15 ;;
    *) echo 99 ;;
  esac
}

# pixel X Y [SHOTFILE]: the palette index at (X, Y) of the last (or given) screenshot.
pixel() {
  local file=${3:-$SHOT}
  local width
  width=$(cat "$file.w")
  # shellcheck disable=SC2046
  palette_index $(od -An -tu1 -j $((($2 * width + $1) * 3)) -N3 "$file.rgb")
}

expect_pixel() {
  local got
  got=$(pixel "$1" "$2")
  [ "$got" = "$3" ] || fail "${4:-pixel} at ($1,$2): colour $got, expected $3 (in $(basename "$SHOT"))"
}

# count_colour X1 Y1 X2 Y2 INDEX [SHOTFILE]: pixels of that colour in the inclusive rectangle.
count_colour() {
  local file=${6:-$SHOT}
  local w=$(($3 - $1 + 1)) h=$(($4 - $2 + 1))
  convert "$file" -crop "${w}x${h}+$1+$2" +repage -depth 8 rgb:- | od -An -v -tu1 -w3 |
    awk -v want="$5" '
      BEGIN {
        split("0 0 0|0 0 170|0 170 0|0 170 170|170 0 0|170 0 170|170 85 0|170 170 170|85 85 85|85 85 255|85 255 85|85 255 255|255 85 85|255 85 255|255 255 85|255 255 255", p, "|")
        key = p[want + 1]
      }
      { if ($1 " " $2 " " $3 == key) n++ }
      END { print n + 0 }'
}

# region_sum X1 Y1 X2 Y2 [SHOTFILE]: a fingerprint of a rectangle, to tell whether it changed.
region_sum() {
  local file=${5:-$SHOT}
  convert "$file" -crop "$(($3 - $1 + 1))x$(($4 - $2 + 1))+$1+$2" +repage -depth 8 rgb:- | md5sum | cut -d' ' -f1
}

# Field geometry at zoom 5 with the view as after start-up: plane cell (x, y)
# is window cell (x + 42, y + 42), and its filled square is the inside of its
# grid square. cell_pixel X Y -> the centre pixel of that square.
cell_pixel() {
  local c=$(($1 + 42)) r=$(($2 + 42))
  echo "$((20 + (c - 1) * 5 + 3)) $((20 + (r - 1) * 5 + 3))"
}

# expect_cell X Y INDEX [WHAT]: every pixel of the cell's square has that colour.
expect_cell() {
  local c=$(($1 + 42)) r=$(($2 + 42))
  local x1=$((20 + (c - 1) * 5 + 1)) y1=$((20 + (r - 1) * 5 + 1))
  local x2=$((20 + c * 5 - 1)) y2=$((20 + r * 5 - 1))
  local n
  n=$(count_colour "$x1" "$y1" "$x2" "$y2" "$3")
  [ "$n" -eq 16 ] || fail "${4:-cell} ($1,$2): $n of its 16 pixels have colour $3 (in $(basename "$SHOT"))"
}

# Screenshot-based conditions for wait_for.
picture_has() {
  shot_quiet
  [ "$(pixel "$1" "$2")" = "$3" ]
}
shot_quiet() {
  SHOT="$E2E_WORK/probe.png"
  grab "$SHOT"
}

# The field window's pixels: its rectangle, their sum in a fresh screenshot.
FIELD="20 20 440 440"
field_sum() {
  shot_quiet
  region_sum $FIELD
}
# cells_are COLOUR X,Y...: every one of these cells (at zoom 5, origin in the
# view's centre) is drawn whole in the colour, in a fresh screenshot.
cells_are() {
  local colour=$1 cell x y c r
  shift
  shot_quiet
  for cell in "$@"; do
    x=${cell%,*} y=${cell#*,} c=$((x + 42)) r=$((y + 42))
    [ "$(count_colour $((20 + (c - 1) * 5 + 1)) $((20 + (r - 1) * 5 + 1)) $((20 + c * 5 - 1)) $((20 + r * 5 - 1)) "$colour")" -eq 16 ] ||
      return 1
  done
}
# Waits until the field stays the same over half a second (a run has stopped).
wait_field_still() {
  local a b i
  a=$(field_sum)
  for ((i = 0; i < TIMEOUT * 2; ++i)); do
    sleep 0.5
    b=$(field_sum)
    [ "$a" = "$b" ] && return 0
    a=$b
  done
  fail "the run did not stop"
}

# wait_for WHAT COMMAND...: retries the command until it succeeds or TIMEOUT passes.
wait_for() {
  local what=$1 i
  shift
  for ((i = 0; i < TIMEOUT * 5; ++i)); do
    if "$@"; then return 0; fi
    if [ -n "$APP_PID" ] && ! kill -0 "$APP_PID" 2>/dev/null; then fail "lifeplane ended while waiting for $what"; fi
    sleep 0.2
  done
  [ -f "$E2E_WORK/probe.png" ] && cp "$E2E_WORK/probe.png" "$E2E_OUT/timed-out.png"
  fail "timed out waiting for $what (last picture: timed-out.png)"
}

# A glider as a Life 1.05 file (lines end in CR LF): cells (1,0) (2,1) (0,2) (1,2) (2,2).
GLIDER_CELLS="1,0 2,1 0,2 1,2 2,2"
write_glider() {
  printf '#Life 1.05\r\n#D glider\r\n#P 0 0\r\n.*.\r\n..*\r\n***\r\n' >"$RUN_DIR/${1:-GLIDER.LIF}"
}

# A cell-list file: 8-byte records of x and y, signed 32-bit little-endian.
write_cell_list() {
  local file="$RUN_DIR/$1" x y
  shift
  : >"$file"
  for pair in "$@"; do
    x=${pair%,*}
    y=${pair#*,}
    printf "$(le32 "$x")$(le32 "$y")" >>"$file"
  done
}
le32() {
  local v=$(($1 & 0xFFFFFFFF))
  printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((v & 255)) $(((v >> 8) & 255)) $(((v >> 16) & 255)) $(((v >> 24) & 255))
}

# The helper that asks a window to close as a window manager's close button does.
close_window() {
  local helper="$E2E_WORK/close_window"
  [ -x "$helper" ] || cc -O1 -o "$helper" "$E2E_SRC/close_window.c" -lX11 ||
    fail "cannot build the close helper"
  "$helper" "$WID"
}

# drop_file PATH: drops the file on the window through the X drag and drop protocol.
drop_file() {
  local helper="$E2E_WORK/drop_file"
  [ -x "$helper" ] || cc -O1 -o "$helper" "$E2E_SRC/drop_file.c" -lX11 ||
    fail "cannot build the drop helper"
  "$helper" "$WID" "$1"
}
