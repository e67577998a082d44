#!/usr/bin/env bash
# The editor in a real window shows a loaded pattern at its exact pixels, the
# grid at zoom 5, and the frame around the field in the colour that says
# whether live cells lie outside the window.
source "$(dirname "$0")/lib.sh" "$@"

start_x

note "a glider from a Life 1.05 file"
write_glider GLIDER.LIF
start_app GLIDER.LIF
wait_for "the glider's cells" picture_has $(cell_pixel 2 2) 4
shot glider
for cell in $GLIDER_CELLS; do
  expect_cell "${cell%,*}" "${cell#*,}" 4 "live cell"
done
for cell in 0,0 2,0 0,1 1,1 3,2 1,3 -1,2; do
  expect_cell "${cell%,*}" "${cell#*,}" 11 "empty cell"
done
# Grid lines at 20 + 5n, light grey, also between two live neighbours.
read -r x y < <(cell_pixel 1 2)
expect_pixel $((x + 2)) "$y" 7 "grid line between live cells"
for n in 0 1 10 41 60 84; do
  expect_pixel $((20 + 5 * n)) 100 7 "vertical grid line $n"
  expect_pixel 300 $((20 + 5 * n)) 7 "horizontal grid line $n"
done
[ "$(count_colour 20 20 440 20 7)" -eq 421 ] || fail "top grid line not whole"
# The frame: light cyan, three pixels wide at 16..18 and 442..444, apart from the window.
for d in 16 17 18 442 443 444; do
  expect_pixel "$d" 200 11 "frame"
  expect_pixel 200 "$d" 11 "frame"
done
for d in 15 19 441 445; do
  expect_pixel "$d" 200 7 "beside the frame"
done
[ "$(count_colour 16 16 444 18 11)" -eq $((429 * 3)) ] || fail "top side of the frame not whole"
keys F10
wait_exit
[ "$EXIT_CODE" -eq 0 ] || fail "F10 ended with $EXIT_CODE"

note "a cell far outside the window turns the frame red"
write_cell_list FAR.LIF 0,0 1,1 100000,-5
start_app FAR.LIF
wait_for "the red frame" picture_has 17 200 4
shot far
expect_cell 0 0 4 "live cell"
expect_cell 1 1 4 "live cell"
for d in 16 17 18 442 443 444; do
  expect_pixel "$d" 300 4 "red frame"
  expect_pixel 300 "$d" 4 "red frame"
done
expect_pixel 19 300 7 "beside the frame"
keys F10
wait_exit
[ "$EXIT_CODE" -eq 0 ] || fail "F10 ended with $EXIT_CODE"
echo "PASS"
