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

note "a larger window: whole-number scale, centred, black around"
# 1400 x 1000 holds the surface twice over, with 60 and 20 pixels to spare on each side.
xdotool windowmove "$WID" 0 0
xdotool windowsize "$WID" 1400 1000
big_at() { # surface X Y -> colour at the middle of its 2 x 2 block in the big window
  pixel $((60 + 2 * $1 + 1)) $((20 + 2 * $2 + 1))
}
big_ready() {
  shot_quiet && [ "$(cat "$SHOT.w")" = 1400 ] && [ "$(big_at 600 300)" = 7 ] && [ "$(pixel 30 500)" = 0 ]
}
wait_for "the scaled picture" big_ready
shot big
for probe in "0 0" "1399 999" "59 500" "700 19" "1340 500" "700 980"; do
  # shellcheck disable=SC2086
  expect_pixel $probe 0 "letterbox"
done
expect_pixel 60 20 7 "top left surface pixel"
expect_pixel 1339 979 7 "bottom right surface pixel"
for cell in $GLIDER_CELLS; do
  read -r x y < <(cell_pixel "${cell%,*}" "${cell#*,}")
  [ "$(big_at "$x" "$y")" = 4 ] || fail "cell $cell not red at scale 2"
done
read -r x y < <(cell_pixel 5 5)
[ "$(big_at "$x" "$y")" = 11 ] || fail "cell 5,5 not empty at scale 2"
# A click lands on the surface pixel under the pointer: it sets that cell.
xdotool mousemove --window "$WID" $((60 + 2 * x)) $((20 + 2 * y)) click 1
xdotool mousemove --window "$WID" 1390 990
big_cell_set() { shot_quiet && [ "$(big_at "$x" "$y")" = 4 ]; }
wait_for "the clicked cell at scale 2" big_cell_set
shot big_clicked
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
note "without a display or without the font: one line, exit code 1"
# Window system libraries may add their own complaints; the program says one line, last.
own_message_ok() {
  [ "$(printf '%s\n' "$1" | grep -c '^lifeplane')" -eq 1 ] && printf '%s\n' "$1" | tail -n1 | grep -q '^lifeplane'
}
set +e
message=$(cd "$RUN_DIR" && timeout 20 env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$LIFEPLANE" 2>&1 >/dev/null)
code=$?
set -e
[ "$code" -eq 1 ] || fail "without a display: exit code $code"
own_message_ok "$message" || fail "without a display: not one line of its own: $message"
set +e
message=$(cd "$RUN_DIR" && LIFEPLANE_FONT=/nonexistent/font.ttf timeout 20 "$LIFEPLANE" 2>&1 >/dev/null)
code=$?
set -e
[ "$code" -eq 1 ] || fail "without the font: exit code $code"
own_message_ok "$message" || fail "without the font: not one line of its own: $message"
xdotool search --name '^lifeplane$' >/dev/null 2>&1 && fail "a window stayed open"
echo "PASS"
