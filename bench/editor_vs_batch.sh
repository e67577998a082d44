#!/usr/bin/env bash
# The editor against the batch program on the same runs, on this machine, in
# one go: the breeder from generation 0 to 11 072, a 2000^2 soup at 35 % for
# 1000 generations, a 4000^2 soup at 35 % for 100. The editor is driven
# headless through its key path at speed 50 with the picture drawn
# (lifeplane_bench's BM_EditorRun); lifeplane-batch runs the same file as a
# whole process, and once more with no generation for its load alone.
# Runs interleaved, medians of each figure. Then the organism list after each
# run (F7 until its first page is drawn, and whether the progress bar moved
# before that), and the order's catch-up per changed cell (BM_OrderCatchUp).
# Usage: bench/editor_vs_batch.sh BUILD_DIR [runs] [cases]
#   BUILD_DIR holds lifeplane_bench and lifeplane-batch (a Release build);
#   cases: any of "breeder soup2000 soup4000 order" (default all).
set -euo pipefail
build=$(cd "${1:?usage: $0 BUILD_DIR [runs] [cases]}" && pwd)
runs=${2:-3}
cases=${3:-breeder soup2000 soup4000 order}
bench=$build/lifeplane_bench
batch=$build/lifeplane-batch
[ -x "$bench" ] && [ -x "$batch" ] || { echo "no lifeplane_bench or lifeplane-batch in $build" >&2; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset LIFEPLANE_ENGINE LIFEPLANE_MAX_NODES
breeder=/usr/share/golly/Patterns/Life/Breeders/breeder.lif
# Nothing here needs more than a few GiB; a fault should not take the machine.
limit=(prlimit --as=$((12 << 30)))

median() { sort -g | awk 'NF {a[++n] = $1} END {if (n == 0) print "-"; else print (n % 2) ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2}'; }
# Seconds of one whole process, to a millisecond.
seconds() {
  local t0 t1
  t0=$(date +%s%N)
  "${limit[@]}" "$@" >/dev/null
  t1=$(date +%s%N)
  awk -v ns=$((t1 - t0)) 'BEGIN {printf "%.3f\n", ns / 1e9}'
}
# One editor session: "load run list progress_px list_polls generation population generation_at_3s".
editor() {
  LIFEPLANE_RUN_PATTERN=$1 LIFEPLANE_RUN_GENERATIONS=$2 "${limit[@]}" "$bench" \
    --benchmark_filter='^BM_EditorRun' --benchmark_format=json 2>/dev/null |
    python3 -c '
import json, sys
b = json.load(sys.stdin)["benchmarks"]
if not b or "error_message" in b[0]: sys.exit("the editor session failed: " + (b[0].get("error_message", "") if b else "no result"))
c = b[0]
print("%.3f %.3f %.3f %d %d %d %d %d %.3f" % (c["load_s"], c["run_s"], c["list_s"], c["progress_px"], c["list_polls"], c["generation"], c["population"], c["generation_at_3s"], c["key_s"]))'
}

echo "editor against lifeplane-batch; runs: $runs; $(nproc) cpus; load $(cut -d' ' -f1-3 /proc/loadavg); $(date -u +%FT%TZ)"
echo "run = keypad Enter to the generation (editor) or the process less its load alone (batch);"
echo "key = of the editor's run, the time until the program took keypad Enter (the keyboard's way in, a tick or"
echo "two); ratio' = the rest of the run against the batch; whole = load and run; list = F7 until the list's first"
echo "page, progress = the bar moved before it (runs)"
printf '%-22s %9s %9s %7s %7s %7s | %9s %9s %7s | %8s %-8s | %s\n' case "editor" "batch" "ratio" "key" "ratio'" "ed.whole" "b.whole" "ratio" "list s" "progress" "editor gen. at 3 s"

compare() {
  local name=$1 file=$2 gens=$3 i
  local -a eload=() erun=() elist=() eprog=() ethree=() ekey=() bwhole=() bload=()
  local line
  for ((i = 0; i < runs; i++)); do
    line=$(editor "$file" "$gens")
    read -r l r li pr _ g _ three key <<<"$line"
    [ "$g" -ge "$gens" ] || { echo "$name: the editor stopped at generation $g" >&2; exit 1; }
    eload+=("$l") erun+=("$r") elist+=("$li") eprog+=("$pr") ethree+=("$three") ekey+=("$key")
    bwhole+=("$(seconds "$batch" --generations "$gens" "$file")")
    bload+=("$(seconds "$batch" --generations 0 "$file")")
  done
  local el er eli bw bl moved three ek
  el=$(printf '%s\n' "${eload[@]}" | median)
  er=$(printf '%s\n' "${erun[@]}" | median)
  eli=$(printf '%s\n' "${elist[@]}" | median)
  bw=$(printf '%s\n' "${bwhole[@]}" | median)
  bl=$(printf '%s\n' "${bload[@]}" | median)
  three=$(printf '%s\n' "${ethree[@]}" | median)
  ek=$(printf '%s\n' "${ekey[@]}" | median)
  moved=$(printf '%s\n' "${eprog[@]}" | awk '$1 > 0 {n++} END {printf "%d of %d", n, NR}')
  awk -v n="$name" -v el="$el" -v er="$er" -v eli="$eli" -v bw="$bw" -v bl="$bl" -v m="$moved" -v t="$three" -v ek="$ek" 'BEGIN {
    br = bw - bl; if (br < 0.001) br = 0.001
    printf "%-22s %8.3fs %8.3fs %6.2fx %6.3fs %6.2fx | %8.3fs %8.3fs %6.2fx | %7.3fs %-8s | %s\n", n, er, br, er / br, ek, (er - ek) / br, el + er, bw, (el + er) / bw, eli, m, (t < 0 ? "-" : t) }'
}

if [[ " $cases " == *" breeder "* ]]; then
  [ -f "$breeder" ] || { echo "no $breeder (Debian package golly)" >&2; exit 1; }
  compare "breeder 0-11072" "$breeder" 11072
fi
if [[ " $cases " == *" soup2000 "* ]]; then
  python3 "$here/make_soup.py" 2000 35 1 >"$work/soup2000.rle"
  compare "soup 2000^2 35% 1000" "$work/soup2000.rle" 1000
fi
if [[ " $cases " == *" soup4000 "* ]]; then
  python3 "$here/make_soup.py" 4000 35 2 >"$work/soup4000.rle"
  compare "soup 4000^2 35% 100" "$work/soup4000.rle" 100
  rm -f "$work/soup4000.rle"
fi
if [[ " $cases " == *" order "* ]]; then
  echo
  echo "the order brought up after the breeder ran on the plane alone (median of $runs), wall time per changed cell:"
  "${limit[@]}" "$bench" --benchmark_filter='^BM_OrderCatchUp' --benchmark_repetitions="$runs" \
    --benchmark_format=json 2>/dev/null | python3 -c '
import json, statistics, sys
rows = {}
for b in json.load(sys.stdin)["benchmarks"]:
    if b.get("run_type") == "iteration" and "ns_per_change" in b:
        rows.setdefault(b["run_name"], []).append(b)
for name, bs in rows.items():
    print("  %-28s %8.1f ns a change, %d changes" % (name, statistics.median(x["ns_per_change"] for x in bs), bs[0]["changes"]))'
fi
