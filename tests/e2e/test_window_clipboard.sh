#!/usr/bin/env bash
# The clipboard and undo in the real window: text put on the clipboard by
# another program (xclip) and pasted with Ctrl+V appears at the cursor box;
# Ctrl+C gives run-length text that the peer (bgolly) reads as the same
# pattern; Del and then Ctrl+Z bring the pattern back.
source "$(dirname "$0")/lib.sh" "$@"
here=$(cd "$(dirname "$0")" && pwd)
command -v xclip >/dev/null || fail "xclip is not installed (scripts/deps.sh --test)"
command -v bgolly >/dev/null || fail "bgolly is not installed (scripts/deps.sh --test)"

none_of_colour() {
  shot_quiet
  [ "$(count_colour $FIELD "$1")" -eq 0 ]
}
red_count_is() {
  shot_quiet
  [ "$(count_colour $FIELD 4)" -eq "$1" ]
}
clipboard_has() { xclip -selection clipboard -o 2>/dev/null | grep -q "$1"; }

start_x
start_app
shot 01-start

note "paste a glider from the clipboard at the cursor box, moved to (2, 1)"
printf 'x = 3, y = 3, rule = B3/S23\nbo$2bo$3o!\n' | xclip -selection clipboard
keys Right Right Down
keys ctrl+v
# The glider's cells (1,0) (2,1) (0,2) (1,2) (2,2) from (2, 1).
PASTED="3,1 4,2 2,3 3,3 4,3"
wait_for "the pasted glider" cells_are 4 $PASTED
shot 02-pasted
red_count_is 80 || fail "more than the five pasted cells are red"

note "copy it: run-length text that the peer reads as the same cells"
keys ctrl+c
# The pasted text came with a rule too: only the position tells the copy.
wait_for "the copy on the clipboard" clipboard_has '^#CXRLE Pos='
xclip -selection clipboard -o >"$E2E_WORK/copy.rle"
grep -q '^#CXRLE Pos=2,1$' "$E2E_WORK/copy.rle" || fail "no position 2,1 in the copy: $(head -2 "$E2E_WORK/copy.rle")"
bgolly -m 0 -o "$E2E_WORK/peer.rle" "$E2E_WORK/copy.rle" >/dev/null 2>&1 || fail "bgolly cannot read the copy"
python3 "$here/normalise_cells.py" "$E2E_WORK/peer.rle" >"$E2E_WORK/peer.norm"
printf '1 0\n2 1\n0 2\n1 2\n2 2\n' | sort >"$E2E_WORK/want.norm"
sort "$E2E_WORK/peer.norm" | cmp -s - "$E2E_WORK/want.norm" || fail "the peer reads other cells: $(tr '\n' ' ' <"$E2E_WORK/peer.norm")"

note "clear with grey Del, then Ctrl+Z brings the glider back"
keys Delete
wait_for "an empty field" none_of_colour 4
shot 03-cleared
keys ctrl+z
wait_for "the glider back" cells_are 4 $PASTED
shot 04-undone
note "Ctrl+Y clears it again"
keys ctrl+y
wait_for "an empty field again" none_of_colour 4

keys F10
wait_exit
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE"
note "ok"
