#!/usr/bin/env bash
# The clipboard with large and hostile texts in the real window: 20 bytes that
# name 2147483647 cells end in OUT OF MEMORY at once with the field usable; a
# NUL byte makes the text INVALID FILE instead of cutting it short; a 50 MB
# run-length text from another program (xclip) pastes whole; Ctrl+C of
# 3 000 000 cells (17.5 MB of text, more than one X request holds) reaches
# another program whole, also after a reader that went away halfway, and the
# editor goes on. A text beyond the memory budget is refused before it is read.
source "$(dirname "$0")/lib.sh" "$@"
here=$(cd "$(dirname "$0")" && pwd)
command -v xclip >/dev/null || fail "xclip is not installed (scripts/deps.sh --test)"

red_count_is() {
  shot_quiet
  [ "$(count_colour $FIELD 4)" -eq "$1" ]
}
# The OUT OF MEMORY caption under the menu; the white box of a message.
out_of_memory_shown() {
  shot_quiet
  [ "$(count_colour 460 350 630 370 6)" -gt 20 ]
}
message_shown() {
  shot_quiet
  [ "$(count_colour 470 95 620 113 15)" -gt 2000 ]
}
# A copy of ours on the clipboard, whole: another program takes it into FILE.
copy_taken() {
  xclip -selection clipboard -o >"$1" 2>/dev/null && head -n1 "$1" | grep -q '^#CXRLE Pos='
}
ms_since() { echo $((($(date +%s%N) - $1) / 1000000)); }

start_x
start_app
shot 01-start

note "20 bytes that name 2147483647 cells: OUT OF MEMORY at once, the field usable"
printf 'x = 1, y = 1\n2147483647o!' | xclip -selection clipboard
began=$(date +%s%N)
keys ctrl+v
wait_for "the OUT OF MEMORY notice" out_of_memory_shown
note "the notice after $(ms_since "$began") ms"
shot 02-out-of-memory
red_count_is 0 || fail "cells in the field after a paste refused"
keys space
wait_for "the cell Space sets" cells_are 4 0,0
red_count_is 16 || fail "more than the one cell Space set"

note "a NUL byte in the text: INVALID FILE, nothing pasted"
keys Delete
wait_for "an empty field" red_count_is 0
printf '#Life 1.06\n0 0\n1 0\n\0002 0\n3 0\n4 0\n' | xclip -selection clipboard
keys ctrl+v
wait_for "INVALID FILE" message_shown
shot 03-invalid
red_count_is 0 || fail "cells pasted from a text cut at its NUL byte"
keys Escape

note "a 50 MB run-length text from another program pastes whole"
python3 "$here/make_patterns.py" rows 50000000 "$E2E_WORK/rows.rle"
"$LIFEPLANE_BATCH" --output "$E2E_WORK/rows-loaded.rle" "$E2E_WORK/rows.rle" >/dev/null
xclip -selection clipboard "$E2E_WORK/rows.rle"
began=$(date +%s%N)
keys ctrl+v
# Its first row from the cursor box at (0, 0): cells 3, 7, 11 ... apart.
wait_for "the pasted rows" cells_are 4 3,0 7,0 3,1 39,41
note "pasted $(stat -c %s "$E2E_WORK/rows.rle") bytes, drawn after $(ms_since "$began") ms"
shot 04-pasted
# Copied back, it is the text the batch program writes of the file loaded.
keys ctrl+c
wait_for "the copy of the pasted rows" copy_taken "$E2E_WORK/rows-copied.rle"
cmp -s "$E2E_WORK/rows-copied.rle" "$E2E_WORK/rows-loaded.rle" ||
  fail "the pasted pattern differs from the file loaded ($(stat -c %s "$E2E_WORK/rows-copied.rle") bytes copied)"
note "copied back $(stat -c %s "$E2E_WORK/rows-copied.rle") bytes, the same as the file loaded"
keys F10
wait_exit
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE"

note "the same text beyond a budget of 100 000 nodes: OUT OF MEMORY at once, and the next paste works"
LIFEPLANE_MAX_NODES=100000 start_app
xclip -selection clipboard "$E2E_WORK/rows.rle"
began=$(date +%s%N)
keys ctrl+v
wait_for "the OUT OF MEMORY notice" out_of_memory_shown
note "the notice after $(ms_since "$began") ms"
red_count_is 0 || fail "cells pasted from a text beyond the budget"
keys Delete
printf 'x = 3, y = 1\n3o!\n' | xclip -selection clipboard
keys ctrl+v
wait_for "the row pasted after it" cells_are 4 0,0 1,0 2,0
keys F10
wait_exit
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE"

note "Ctrl+C of 3 000 000 cells: the whole text reaches another program"
python3 "$here/make_patterns.py" scattered 3000000 "$RUN_DIR/SPREAD.LIF"
"$LIFEPLANE_BATCH" --output "$E2E_WORK/spread-loaded.rle" "$RUN_DIR/SPREAD.LIF" >/dev/null
start_app SPREAD.LIF
keys ctrl+c
wait_for "the copy of 3 000 000 cells" copy_taken "$E2E_WORK/spread-copied.rle"
cmp -s "$E2E_WORK/spread-copied.rle" "$E2E_WORK/spread-loaded.rle" ||
  fail "the copy differs from the pattern ($(stat -c %s "$E2E_WORK/spread-copied.rle") bytes)"
note "copied $(stat -c %s "$E2E_WORK/spread-copied.rle") bytes whole"
note "a reader that goes away halfway: the editor goes on, and the next reader gets the whole text"
cc -O1 -o "$E2E_WORK/leave_transfer" "$here/leave_transfer.c" -lX11 || fail "cannot build the helper"
timeout 10 "$E2E_WORK/leave_transfer" || fail "no transfer in pieces to leave"
sleep 1
kill -0 "$APP_PID" 2>/dev/null || fail "the editor ended: $(tail -n3 "$E2E_WORK/app$APP_RUNS.log")"
xclip -selection clipboard -o | cmp -s - "$E2E_WORK/spread-loaded.rle" || fail "a second reading differs"
keys Delete
wait_for "the field cleared after it" red_count_is 0
shot 05-copied

keys F10
wait_exit
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE"
! grep -q "X error" "$E2E_WORK"/app*.log || fail "X errors: $(grep "X error" "$E2E_WORK"/app*.log | head -n3)"
note "ok"
