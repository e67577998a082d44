#!/usr/bin/env bash
# Keys typed into the real window: running and stopping, the language switch,
# a burst of scroll keys that must all be handled, and the ways out.
source "$(dirname "$0")/lib.sh" "$@"

FIELD="20 20 440 440"
MENU="458 88 632 442"

field_changed_from() {
  shot_quiet
  [ "$(region_sum $FIELD)" != "$1" ]
}

menu_is() {
  shot_quiet
  [ "$(region_sum $MENU)" = "$1" ]
}
menu_is_not() { ! menu_is "$1"; }

start_x
write_glider GLIDER.LIF

start_app GLIDER.LIF
wait_for "the glider" picture_has $(cell_pixel 2 2) 4
shot start
start_field=$(region_sum $FIELD)
start_menu=$(region_sum $MENU)

note "right Shift switches the menu's language and back (offered at generation 0)"
keys Shift_R
wait_for "the menu in the other language" menu_is_not "$start_menu"
shot english
keys Shift_R
wait_for "the first menu again" menu_is "$start_menu"
shot russian

note "keypad Enter runs, Enter stops"
keys KP_Enter
wait_for "a later generation" field_changed_from "$start_field"
sleep 1
keys Return
sleep 1.5
shot stopped
stopped_field=$(region_sum $FIELD)
[ "$stopped_field" != "$start_field" ] || fail "the field did not change"
# A glider keeps its five cells in every generation.
[ "$(count_colour $FIELD 4)" -eq 80 ] || fail "expected 5 live cells of 16 red pixels after the run"
sleep 1.5
shot still
[ "$(region_sum $FIELD)" = "$stopped_field" ] || fail "the run did not stop on Enter"

note "F10 ends with 0"
keys F10
wait_exit
[ "$EXIT_CODE" -eq 0 ] || fail "F10 ended with $EXIT_CODE"

note "a burst of keypad scrolls is handled key by key"
start_app GLIDER.LIF
wait_for "the glider" picture_has $(cell_pixel 2 2) 4
right=23
down=9
burst=()
for ((i = 0; i < right; ++i)); do burst+=(KP_Right); done
for ((i = 0; i < down; ++i)); do burst+=(KP_Down); done
keys_fast "${burst[@]}"
# Each scroll moves the view one cell, so the cells move the other way on the screen.
wait_for "the scrolled view" picture_has $(cell_pixel $((2 - right)) $((2 - down))) 4
sleep 1  # anything still queued would move the view further
shot scrolled
for cell in $GLIDER_CELLS; do
  expect_cell $((${cell%,*} - right)) $((${cell#*,} - down)) 4 "scrolled cell"
done
[ "$(count_colour $FIELD 4)" -eq 80 ] || fail "the scrolled view shows other cells than the glider"
keys F10
wait_exit
[ "$EXIT_CODE" -eq 0 ] || fail "F10 ended with $EXIT_CODE"

note "closing the window ends with 0"
start_app GLIDER.LIF
close_window
wait_exit
[ "$EXIT_CODE" -eq 0 ] || fail "closing the window ended with $EXIT_CODE"

note "SIGTERM ends with 0"
start_app
kill -TERM "$APP_PID"
wait_exit
[ "$EXIT_CODE" -eq 0 ] || fail "SIGTERM ended with $EXIT_CODE"
echo "PASS"
