#!/usr/bin/env bash
# A whole session in the real window as a new user would do it: draw a glider with
# the grey arrows and Space, save it under a typed name, clear, load it back by
# double-clicking its row, run it, clear and return to birth, find an organism, quit.
source "$(dirname "$0")/lib.sh" "$@"

FIELD="20 20 440 440"
NAME_FIELD="471 119 619 137"
FIRST_ROW="470 143 609 157"
BOX_POINT="605 260"  # a list row in the dialogs, the empty panel between menu buttons else

# The number of the given cells ("x,y" each) whose whole square has the colour.
cells_with() {
  local colour=$1 n=0 cell x y c r
  shift
  for cell in "$@"; do
    x=${cell%,*} y=${cell#*,} c=$((x + 42)) r=$((y + 42))
    [ "$(count_colour $((20 + (c - 1) * 5 + 1)) $((20 + (r - 1) * 5 + 1)) $((20 + c * 5 - 1)) $((20 + r * 5 - 1)) "$colour")" -eq 16 ] &&
      n=$((n + 1))
  done
  echo "$n"
}
cells_are() {
  local colour=$1
  shift
  shot_quiet
  [ "$(cells_with "$colour" "$@")" -eq $# ]
}
none_of_colour() {
  shot_quiet
  [ "$(count_colour $FIELD "$1")" -eq 0 ]
}
field_is() {
  shot_quiet
  [ "$(region_sum $FIELD)" = "$1" ]
}
field_is_not() { ! field_is "$1"; }
black_in_is_over() {
  shot_quiet
  [ "$(count_colour "$1" "$2" "$3" "$4" 0)" -gt "$5" ]
}
# The cells of a cell-list file in the run directory, "x,y" each.
file_cells() { od -An -v -t d4 -w8 "$RUN_DIR/$1" | awk '{print $1 "," $2}'; }

start_x
start_app
shot 01-start
[ "$(count_colour $FIELD 4)" -eq 0 ] || fail "the field is not empty at start"

note "draw a glider with the grey arrows and Space"
# The cursor box starts on plane cell (0, 0).
keys Right space Right Down space Down space Left space Left space Up Up
wait_for "five live cells" cells_are 4 $GLIDER_CELLS
shot 02-drawn
for cell in $GLIDER_CELLS; do expect_cell "${cell%,*}" "${cell#*,}" 4 "drawn cell"; done
[ "$(count_colour 530 72 570 86 4)" -gt 5 ] || fail "no population shown under its label"

note "save it under a typed name"
keys F2
wait_for "the save dialog" picture_has $BOX_POINT 15
keys g l i d e r
wait_for "the typed name" black_in_is_over $NAME_FIELD 20
shot 03-save-dialog
keys Return
wait_for "the saved file" test -s "$RUN_DIR/GLIDER.LIF"
wait_for "the menu again" picture_has $BOX_POINT 7
shot 04-saved
[ "$(file_cells GLIDER.LIF | wc -l)" -eq 5 ] || fail "GLIDER.LIF does not hold five cells"
# Saving centres the pattern on (0, 0); the field shows the saved cells.
saved_cells=$(file_cells GLIDER.LIF)
for cell in $saved_cells; do expect_cell "${cell%,*}" "${cell#*,}" 4 "saved cell"; done

note "clear with grey Del"
keys Delete
wait_for "an empty field" none_of_colour 4
shot 05-cleared

note "load it back by double-clicking its row"
keys F3
wait_for "the load dialog" picture_has $BOX_POINT 15
wait_for "the file in the list" black_in_is_over $FIRST_ROW 20
[ "$(count_colour $NAME_FIELD 0)" -eq 0 ] || fail "the name field is not empty when the dialog opens"
xdotool mousemove --window "$WID" 520 150
sleep 0.1
xdotool click --repeat 2 --delay 120 1
wait_for "the name taken from the list" black_in_is_over $NAME_FIELD 20
shot 06-load-dialog
expect_pixel 472 144 9 "the selection bar on the first row"
xdotool mousemove --window "$WID" 600 470
keys Return
wait_for "the loaded glider" cells_are 4 $saved_cells
shot 07-loaded
for cell in $saved_cells; do expect_cell "${cell%,*}" "${cell#*,}" 4 "loaded cell"; done
birth_field=$(region_sum $FIELD)

note "run it with keypad Enter, stop with Enter"
keys KP_Enter
wait_for "a later generation" field_is_not "$birth_field"
sleep 1
keys Return
sleep 1.5
shot 08-stopped
stopped=$(region_sum $FIELD)
[ "$(count_colour $FIELD 4)" -ge 80 ] || fail "the glider lost cells"
sleep 1
shot_quiet
[ "$(region_sum $FIELD)" = "$stopped" ] || fail "the run did not stop on Enter"

note "return to birth: offered on an empty field, so grey Del, then grey Ins"
# After a generation the menu offers no return to birth; grey Ins does nothing.
keys Insert
sleep 1
shot_quiet
[ "$(region_sum $FIELD)" = "$stopped" ] || fail "grey Ins acted while not offered"
keys Delete
wait_for "an empty field" none_of_colour 4
keys Insert
wait_for "the pattern of generation 0" field_is "$birth_field"
shot 09-birth
for cell in $saved_cells; do expect_cell "${cell%,*}" "${cell#*,}" 4 "cell at birth"; done

note "find an organism: F7 marks the first cell, Enter brings it under the cursor box"
keys F7
wait_for "the organism list" black_in_is_over 470 118 609 132 20
shot 10-find
[ "$(cells_with 9 $saved_cells)" -eq 1 ] || fail "not exactly one cell is marked light blue"
[ "$(cells_with 4 $saved_cells)" -eq 4 ] || fail "the other four cells are not red"
first_marked=""
for cell in $saved_cells; do
  if [ "$(cells_with 9 "$cell")" -eq 1 ]; then first_marked=$cell; fi
done
keys Down
wait_for "the selection on the second row" picture_has 472 140 9
shot 11-find-next
[ "$(cells_with 9 $saved_cells)" -eq 1 ] || fail "grey Down lost the mark"
[ "$(cells_with 4 "$first_marked")" -eq 1 ] || fail "the first cell is still marked after grey Down"
keys Return
# The cursor box is on plane cell (0, 0) in the middle of the window; the view
# moves so that the marked cell lies there now.
wait_for "the marked cell under the cursor box" picture_has $(cell_pixel 0 0) 9
shot 12-found
expect_pixel $BOX_POINT 15 "the list, still open after the jump"
[ "$(count_colour $FIELD 4)" -ge 64 ] || fail "the other cells are not all shown after the jump"
keys Escape
wait_for "the mark taken away" none_of_colour 9
wait_for "the menu again" picture_has $BOX_POINT 7
shot 13-found-closed
[ "$(count_colour $FIELD 4)" -ge 80 ] || fail "the marked cell did not turn red again"

note "F10 quits with 0"
keys F10
wait_exit
[ "$EXIT_CODE" -eq 0 ] || fail "F10 ended with $EXIT_CODE"
echo "PASS"
