#!/usr/bin/env bash
# The file browser in the real window: Open (Ctrl+O) goes into a folder of
# the peer's pattern collection by a typed path and double clicks and loads a
# compressed run-length file there; Save as (Ctrl+S) at generation 100 writes
# a run-length file that the peer reads as the cells it computes itself, at
# the same place.
source "$(dirname "$0")/lib.sh" "$@"

collection=/usr/share/golly/Patterns
command -v bgolly >/dev/null && [ -d "$collection" ] || fail "bgolly and its patterns are not installed"
here=$(cd "$(dirname "$0")" && pwd)

# The rows of a folder as the browser lists them: "..", the folders, then the
# pattern files, each group by name without regard to (ASCII) case.
rows() {
  python3 - "$1" <<'PY'
import os, sys
d = sys.argv[1]
names = [e for e in os.listdir(d) if not e.startswith('.')]
key = lambda s: (s.encode().lower(), s.encode())
folders = sorted((e for e in names if os.path.isdir(os.path.join(d, e))), key=key)
def pattern(n):
    n = n.lower()
    n = n[:-3] if n.endswith('.gz') else n
    return any(n.endswith(x) and len(n) > len(x) for x in ('.rle', '.cells', '.lif'))
files = sorted((e for e in names if os.path.isfile(os.path.join(d, e)) and pattern(e)), key=key)
print('\n'.join(['..'] + folders + files))
PY
}
row_of() { rows "$1" | grep -nxF -- "$2" | cut -d: -f1; }
# The middle of list row N (of the first 13) at x 530.
row_y() { echo $((155 + ($1 - 1) * 15 + 7)); }
double_click_row() {
  [ "$1" -ge 1 ] && [ "$1" -le 13 ] || fail "row $1 is not on the first page"
  xdotool mousemove --window "$WID" 530 "$(row_y "$1")"
  sleep 0.1
  xdotool click --repeat 2 --delay 120 1
  sleep 0.8
}
browser_open() { picture_has 474 148 15; }
browser_closed() { picture_has 474 148 7; }

# A compressed run-length file on the first page of a folder of the collection's
# Life patterns; without one, one made in a folder of our own.
target_folder="" target_file=""
for d in "$collection"/Life/*/; do
  d=${d%/}
  f=$(rows "$d" | head -n 13 | grep '\.rle\.gz$' | head -n1 || true)
  if [ -n "$f" ]; then
    target_folder=$d target_file=$f
    break
  fi
done
if [ -z "$target_file" ]; then
  note "no .rle.gz on a first page of the collection: making one"
  mkdir -p "$E2E_WORK/collection/Life/Made"
  gzip -c "$collection/Life/Guns/period-52-glider-gun.rle" >"$E2E_WORK/collection/Life/Made/gun.rle.gz"
  collection=$E2E_WORK/collection target_folder=$collection/Life/Made target_file=gun.rle.gz
fi
note "target: $target_folder/$target_file"

start_x
start_app

note "Ctrl+O, a typed path, then double clicks into the folder and on the file"
keys ctrl+o
wait_for "the browser" browser_open
shot 01-browser
xdotool type --delay 30 "$collection"
keys Return
sleep 0.8
shot 02-collection
life_row=$(row_of "$collection" Life)
double_click_row "$life_row"
folder_row=$(row_of "$collection/Life" "$(basename "$target_folder")")
double_click_row "$folder_row"
shot 03-folder
double_click_row "$(row_of "$target_folder" "$target_file")"
wait_for "the browser to close" browser_closed
shot 04-loaded
[ "$(count_colour 20 20 440 440 4)" -gt 10 ] || fail "no live cells in the field after Open"

note "Save as right away: the cells as the peer reads the file"
keys ctrl+s
wait_for "the browser" browser_open
keys_fast $(printf 'BackSpace %.0s' $(seq 40))
xdotool type --delay 20 "$E2E_WORK/opened.rle"
keys Return
wait_for "the browser to close" browser_closed
[ -s "$E2E_WORK/opened.rle" ] || fail "Save as wrote no file"
bgolly -m 0 -o "$E2E_WORK/peer-opened.rle" "$target_folder/$target_file" >/dev/null 2>&1
python3 "$here/normalise_cells.py" "$E2E_WORK/opened.rle" >"$E2E_WORK/ours.norm"
python3 "$here/normalise_cells.py" "$E2E_WORK/peer-opened.rle" >"$E2E_WORK/peer.norm"
cmp -s "$E2E_WORK/ours.norm" "$E2E_WORK/peer.norm" ||
  fail "the opened file's cells differ from the peer's ($(wc -l <"$E2E_WORK/ours.norm") against $(wc -l <"$E2E_WORK/peer.norm"))"
keys F10
wait_exit
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE"

note "generation 100 of a gun with a block at (-20, -20), the top-left corner of everything"
python3 - "$RUN_DIR/start.lif" <<'PY'
import re, sys
gun = "24bo$22bobo$12b2o6b2o12b2o$11bo3bo4b2o12b2o$2o8bo5bo3b2o$2o8bo3bob2o4bobo$10bo5bo7bo$11bo3bo$12b2o!"
cells, x, y = [], 0, 0
for count, tag in re.findall(r'(\d*)([bo$!])', gun):
    n = int(count or 1)
    if tag == 'b': x += n
    elif tag == 'o': cells += [(x + i, y) for i in range(n)]; x += n
    elif tag == '$': y += n; x = 0
cells += [(-20, -20), (-19, -20), (-20, -19), (-19, -19)]
open(sys.argv[1], 'w').write('#Life 1.06\n' + ''.join(f'{a} {b}\n' for a, b in cells))
PY
start_app start.lif
keys_fast $(printf 'Return %.0s' $(seq 100))
sleep 2
keys ctrl+s
wait_for "the browser" browser_open
keys_fast $(printf 'BackSpace %.0s' $(seq 20))
xdotool type --delay 20 "gen100"
keys Return
wait_for "the browser to close" browser_closed
shot 05-saved
[ -s "$RUN_DIR/gen100.rle" ] || fail "Save as did not add .rle to a name without one"
head -n1 "$RUN_DIR/gen100.rle" | grep -qx '#CXRLE Pos=-20,-20' ||
  fail "the cells moved: $(head -n1 "$RUN_DIR/gen100.rle")"
bgolly -m 100 -o "$E2E_WORK/peer100.rle" "$RUN_DIR/start.lif" >/dev/null 2>&1
bgolly -m 0 -o "$E2E_WORK/back100.rle" "$RUN_DIR/gen100.rle" >/dev/null 2>&1
python3 "$here/normalise_cells.py" "$E2E_WORK/back100.rle" >"$E2E_WORK/ours100.norm"
python3 "$here/normalise_cells.py" "$E2E_WORK/peer100.rle" >"$E2E_WORK/peer100.norm"
[ -s "$E2E_WORK/peer100.norm" ] || fail "the peer computed nothing"
cmp -s "$E2E_WORK/ours100.norm" "$E2E_WORK/peer100.norm" ||
  fail "generation 100 as the peer reads our file differs from the peer's own"
keys F10
wait_exit
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE"
note "ok"
