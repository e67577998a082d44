#!/usr/bin/env bash
# Whole processes side by side: lifeplane-batch on each engine against
# bgolly -a QuickLife on the same files, runs interleaved, medians of wall time.
# Then: cost per changed cell as a pattern ages, peak memory per engine, and a
# run of 10^7 live cells.
# Usage: bench/compare_with_peer.sh <lifeplane-batch> [runs] [sections]
#   sections: any of "speed age memory big" (default all)
#   ENGINES="tiles list" picks the engines (default: those the batch takes);
#   LIMIT=seconds ends a run that takes longer (default 300); after a run over
#   SLOW=seconds (default 20) that engine is not run again on that row.
set -euo pipefail
batch=${1:?usage: $0 <lifeplane-batch> [runs] [sections]}
runs=${2:-7}
sections=${3:-speed age memory big}
limit=${LIMIT:-300}
slow=${SLOW:-20}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
here=$(cd "$(dirname "$0")" && pwd)
patterns=/usr/share/golly/Patterns/Life
unset LIFEPLANE_ENGINE LIFEPLANE_MAX_NODES

python3 "$here/make_soup.py" 1024 35 1 >"$work/soup1024.rle"
python3 -c 'n = 10**6; print("x = %d, y = 1, rule = B3/S23\n%do!" % (n, n))' >"$work/row1e6.rle"
python3 -c 'print("#Life 1.06\n0 0")' >"$work/one.lif"
# The glider gun with the longest history: a sparse stream of gliders.
cat >"$work/gosper.rle" <<'RLE'
x = 36, y = 9, rule = B3/S23
24bo$22bobo$12b2o6b2o12b2o$11bo3bo4b2o12b2o$2o8bo5bo3b2o$2o8bo3bob2o4bobo$10bo5bo7bo$11bo3bo$12b2o!
RLE

engines=()
for e in ${ENGINES:-tiles list}; do
  if "$batch" --engine "$e" "$work/one.lif" >/dev/null 2>&1; then engines+=("$e"); else echo "(no engine $e)"; fi
done
echo "engines: ${engines[*]}; runs: $runs; $(nproc) cpus; $(date -u +%FT%TZ)"

median() { sort -n | awk 'NF {a[++n] = $1} END {if (n == 0) print "-"; else print (n % 2) ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2}'; }
# Milliseconds of one whole run, to a tenth, or "timeout".
ms() {
  local t0 t1 rc=0 us
  t0=$(date +%s%N)
  timeout "$limit" "$@" >/dev/null 2>&1 || rc=$?
  t1=$(date +%s%N)
  us=$(((t1 - t0) / 1000))
  if [ $rc -eq 124 ]; then echo timeout; else printf '%d.%d\n' $((us / 1000)) $((us % 1000 / 100)); fi
}

if [[ " $sections " == *" speed "* ]]; then
  echo
  echo "== speed: median wall ms, ratio to bgolly"
  speed() {
    local name=$1 file=$2 gens=$3 peer=() i e t
    declare -A times=() stopped=()
    for ((i = 0; i < runs; i++)); do
      for e in "${engines[@]}"; do
        [ -n "${stopped[$e]:-}" ] && continue
        t=$(ms "$batch" --engine "$e" --generations "$gens" "$file")
        if [ "$t" = timeout ]; then
          stopped[$e]="> ${limit} s"
          continue
        fi
        times[$e]+="$t "
        [ "${t%.*}" -gt $((slow * 1000)) ] && stopped[$e]=slow
      done
      peer+=("$(ms bgolly -a QuickLife -q -q -m "$gens" "$file")")
    done
    local b line
    b=$(printf '%s\n' "${peer[@]}" | median)
    line=$(printf '%-26s bgolly %8.1f ms' "$name" "$b")
    for e in "${engines[@]}"; do
      if [ -z "${times[$e]:-}" ]; then
        line+=$(printf ' | %s %s' "$e" "${stopped[$e]}")
        continue
      fi
      local a n
      a=$(printf '%s\n' ${times[$e]} | median)
      n=$(wc -w <<<"${times[$e]}")
      line+=$(awk -v e="$e" -v a="$a" -v b="$b" -v n="$n" -v r="$runs" \
        'BEGIN {printf " | %s %8.1f ms ratio %6.2f%s", e, a, (b > 0 ? a / b : 0), (n < r ? " (" n " runs)" : "")}')
    done
    echo "$line"
  }
  speed "acorn 5206" "$patterns/Methuselahs/acorn.lif" 5206
  speed "soup 1024^2 35% 100" "$work/soup1024.rle" 100
  speed "soup 1024^2 35% 1000" "$work/soup1024.rle" 1000
  speed "breeder 10000" "$patterns/Breeders/breeder.lif" 10000
  speed "row of 10^6 cells 100" "$work/row1e6.rle" 100
