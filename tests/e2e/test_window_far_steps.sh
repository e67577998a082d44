#!/usr/bin/env bash
# Runs in steps of 2^k in the real window: `]` ten times shows "Step 2^10",
# 1024 presses of Enter take the breeder to generation 2^20 (1.43 x 10^9 cells),
# Ctrl+F fits it, Save as writes the tree the batch program computes, F7 lists
# and marks its cells; then `[` back to step 1, Del, and a dropped glider runs
# four generations as the peer computes them.
E2E_TIMEOUT=${E2E_TIMEOUT:-90}
source "$(dirname "$0")/lib.sh" "$@"

breeder=/usr/share/golly/Patterns/Life/Breeders/breeder.lif
command -v bgolly >/dev/null && [ -f "$breeder" ] || fail "bgolly and its patterns are not installed"
here=$(cd "$(dirname "$0")" && pwd)
cp "$breeder" "$RUN_DIR/breeder.lif"
"$LIFEPLANE_BATCH" --engine hash --generations 1048576 --output "$E2E_WORK/batch.mc" "$breeder" >/dev/null ||
  fail "lifeplane-batch could not run the breeder"

STEP_ROW="470 398 610 416"
# The row of "Step 2^k" has brown letters exactly when the step is not 1.
step_shown() { shot_quiet; [ "$(count_colour $STEP_ROW 6)" -gt 20 ]; }
step_hidden() { shot_quiet; [ "$(count_colour $STEP_ROW 6)" -eq 0 ]; }
field_has_cells() { shot_quiet; [ "$(count_colour $FIELD 4)" -gt 0 ]; }
browser_open() { picture_has 474 148 15; }
browser_closed() { picture_has 474 148 7; }
# save_as NAME: Ctrl+S, the name typed over the offered one, Enter.
save_as() {
  keys ctrl+s
  wait_for "the browser" browser_open
  keys_fast $(printf 'BackSpace %.0s' $(seq 20))
  xdotool type --delay 20 "$1"
  keys Return
  wait_for "the browser to close" browser_closed
}
# The tree's lines of a macrocell file, comments aside.
tree_of() { grep -v '^#C' "$1"; }

start_x
start_app breeder.lif
wait_for "the breeder" picture_has 17 200 4
step_hidden || fail "a step shown at step 1"

note "] ten times: step 2^10"
keys_fast $(printf 'bracketright %.0s' $(seq 10))
wait_for "Step 2^10" step_shown
shot 01-step

note "1024 steps of 2^10 generations, then Ctrl+F"
keys_fast $(printf 'Return %.0s' $(seq 1024))
keys ctrl+f
save_as "$RUN_DIR/far.mc"
shot 02-fitted
expect_pixel 17 200 11 "frame after Ctrl+F: no live cell outside"
[ "$(count_colour $FIELD 4)" -gt 10000 ] || fail "the fitted breeder is not drawn"
grep -qx '#G 1048576' "$RUN_DIR/far.mc" || fail "far.mc is not of generation 2^20: $(grep '^#G' "$RUN_DIR/far.mc")"
cmp -s <(tree_of "$RUN_DIR/far.mc") <(tree_of "$E2E_WORK/batch.mc") ||
  fail "the saved tree differs from the batch program's"

note "F7: the cells listed, the first marked on the field"
keys F7
wait_for "the organism list" picture_has 474 148 15
sleep 0.5
shot 03-list
[ "$(count_colour 20 20 440 440 9)" -gt 0 ] || fail "no cell marked on the field"
keys Escape
sleep 0.5

note "[ back to step 1, Del"
keys_fast $(printf 'bracketleft %.0s' $(seq 10))
wait_for "no step shown" step_hidden
keys Delete
wait_for "an empty field" picture_has 17 200 11
shot 04-cleared
[ "$(count_colour $FIELD 4)" -eq 0 ] || fail "live cells left after Del"

note "a dropped glider, four generations at step 1"
printf '#CXRLE Pos=0,0\nx = 3, y = 3\nbo$2bo$3o!\n' >"$E2E_WORK/glider.rle"
drop_file "$E2E_WORK/glider.rle" || fail "the drop did not go through"
wait_for "the glider" field_has_cells
keys_fast Return Return Return Return
sleep 1
save_as "$RUN_DIR/gen4.rle"
bgolly -m 4 -o "$E2E_WORK/peer4.rle" "$E2E_WORK/glider.rle" >/dev/null 2>&1
python3 "$here/normalise_cells.py" "$RUN_DIR/gen4.rle" >"$E2E_WORK/ours4.norm"
python3 "$here/normalise_cells.py" "$E2E_WORK/peer4.rle" >"$E2E_WORK/peer4.norm"
[ -s "$E2E_WORK/peer4.norm" ] || fail "the peer computed nothing"
cmp -s "$E2E_WORK/ours4.norm" "$E2E_WORK/peer4.norm" || fail "generation 4 of the glider differs from the peer's"
grep -qx '#CXRLE Pos=1,1' "$RUN_DIR/gen4.rle" || fail "the glider is not where four generations take it: $(head -n1 "$RUN_DIR/gen4.rle")"

keys F10
wait_exit
[ "$EXIT_CODE" -eq 0 ] || fail "F10 ended with $EXIT_CODE"
echo "PASS"
