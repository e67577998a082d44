#!/usr/bin/env bash
# The breeder in a real window (Xvfb, driven by xdotool): the generation the
# editor has reached 3 s after keypad Enter at speed 50. A first run brings the
# speed slider to 50 and Ctrl+Z takes the field back to generation 0; then
# keypad Enter, 3 s, Enter (stop after the generation under way), and Save as
# a cell list; the generation is the one lifeplane-batch finds with the same
# cells. Repeated; the median and every figure are printed.
# Usage: bench/window_run.sh BUILD_DIR [runs] [seconds]
set -euo pipefail
build=$(cd "${1:?usage: $0 BUILD_DIR [runs] [seconds]}" && pwd)
runs=${2:-3}
wait_s=${3:-3}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tests/e2e/lib.sh" "$build/lifeplane" "$build/lifeplane-batch"
unset LIFEPLANE_ENGINE LIFEPLANE_MAX_NODES

breeder=/usr/share/golly/Patterns/Life/Breeders/breeder.lif
[ -f "$breeder" ] || fail "no $breeder (Debian package golly)"
cp "$breeder" "$RUN_DIR/BREEDER.LIF"
STATUS="460 0 639 90"  # name, generation and population

status_is() {
  shot_quiet
  [ "$(region_sum $STATUS)" = "$1" ]
}
# The generation of the breeder whose cells the cell-list file holds.
generation_of() {
  local file=$1 count top g
  count=$(($(stat -c %s "$file") / 8))
  od -An -v -t d4 -w8 "$file" | awk '{print $1, $2}' | sort >"$E2E_WORK/saved.cells"
  for top in 16000 24000 32000 64000; do
    for g in $("$LIFEPLANE_BATCH" --every 1 --generations "$top" "$RUN_DIR/BREEDER.LIF" |
      awk -v n="$count" '$4 == n {print $2}'); do
      # The far-in-time engine writes the cells without bringing an order up.
      "$LIFEPLANE_BATCH" --engine hash --generations "$g" --output "$E2E_WORK/at.lif" "$RUN_DIR/BREEDER.LIF" >/dev/null
      if cmp -s <(od -An -v -t d4 -w8 "$E2E_WORK/at.lif" | awk '{print $1, $2}' | sort) "$E2E_WORK/saved.cells"; then
        echo "$g"
        return 0
      fi
    done
  done
  fail "the saved $count cells are no generation of the breeder"
}

start_x
reached=()
for ((i = 1; i <= runs; i++)); do
  start_app BREEDER.LIF
  sleep 0.5
  shot_quiet
  birth=$(region_sum $STATUS)
  keys KP_Enter
  keys $(printf 'period %.0s' $(seq 12))
  keys Return
  wait_field_still
  keys ctrl+z
  wait_for "generation 0 again" status_is "$birth"
  keys_fast KP_Enter
  sleep "$wait_s"
  keys_fast Return
  wait_field_still
  shot "run$i"
  rm -f "$E2E_WORK/run.lif"
  keys ctrl+s
  wait_for "the browser" picture_has 474 148 15
  keys_fast $(printf 'BackSpace %.0s' $(seq 40))
  xdotool type --delay 20 "$E2E_WORK/run.lif"
  keys Return
  # The save waits for the order, which may be far behind the run.
  TIMEOUT=600 wait_for "the browser to close" picture_has 474 148 7
  [ -s "$E2E_WORK/run.lif" ] || fail "Save as wrote no file"
  keys F10
  wait_exit
  g=$(generation_of "$E2E_WORK/run.lif")
  echo "run $i: generation $g ${wait_s} s after keypad Enter"
  reached+=("$g")
done
printf '%s\n' "${reached[@]}" | sort -n | awk -v s="$wait_s" '{a[++n] = $1} END {
  m = (n % 2) ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  printf "breeder at speed 50 in a window: median generation %d %s s after keypad Enter (%d runs; %.0f generations a second)\n", m, s, n, m / s }'
