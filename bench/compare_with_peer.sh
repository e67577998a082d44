#!/usr/bin/env bash
# Whole processes side by side: lifeplane-batch against bgolly -a QuickLife on
# the same files, runs interleaved, medians of wall time.
# Usage: bench/compare_with_peer.sh <lifeplane-batch> [runs]
set -euo pipefail
batch=${1:?usage: $0 <lifeplane-batch> [runs]}
runs=${2:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
here=$(cd "$(dirname "$0")" && pwd)
python3 "$here/make_soup.py" 1024 35 1 >"$work/soup1024.rle"

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
ms() { local t0 t1; t0=$(date +%s%N); "$@" >/dev/null 2>&1; t1=$(date +%s%N); echo $(( (t1 - t0) / 1000000 )); }

compare() {
  local name=$1 file=$2 gens=$3 ours=() peer=()
  for ((i = 0; i < runs; i++)); do
    ours+=("$(ms "$batch" --generations "$gens" "$file")")
    peer+=("$(ms bgolly -a QuickLife -q -q -m "$gens" "$file")")
  done
  local a b
  a=$(printf '%s\n' "${ours[@]}" | median)
  b=$(printf '%s\n' "${peer[@]}" | median)
  awk -v n="$name" -v a="$a" -v b="$b" 'BEGIN {printf "%-28s lifeplane-batch %8.1f ms  bgolly %8.1f ms  ratio %.1f\n", n, a, b, (b > 0 ? a / b : 0)}'
}

compare "acorn 5206" /usr/share/golly/Patterns/Life/Methuselahs/acorn.lif 5206
compare "soup 1024x1024 35% 100" "$work/soup1024.rle" 100
