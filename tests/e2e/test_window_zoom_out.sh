#!/usr/bin/env bash
# A big pattern zoomed out in a real window: the breeder at generation 3000
# (computed by lifeplane-batch), Ctrl+F fits it, then the wheel and a
# middle-button drag move the view. Every pixel of the window is compared with
# the picture worked out on its own from the cells (field_picture.py).
source "$(dirname "$0")/lib.sh" "$@"

breeder=/usr/share/golly/Patterns/Life/Breeders/breeder.lif
[ -f "$breeder" ] || fail "no $breeder (scripts/deps.sh --test installs golly)"
"$LIFEPLANE_BATCH" --generations 3000 --output "$RUN_DIR/BREEDER.LIF" --format list "$breeder" >/dev/null ||
  fail "lifeplane-batch could not run the breeder"
CELLS="$RUN_DIR/BREEDER.LIF"

# field_is STEP...: the window shows the picture after these steps.
field_is() {
  python3 "$E2E_SRC/field_picture.py" "$CELLS" "$SHOT.rgb" "$(cat "$SHOT.w")" "$@"
}
# Waits until the field shows the expected picture, then keeps that screenshot.
expect_field() {
  local name=$1
  shift
  wait_for "the field after: $*" field_is_now "$@"
  shot "$name"
  field_is "$@" || fail "the field after: $* (in $name.png)"
}
field_is_now() {
  shot_quiet
  field_is "$@" >/dev/null
}

start_x
start_app BREEDER.LIF
# The loaded breeder is far larger than the window: the frame turns red.
wait_for "the red frame" picture_has 17 200 4

keys ctrl+f
expect_field fitted fit all-inside
steps=(fit)
expect_pixel 17 200 11 "frame after Ctrl+F: no live cell outside"
cp "$SHOT" "$E2E_OUT/breeder-3000-fitted.png"

# Two clicks of the wheel away from the user, over the pattern: in by two levels.
xdotool mousemove --window "$WID" 300 200
sleep 0.2
xdotool click 4
sleep 0.3
xdotool click 4
steps+=(wheel 300 200 -1 wheel 300 200 -1)
expect_field wheel-in "${steps[@]}"
# One towards the user at another place: out by one.
xdotool mousemove --window "$WID" 120 380
sleep 0.2
xdotool click 5
steps+=(wheel 120 380 1)
expect_field wheel-out "${steps[@]}"

# The middle button drags the plane with the pointer.
xdotool mousemove --window "$WID" 200 200
sleep 0.2
xdotool mousedown 2
sleep 0.3
for at in "230 210" "290 250" "350 300"; do
  read -r x y <<<"$at"
  xdotool mousemove --window "$WID" "$x" "$y"
  sleep 0.15
done
sleep 0.3
xdotool mouseup 2
steps+=(drag 200 200 350 300)
expect_field dragged "${steps[@]}"

keys F10
wait_exit
[ "$EXIT_CODE" -eq 0 ] || fail "F10 ended with $EXIT_CODE"
echo "PASS"
