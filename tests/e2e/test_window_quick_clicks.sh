#!/usr/bin/env bash
# Clicks sent faster than the tick in the real window: two clicks at once set
# two cells, a click right after moving onto a menu button runs that button,
# and a quick double click on a row of the load list takes its name.
source "$(dirname "$0")/lib.sh" "$@"

FIELD="20 20 440 440"
NAME_FIELD="471 119 619 137"  # the inside of the file dialog's name field

red_pixels_are() {
  shot_quiet
  [ "$(count_colour $FIELD 4)" -eq "$1" ]
}
name_field_is() {
  shot_quiet
  [ "$(region_sum $NAME_FIELD)" = "$1" ]
}
# The dialog frame is drawn in red over the right panel.
dialog_open() { picture_has 460 300 4; }
dialog_closed() { picture_has 460 300 7; }

# Three pattern files for the load list; row r of the list is at y = 150 + 15 r.
for f in ALPHA BRAVO CHARLIE; do write_cell_list "$f.LIF" "0,0"; done

start_x
start_app
wait_for "the empty field" picture_has $(cell_pixel 0 0) 11

note "16 clicks in pairs, the two of a pair sent at once"
for i in 0 1 2 3 4 5 6 7; do
  read -r x1 y1 < <(cell_pixel $((2 * i - 7)) -3)
  read -r x2 y2 < <(cell_pixel $((2 * i - 7)) 3)
  xdotool mousemove --window "$WID" "$x1" "$y1" click 1 mousemove --window "$WID" "$x2" "$y2" click 1
  sleep 0.3
done
xdotool mousemove --window "$WID" 600 470
wait_for "16 cells" red_pixels_are $((16 * 16))
shot pairs
for i in 0 1 2 3 4 5 6 7; do
  expect_cell $((2 * i - 7)) -3 4 "first of pair $i"
  expect_cell $((2 * i - 7)) 3 4 "second of pair $i"
done

note "resting on Language, then onto Load and a click at once"
xdotool mousemove --window "$WID" 540 227
sleep 0.6
xdotool mousemove --window "$WID" 540 147 click 1
wait_for "the load dialog" dialog_open
keys Escape
wait_for "the dialog closed" dialog_closed

note "the name field as Ins (Select) fills it for each row"
declare -a want
keys F3
wait_for "the load dialog" dialog_open
shot_quiet
empty=$(region_sum $NAME_FIELD)
keys Escape
wait_for "the dialog closed" dialog_closed
for r in 0 1 2; do
  keys F3
  wait_for "the load dialog" dialog_open
  click 520 $((150 + 15 * r))
  sleep 0.6  # past the double-click time
  keys Insert
  wait_for "row $r's name" eval '! name_field_is "$empty"'
  want[r]=$(region_sum $NAME_FIELD)
  keys Escape
  wait_for "the dialog closed" dialog_closed
done
[ "${want[0]}" != "${want[1]}" ] && [ "${want[1]}" != "${want[2]}" ] || fail "the rows show the same name"

note "20 double clicks on rows of the load list"
for try in $(seq 0 19); do
  r=$((try % 3))
  keys F3
  # Only the freshly opened dialog shows an empty name field there.
  wait_for "the load dialog with an empty name (try $try)" name_field_is "$empty"
  xdotool mousemove --window "$WID" 520 $((150 + 15 * r))
  xdotool click --repeat 2 --delay 100 1
  wait_for "row $r's name taken by the double click (try $try)" name_field_is "${want[r]}"
  keys Escape
done
wait_for "the dialog closed" dialog_closed

keys F10
wait_exit
[ "$EXIT_CODE" -eq 0 ] || fail "F10 ended with $EXIT_CODE"
echo "PASS"
