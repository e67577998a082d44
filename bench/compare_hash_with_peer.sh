#!/usr/bin/env bash
# The far-in-time engine against the peer's: lifeplane-batch --engine hash
# --generations N and bgolly -a HashLife -m N -i N on the same patterns, runs
# interleaved on the same machine. Per case: the median wall time of whole
# processes, the largest peak resident memory of any run (GNU time), both
# populations, and the ratios (ours / peer; at most 1 is the target).
# Usage: bench/compare_hash_with_peer.sh <lifeplane-batch> [runs]
set -euo pipefail
batch=${1:?usage: $0 <lifeplane-batch> [runs]}
runs=${2:-5}
patterns=/usr/share/golly/Patterns
command -v bgolly >/dev/null || { echo "bgolly is missing (scripts/deps.sh --test installs golly)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing (Debian package time)" >&2; exit 1; }
unset LIFEPLANE_ENGINE LIFEPLANE_MAX_NODES
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cases=(
  "Life/Breeders/breeder.lif 1048576"
  "HashLife/metacatacryst.mc 1048576"
  "HashLife/catacryst.mc 16777216"
  "HashLife/metapixel-galaxy.mc.gz 65536"
  "HashLife/ruler.mc 1073741824"
  "HashLife/gotts-dots.mc 1073741824"
  "HashLife/totalperiodic.mc 1048576"
)

median() { sort -n | awk 'NF {a[++n] = $1} END {print (n % 2) ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2}'; }
# One whole run: "<wall ms> <peak KiB>", its standard output in $work/out.
run() {
  local t0 t1
  t0=$(date +%s%N)
  /usr/bin/time -f '%M' -o "$work/rss" "$@" >"$work/out" 2>/dev/null
  t1=$(date +%s%N)
  echo "$(((t1 - t0) / 100000))e-1 $(tail -1 "$work/rss")"
}

echo "lifeplane-batch --engine hash against bgolly -a HashLife; $runs runs each, interleaved;" \
  "$(nproc) cpus; $(date -u +%FT%TZ)"
printf '%-30s %11s | %9s %9s %6s | %9s %9s %6s | %s\n' pattern generations "ours ms" "peer ms" ratio \
  "ours MiB" "peer MiB" ratio populations
failed=0
for c in "${cases[@]}"; do
  set -- $c
  file=$patterns/$1 gens=$2
  ours_t=() peer_t=() ours_m=0 peer_m=0 ours_p="" peer_p=""
  for ((i = 0; i < runs; i++)); do
    read -r t m < <(run "$batch" --engine hash --generations "$gens" "$file")
    ours_t+=("$t")
    ((m > ours_m)) && ours_m=$m
    ours_p=$(awk '{print $4}' "$work/out" | tail -1)
    read -r t m < <(run bgolly -a HashLife -m "$gens" -i "$gens" "$file")
    peer_t+=("$t")
    ((m > peer_m)) && peer_m=$m
    peer_p=$(tail -1 "$work/out" | sed 's/.*: //; s/,//g')
  done
  a=$(printf '%s\n' "${ours_t[@]}" | median)
  b=$(printf '%s\n' "${peer_t[@]}" | median)
  same=$([ "$ours_p" = "$peer_p" ] && echo "equal $ours_p" || echo "DIFFER ours $ours_p peer $peer_p")
  [ "$ours_p" = "$peer_p" ] || failed=1
  awk -v n="$(basename "$1")" -v g="$gens" -v a="$a" -v b="$b" -v am="$ours_m" -v bm="$peer_m" -v s="$same" \
    'BEGIN {printf "%-30s %11s | %9.1f %9.1f %6.2f | %9.1f %9.1f %6.2f | %s\n", n, g, a, b, (b > 0 ? a / b : 0),
            am / 1024, bm / 1024, (bm > 0 ? am / bm : 0), s}'
done
exit $failed
