#!/usr/bin/env bash
# The live cells' order after a run at full speed, where the default engine
# leaves the order behind the plane: the breeder run at speed 50 and stopped,
# then the organism list (first and last page) and Save as of a cell list
# against the reference list engine at the same generation (lifeplane-batch
# --engine list, and its file shown by the editor on LIFEPLANE_ENGINE=list).
source "$(dirname "$0")/lib.sh" "$@"

breeder=/usr/share/golly/Patterns/Life/Breeders/breeder.lif
[ -f "$breeder" ] || fail "no $breeder (Debian package golly)"
cp "$breeder" "$RUN_DIR/BREEDER.LIF"

LIST="470 118 620 373"
# The down arrow of the list's scroll bar, drawn after the page.
LIST_DRAWN="613 366 6"
# Bringing the order up may take a while on a slow (sanitized) build.
LIST_WAIT=${LIST_WAIT:-240}

# The sorted "x y" records of a cell-list file.
cells_of() { od -An -v -t d4 -w8 "$1" | awk '{print $1, $2}' | sort; }
# The list's first page and, after End, its last page: their fingerprints.
list_pages() {
  local tag=$1 i
  keys F7
  for ((i = 0; i < LIST_WAIT * 5; ++i)); do
    picture_has $LIST_DRAWN && break
    kill -0 "$APP_PID" 2>/dev/null || fail "lifeplane ended while the list opened"
    sleep 0.2
  done
  picture_has $LIST_DRAWN || fail "no organism list within $LIST_WAIT s"
  # The page stays as it is once drawn.
  sleep 0.3
  shot "$tag-first"
  FIRST=$(region_sum $LIST)
  # Past the first page the list waits for the order, if it is behind.
  keys End
  for ((i = 0; i < LIST_WAIT * 5; ++i)); do
    shot_quiet
    [ "$(region_sum $LIST)" != "$FIRST" ] && break
    kill -0 "$APP_PID" 2>/dev/null || fail "lifeplane ended while the list moved"
    sleep 0.2
  done
  sleep 0.5
  shot "$tag-last"
  LAST=$(region_sum $LIST)
  [ "$FIRST" != "$LAST" ] || fail "End did not move the list ($tag)"
  keys Escape
  wait_for "the list to close" picture_has 613 366 7
}

start_x
start_app BREEDER.LIF

note "a first run brings the speed up to 50"
keys KP_Enter
keys $(printf 'period %.0s' $(seq 12))
keys Return
wait_field_still
# Not longer: the reference engine's time grows with about the cube of the
# generation (10 791 generations take it 2 minutes).
note "the run at speed 50, stopped a quarter of a second later"
keys KP_Enter
sleep 0.25
keys Return
wait_field_still
shot 01-stopped

list_pages tiles
tiles_first=$FIRST tiles_last=$LAST

note "Save as a cell list: the cells where they are, in their order"
keys ctrl+s
wait_for "the browser" picture_has 474 148 15
keys_fast $(printf 'BackSpace %.0s' $(seq 40))
xdotool type --delay 20 "$E2E_WORK/run.lif"
keys Return
wait_for "the browser to close" picture_has 474 148 7
[ -s "$E2E_WORK/run.lif" ] || fail "Save as wrote no file"
keys F10
wait_exit
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE"

# The generation the run stopped at: the one whose cells these are.
count=$(($(stat -c %s "$E2E_WORK/run.lif") / 8))
cells_of "$E2E_WORK/run.lif" >"$E2E_WORK/run.cells"
generation=""
top=4000
while [ -z "$generation" ] && [ "$top" -le 64000 ]; do
  for g in $("$LIFEPLANE_BATCH" --every 1 --generations "$top" "$RUN_DIR/BREEDER.LIF" |
    awk -v n="$count" '$4 == n {print $2}'); do
    "$LIFEPLANE_BATCH" --generations "$g" --output "$E2E_WORK/at.lif" "$RUN_DIR/BREEDER.LIF" >/dev/null
    if cmp -s <(cells_of "$E2E_WORK/at.lif") "$E2E_WORK/run.cells"; then
      generation=$g
      break
    fi
  done
  top=$((top * 4))
done
[ -n "$generation" ] || fail "the saved $count cells are no generation of the breeder"
note "stopped at generation $generation, $count cells"
[ "$generation" -gt 20 ] || fail "the run at speed 50 made only $generation generations in half a second"

"$LIFEPLANE_BATCH" --engine list --generations "$generation" --output "$RUN_DIR/LISTREF.LIF" "$RUN_DIR/BREEDER.LIF" \
  >/dev/null
note "the reference engine's editor lists the same pages"
export LIFEPLANE_ENGINE=list
start_app LISTREF.LIF
unset LIFEPLANE_ENGINE
list_pages list
[ "$FIRST" = "$tiles_first" ] || fail "the list's first page differs from the reference engine's (tiles-first.png, list-first.png)"
[ "$LAST" = "$tiles_last" ] || fail "the list's last page differs from the reference engine's (tiles-last.png, list-last.png)"
cmp -s "$E2E_WORK/run.lif" "$RUN_DIR/LISTREF.LIF" ||
  fail "the saved cells are not in the list engine's order ($(cmp "$E2E_WORK/run.lif" "$RUN_DIR/LISTREF.LIF" | head -n1))"
keys F10
wait_exit
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE"
note "ok"
