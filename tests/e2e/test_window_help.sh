#!/usr/bin/env bash
# The hot-keys page in the real window: F1 shows it in the current language,
# PgDn the additions' page and PgUp the first again, other keys leave it open,
# Esc closes it.
source "$(dirname "$0")/lib.sh" "$@"

UPPER_BOX="470 115 620 380"
RECORDS_10_11="470 300 620 330"
CREDIT="470 400 620 415"
# A point of the upper white box that no menu button covers.
BOX_POINT="615 200"

black_in() { count_colour "$@" 0; }
box_differs_from() {
  shot_quiet
  [ "$(region_sum $UPPER_BOX)" != "$1" ]
}

start_x
start_app
shot start
expect_pixel $BOX_POINT 7 "the panel before F1"

note "F1 shows the page in Russian, black on white"
keys F1
wait_for "the hot-keys page" picture_has $BOX_POINT 15
shot help-russian
[ "$(black_in $UPPER_BOX)" -gt 300 ] || fail "the upper box shows too little text"
[ "$(black_in $RECORDS_10_11)" -gt 20 ] || fail "records 10 and 11 are empty in Russian"
[ "$(black_in $CREDIT)" -gt 20 ] || fail "no credit line"
[ "$(count_colour 460 90 630 96 4)" -gt 100 ] || fail "no red dialog frame"
russian_box=$(region_sum $UPPER_BOX)

note "PgDn shows the additions' page, PgUp the first again"
keys Next
wait_for "the second page" box_differs_from "$russian_box"
shot help-additions-russian
[ "$(black_in $UPPER_BOX)" -gt 300 ] || fail "the second page shows too little text"
keys Prior
sleep 0.5
shot help-back
[ "$(region_sum $UPPER_BOX)" = "$russian_box" ] || fail "PgUp did not bring the first page back"

note "F1 again and other keys leave it open"
keys F1 space Return
sleep 1
shot help-still-open
expect_pixel $BOX_POINT 15 "the page after F1 again"

note "Esc closes it"
keys Escape
wait_for "the menu again" picture_has $BOX_POINT 7
shot closed

note "in English records 10 and 11 are empty"
keys Shift_R
sleep 0.5
keys F1
wait_for "the hot-keys page" picture_has $BOX_POINT 15
shot help-english
[ "$(region_sum $UPPER_BOX)" != "$russian_box" ] || fail "the page did not change language"
[ "$(black_in $RECORDS_10_11)" -eq 0 ] || fail "records 10 and 11 are not empty in English"
[ "$(black_in 470 285 620 299)" -gt 20 ] || fail "record 9 is empty in English"
keys Escape
wait_for "the menu again" picture_has $BOX_POINT 7

keys F10
wait_exit
[ "$EXIT_CODE" -eq 0 ] || fail "F10 ended with $EXIT_CODE"
echo "PASS"
