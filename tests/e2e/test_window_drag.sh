#!/usr/bin/env bash
# Drawing by dragging in the real window: a left drag sets the cells on its
# path (a jump of the pointer draws a connected line), a drag that starts on a
# live cell clears, Ctrl+Z takes a whole stroke back.
source "$(dirname "$0")/lib.sh" "$@"


# to_cell X Y: the pointer over plane cell (X, Y), the button as it is.
to_cell() {
  # shellcheck disable=SC2046
  xdotool mousemove --window "$WID" $(cell_pixel "$1" "$2")
  sleep 0.03
}

red_cells() { echo $(($(count_colour $FIELD 4) / 16)); }

start_x
start_app
wait_for "the empty field" picture_has $(cell_pixel 0 0) 11

note "a drag along row 0, then a jump down column 10"
to_cell 0 0
xdotool mousedown 1
sleep 0.2
for x in 2 4 6 8 10; do to_cell "$x" 0; done
to_cell 10 8 # one motion event: the line fills the cells between
xdotool mouseup 1
xdotool mousemove --window "$WID" 600 470
wait_for "the end of the stroke" picture_has $(cell_pixel 10 8) 4
sleep 0.3
shot stroke
for x in $(seq 0 10); do expect_cell "$x" 0 4 "row 0"; done
for y in $(seq 1 8); do expect_cell 10 "$y" 4 "column 10"; done
[ "$(red_cells)" -eq 19 ] || fail "expected the 19 cells of the stroke, the field shows $(red_cells)"

note "a fast diagonal: pressed, then one jump"
to_cell -20 10
xdotool mousedown 1
sleep 0.2
to_cell -5 15
xdotool mouseup 1
xdotool mousemove --window "$WID" 600 470
wait_for "the diagonal" picture_has $(cell_pixel -5 15) 4
sleep 0.3
shot diagonal
[ "$(red_cells)" -eq $((19 + 16)) ] || fail "expected 16 cells on the diagonal, the field shows $(($(red_cells) - 19))"
# Connected: one cell in each column, each row at most one step from the last.
last=""
for x in $(seq -20 -5); do
  found=""
  for y in $(seq 10 15); do
    read -r px py < <(cell_pixel "$x" "$y")
    if [ "$(pixel "$px" "$py")" = 4 ]; then
      [ -z "$found" ] || fail "column $x holds two cells of the diagonal"
      found=$y
    fi
  done
  [ -n "$found" ] || fail "column $x has no cell: the line is broken"
  [ -z "$last" ] || [ $((found - last)) -le 1 ] || fail "the line jumps from row $last to $found at column $x"
  last=$found
done

note "Ctrl+Z takes the whole diagonal back"
keys ctrl+z
wait_for "the diagonal gone" picture_has $(cell_pixel -5 15) 11
sleep 0.3
shot undone
[ "$(red_cells)" -eq 19 ] || fail "after the undo the field shows $(red_cells) cells, not the first stroke's 19"

note "a drag that starts on a live cell clears"
to_cell 0 0
xdotool mousedown 1
sleep 0.2
to_cell 5 0
to_cell 5 3 # empty cells: a clearing stroke sets none
xdotool mouseup 1
xdotool mousemove --window "$WID" 600 470
wait_for "the cleared cells" picture_has $(cell_pixel 5 0) 11
sleep 0.3
shot cleared
for x in $(seq 0 5); do expect_cell "$x" 0 11 "cleared row 0"; done
for x in $(seq 6 10); do expect_cell "$x" 0 4 "row 0 beyond the stroke"; done
[ "$(red_cells)" -eq 13 ] || fail "expected 13 cells left, the field shows $(red_cells)"

keys F10
wait_exit
[ "$EXIT_CODE" -eq 0 ] || fail "F10 ended with $EXIT_CODE"
echo "PASS"
