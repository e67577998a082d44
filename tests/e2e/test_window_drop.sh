#!/usr/bin/env bash
# A file dropped on the real window (through the X drag and drop protocol, as a
# file manager drops it) loads as Load loads a name: from any directory, under
# a long name, compressed; while Load is not offered the drop is ignored.
source "$(dirname "$0")/lib.sh" "$@"

BOX_POINT="605 260"

mkdir -p "$E2E_WORK/some where else"
dropped="$E2E_WORK/some where else/A long pattern name.rle.gz"
printf '#CXRLE Pos=-3,-4\nx = 3, y = 1, rule = B3/S23\n3o!\n' | gzip -c >"$dropped"
blinker="$E2E_WORK/some where else/blinker.rle"
printf 'x = 1, y = 3\no$o$o!\n' >"$blinker"

start_x
start_app

note "drop a compressed file with a long name from another directory"
drop_file "$dropped" || fail "the drop did not go through"
wait_for "the dropped row of three" cells_are 4 -3,-4 -2,-4 -1,-4
shot 01-dropped
# The name as the command line forms it: up to the first '.', 8 characters.
[ "$(count_colour 480 1 620 14 4)" -gt 20 ] || fail "no pattern name shown"

note "with the hot-keys page open the drop is ignored"
keys F1
wait_for "the hot-keys page" picture_has $BOX_POINT 15
drop_file "$blinker" || true
sleep 0.5
keys Escape
wait_for "the menu again" picture_has $BOX_POINT 7
sleep 0.3
cells_are 4 -3,-4 -2,-4 -1,-4 || fail "the pattern changed after a drop on the hot-keys page"
cells_are 11 0,-1 0,1 || fail "the blinker was loaded from a drop on the hot-keys page"

note "once Load is offered again a drop loads"
drop_file "$blinker" || fail "the second drop did not go through"
# Run-length text without a position lands with its middle at (0, 0).
wait_for "the blinker" cells_are 4 0,-1 0,0 0,1
shot 02-blinker

keys F10
wait_exit
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE"
note "ok"
