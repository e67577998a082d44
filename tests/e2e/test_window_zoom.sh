#!/usr/bin/env bash
# Keypad plus in a real window: each press makes the cells of a loaded pattern
# one zoom step larger, re-centred on the cursor's plane cell.
source "$(dirname "$0")/lib.sh" "$@"

start_x
write_glider GLIDER.LIF
start_app GLIDER.LIF
wait_for "the glider's cells" picture_has $(cell_pixel 2 2) 4

# zoom_cell S CENTRE X Y INDEX: every pixel inside the grid square of plane
# cell (x, y) at cell size S, with plane (0, 0) in window column and row CENTRE.
zoom_cell() {
  local s=$1 c=$(($3 + $2)) r=$(($4 + $2))
  local x1=$((20 + (c - 1) * s + 1)) y1=$((20 + (r - 1) * s + 1))
  local x2=$((20 + c * s - 1)) y2=$((20 + r * s - 1))
  local n
  n=$(count_colour "$x1" "$y1" "$x2" "$y2" "$5")
  [ "$n" -eq $(((s - 1) * (s - 1))) ] ||
    fail "cell ($3,$4) at size $s: $n of $(((s - 1) * (s - 1))) pixels have colour $5 (in $(basename "$SHOT"))"
}

# Zoom value 5 -> 6 -> 7: cell sizes 6 and 7, cursor column 35 and 30.
for step in "6 35" "7 30"; do
  read -r s centre <<<"$step"
  keys KP_Add
  read -r x y <<<"$((20 + (2 + centre - 1) * s + s / 2)) $((20 + (2 + centre - 1) * s + s / 2))"
  wait_for "cells of size $s" picture_has "$x" "$y" 4
  shot "size$s"
  for cell in $GLIDER_CELLS; do zoom_cell "$s" "$centre" "${cell%,*}" "${cell#*,}" 4; done
  for cell in 0,0 2,0 0,1 3,2 1,3; do zoom_cell "$s" "$centre" "${cell%,*}" "${cell#*,}" 11; done
  # The grid of the new size, light grey between two live cells too.
  for n in 0 1 $((centre + 1)) $((420 / s)); do
    expect_pixel $((20 + n * s)) 100 7 "grid line $n at size $s"
  done
  expect_pixel $((20 + (1 + centre) * s)) $((20 + (2 + centre - 1) * s + s / 2)) 7 "grid between live cells"
done

# The Zoom slider's thumb stands at value 7: centre 15 + 6 * 100 div 11 + 10 = 79.
expect_pixel 76 470 6 "thumb at value 7"
expect_pixel 58 470 6 "track where the start thumb was"
keys F10
wait_exit
[ "$EXIT_CODE" -eq 0 ] || fail "F10 ended with $EXIT_CODE"
echo "PASS"