fi

if [[ " $sections " == *" age "* ]]; then
  echo
  echo "== cost per changed cell as the breeder ages (median wall time / cells born or died)"
  for e in "${engines[@]}"; do
    declare -A t=() c=()
    for g in 1000 10000; do
      c[$g]=$(timeout "$limit" "$batch" --engine "$e" --changes --generations "$g" "$patterns/Breeders/breeder.lif" | awk '/^changes/ {print $2}' || true)
      vals=()
      for ((i = 0; i < runs; i++)); do
        v=$(ms "$batch" --engine "$e" --generations "$g" "$patterns/Breeders/breeder.lif")
        [ "$v" = timeout ] && break
        vals+=("$v")
        [ "${v%.*}" -gt $((slow * 1000)) ] && break
      done
      t[$g]=$(printf '%s\n' "${vals[@]}" | median)
    done
    if [ "${t[1000]}" = - ] || [ "${t[10000]}" = - ]; then
      echo "$e: a run took over $limit s"
      unset t c
      continue
    fi
    awk -v e="$e" -v t1="${t[1000]}" -v t2="${t[10000]}" -v c1="${c[1000]}" -v c2="${c[10000]}" 'BEGIN {
      a = t1 * 1e6 / c1; b = t2 * 1e6 / c2; m = (t2 - t1) * 1e6 / (c2 - c1);
      printf "%-6s 1000 gens %7.0f ms %10d changes %6.1f ns each | 10000 gens %8.0f ms %11d changes %6.1f ns each | ratio %.2f; generations 1000-10000 alone %6.1f ns each, ratio %.2f\n",
        e, t1, c1, a, t2, c2, b, b / a, m, m / a }'
    unset t c
  done
fi

# Peak resident memory of one run in KiB.
peak_kib() { /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -1; }

if [[ " $sections " == *" memory "* ]]; then
  echo
  echo "== peak memory (max RSS), bytes per live cell = (peak - peak of a one-cell run) / most cells live at once"
  for e in "${engines[@]}"; do
    base=$(peak_kib "$batch" --engine "$e" "$work/one.lif")
    for run in "soup1024.rle 100" "gosper.rle 20000"; do
      set -- $run
      most=$("$batch" --engine "$e" --every 1 --generations "$2" "$work/$1" | awk '$4 > m {m = $4} END {print m}')
      kib=$(peak_kib "$batch" --engine "$e" --generations "$2" "$work/$1")
      awk -v e="$e" -v f="$1" -v g="$2" -v k="$kib" -v b="$base" -v n="$most" \
        'BEGIN {printf "%-6s %-14s %6d gens  peak %8.1f MiB  most live %8d  %7.1f bytes per live cell\n", e, f, g, k / 1024, n, (k - b) * 1024 / n}'
    done
  done
fi

if [[ " $sections " == *" big "* ]]; then
  echo
  echo "== 10^7 live cells: a 5350^2 soup at 35 %, 10 generations (wall time, peak memory)"
  python3 "$here/make_soup.py" 5350 35 3 >"$work/soup5350.rle"
  first=$(python3 -c '
import re, sys
body = open(sys.argv[1]).read().split("\n", 1)[1]
print(sum(int(n or 1) for n, c in re.findall(r"(\d*)([bo$!])", body) if c == "o"))' "$work/soup5350.rle")
  for e in "${engines[@]}"; do
    t0=$(date +%s%N)
    out=$(/usr/bin/time -f 'peak %M' timeout "$limit" "$batch" --engine "$e" --every 10 --generations 10 "$work/soup5350.rle" 2>&1 || true)
    t1=$(date +%s%N)
    echo "$out" | awk -v e="$e" -v ms=$(((t1 - t0) / 1000000)) -v n0="$first" '
      /^generation/ {g = $2; p = $4} /^peak/ {k = $2}
      END {printf "%-6s load %d cells, generation %s population %s, %.1f s, peak %.0f MiB, %.1f bytes per live cell at the start\n", e, n0, g, p, ms / 1000, k / 1024, k * 1024 / n0}'
  done
fi
