#!/usr/bin/env bash
# A glider drawn in the real window with the grey arrows and Space and with
# quick mouse clicks, then run: it moves, and no click was lost.
source "$(dirname "$0")/lib.sh" "$@"

FIELD="20 20 440 440"

field_changed_from() {
  shot_quiet
  [ "$(region_sum $FIELD)" != "$1" ]
}

start_x
start_app
wait_for "the empty field" picture_has $(cell_pixel 0 0) 11

note "three cells with the grey arrows and Space"
# The cursor box starts on plane cell (0, 0).
keys Right space          # (1, 0)
keys Right Down space     # (2, 1)
keys Down Left Left space # (0, 2)
wait_for "the cells set with keys" picture_has $(cell_pixel 0 2) 4

note "two cells with quick clicks (press and release at once)"
click $(cell_pixel 1 2)
click $(cell_pixel 2 2)
xdotool mousemove --window "$WID" 600 470
wait_for "the clicked cells" picture_has $(cell_pixel 2 2) 4
sleep 0.5
shot drawn
for cell in $GLIDER_CELLS; do
  expect_cell "${cell%,*}" "${cell#*,}" 4 "drawn cell"
done
[ "$(count_colour $FIELD 4)" -eq 80 ] || fail "expected exactly the 5 drawn cells"
drawn=$(region_sum $FIELD)

note "a right click moves the cursor box to the cell under the pointer"
click $(cell_pixel 10 -10) 3
xdotool mousemove --window "$WID" 600 470
keys space
wait_for "the cell toggled at the new cursor place" picture_has $(cell_pixel 10 -10) 4
keys space
wait_for "the same cell cleared again" picture_has $(cell_pixel 10 -10) 11

note "run and stop: the glider moved"
keys KP_Enter
wait_for "a later generation" field_changed_from "$drawn"
sleep 1.5
keys Return
sleep 1
shot moved
[ "$(count_colour $FIELD 4)" -eq 80 ] || fail "a glider keeps 5 cells, the field shows otherwise"
on_start=0
for cell in $GLIDER_CELLS; do
  read -r x y < <(cell_pixel "${cell%,*}" "${cell#*,}")
  [ "$(pixel "$x" "$y")" = 4 ] && on_start=$((on_start + 1))
done
[ "$on_start" -lt 5 ] || fail "the glider is still where it was drawn"

keys F10
wait_exit
[ "$EXIT_CODE" -eq 0 ] || fail "F10 ended with $EXIT_CODE"
echo "PASS"
