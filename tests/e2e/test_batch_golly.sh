#!/usr/bin/env bash
# lifeplane-batch against an independent peer (bgolly from Debian's golly):
# the same real patterns for a few thousand generations must give the same
# cells, compared after moving both results to the same corner. The default
# engine runs every case, the reference list engine a shorter few.
# Usage: test_batch_golly.sh <lifeplane> <lifeplane-batch>
set -euo pipefail
unset LIFEPLANE_ENGINE LIFEPLANE_MAX_NODES
batch=${2:?usage: $0 <lifeplane> <lifeplane-batch>}
here=$(cd "$(dirname "$0")" && pwd)
patterns=/usr/share/golly/Patterns/Life
if ! command -v bgolly >/dev/null || [ ! -d "$patterns" ]; then
  echo "FAIL: bgolly and its patterns are not installed (scripts/deps.sh --test installs golly)"
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A pattern the collection lacks, written here.
cat >"$work/r-pentomino.rle" <<'RLE'
x = 3, y = 3, rule = B3/S23
b2o$2o$bo!
RLE

# Each case: engine ("" for the default), file, generations.
cases=(
  " $patterns/Methuselahs/acorn.lif 5206"
  " $work/r-pentomino.rle 1103"
  " $patterns/Guns/period-52-glider-gun.rle 2000"
  " $patterns/Puffers/puffer-train.rle 2500"
  " $patterns/Methuselahs/rabbits.lif 3000"
  " $patterns/Breeders/breeder.lif 500"
  " $patterns/Signal-Circuitry/loafer-mwss-signal-loop.rle.gz 300"
  "list $work/r-pentomino.rle 1103"
  "list $patterns/Guns/period-52-glider-gun.rle 300"
  "list $patterns/Breeders/breeder.lif 100"
)
failed=0
for c in "${cases[@]}"; do
  engine=${c%% *}
  set -- ${c#* }
  file=$1 gens=$2 name="$(basename "$1")${engine:+ on $engine}"
  "$batch" ${engine:+--engine "$engine"} --generations "$gens" --output "$work/ours.lif" "$file" >"$work/ours.txt"
  bgolly -a QuickLife -m "$gens" -o "$work/peer.rle" "$file" >/dev/null 2>&1
  python3 "$here/normalise_cells.py" "$work/ours.lif" >"$work/ours.norm"
  python3 "$here/normalise_cells.py" "$work/peer.rle" >"$work/peer.norm"
  n=$(wc -l <"$work/peer.norm")
  if ! grep -q "^generation $gens population $n\$" "$work/ours.txt"; then
    echo "FAIL $name: printed '$(cat "$work/ours.txt")', peer has $n cells"
    failed=1
  elif ! cmp -s "$work/ours.norm" "$work/peer.norm"; then
    echo "FAIL $name: cells differ after $gens generations"
    diff "$work/ours.norm" "$work/peer.norm" | head -5
    failed=1
  else
    echo "ok   $name: $gens generations, $n cells"
  fi
done

# The other output formats: run-length text that the peer reads back as the
# same cells, and plaintext (by extension or by --format) that we read back.
gun="$patterns/Guns/period-52-glider-gun.rle"
"$batch" --generations 100 --output "$work/ours.lif" "$gun" >/dev/null
python3 "$here/normalise_cells.py" "$work/ours.lif" >"$work/ours.norm"
"$batch" --generations 100 --output "$work/ours.rle" "$gun" >/dev/null
bgolly -m 0 -o "$work/peer.rle" "$work/ours.rle" >/dev/null 2>&1
python3 "$here/normalise_cells.py" "$work/peer.rle" >"$work/peer.norm"
if ! cmp -s "$work/ours.norm" "$work/peer.norm" || grep -q '.\{71\}' "$work/ours.rle" ||
  ! grep -q '^#CXRLE Pos=' "$work/ours.rle"; then
  echo "FAIL .rle output: the peer reads other cells, or a line is longer than 70"
  failed=1
fi
for out in "ours.cells" "plain.txt --format cells"; do
  set -- $out
  "$batch" --generations 100 --output "$work/$1" "${@:2}" "$gun" >/dev/null
  "$batch" --output "$work/back.lif" "$work/$1" >/dev/null
  python3 "$here/normalise_cells.py" "$work/back.lif" >"$work/back.norm"
  if ! head -1 "$work/$1" | grep -q '^!Position=' || ! cmp -s "$work/back.norm" "$work/ours.norm"; then
    echo "FAIL plaintext output $out"
    failed=1
  fi
done
set +e
"$batch" --format gif --output "$work/x.gif" "$gun" >/dev/null 2>&1; rc=$?
"$batch" --format rle "$gun" >/dev/null 2>&1; rc2=$?
set -e
if [ $rc -ne 1 ] || [ $rc2 -ne 1 ]; then
  echo "FAIL --format: unknown word exit $rc, without --output exit $rc2"
  failed=1
fi

# Lines after every K generations and one at the end.
"$batch" --generations 2500 --every 1000 "$patterns/Methuselahs/acorn.lif" >"$work/every"
if [ "$(cut -d' ' -f2 "$work/every" | tr '\n' ' ')" != "1000 2000 2500 " ]; then
  echo "FAIL --every: $(tr '\n' '|' <"$work/every")"
  failed=1
fi

# --changes: a blinker beside a block changes four cells a generation.
printf '#Life 1.06\n0 0\n1 0\n2 0\n5 5\n6 5\n5 6\n6 6\n' >"$work/blinker.lif"
for engine in "" list; do
  got=$("$batch" ${engine:+--engine "$engine"} --changes --generations 10 "$work/blinker.lif" | tr '\n' '|')
  if [ "$got" != "generation 10 population 7|changes 40|" ]; then
    echo "FAIL --changes${engine:+ on $engine}: $got"
    failed=1
  fi
done

# The batch's own failures.
set +e
"$batch" --generations 1 "$work/missing.lif" 2>"$work/err"; rc=$?
set -e
if [ $rc -ne 2 ] || ! grep -q "missing.lif: FILE NOT FOUND" "$work/err"; then
  echo "FAIL missing file: exit $rc, '$(cat "$work/err")'"
  failed=1
fi
set +e
"$batch" --generations x "$file" >/dev/null 2>&1; rc=$?
"$batch" --help >"$work/help"; rc2=$?
set -e
if [ $rc -ne 1 ] || [ $rc2 -ne 0 ] || ! grep -q "^usage: lifeplane-batch" "$work/help"; then
  echo "FAIL usage: bad count exit $rc, --help exit $rc2"
  failed=1
fi
# Out of memory (a node cap) is reported, not taken for a result; the cap
# counts the nodes the list would hold, so every engine stops at the same generation.
for engine in "" list; do
  set +e
  LIFEPLANE_MAX_NODES=200 "$batch" ${engine:+--engine "$engine"} --generations 1000 --output "$work/oom.lif" \
    "$patterns/Methuselahs/acorn.lif" >/dev/null 2>"$work/err"; rc=$?
  set -e
  if [ $rc -ne 3 ] || ! grep -q "out of memory at generation 32 (population 50)" "$work/err" || [ -e "$work/oom.lif" ]; then
    echo "FAIL node cap${engine:+ on $engine}: exit $rc, '$(cat "$work/err")'"
    failed=1
  fi
done
exit $failed
