#!/usr/bin/env bash
# Installs what is missing, checks the sources' format, builds, and runs every
# test, the window tests included: once in a normal build and once with
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
cd "$root"
scripts/deps.sh --test
jobs=$(nproc)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# LIFEPLANE_BUILD_ROOT puts the two build trees elsewhere (default: build/).
build_root=${LIFEPLANE_BUILD_ROOT:-build}
failed=()
echo "== format"
scripts/check_format.sh || failed+=("format")
for variant in normal sanitize; do
  dir=$build_root/test-$variant
  flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
  [ "$variant" = sanitize ] && flags+=(-DLIFEPLANE_SANITIZE=ON -DLIFEPLANE_BENCH=OFF)
  [ -f "$dir/CMakeCache.txt" ] || cmake -S . -B "$dir" "${flags[@]}" >/dev/null
  echo "== build ($variant)"
  if ! cmake --build "$dir" -j"$jobs"; then
    failed+=("$variant build")
    continue
  fi
  [ ${#failed[@]} -eq 0 ] || echo "== failed so far: ${failed[*]}"
  echo "== tests ($variant build)"
  ctest --test-dir "$dir" --output-on-failure -j"$jobs" || failed+=("$variant tests")
done
[ ${#failed[@]} -eq 0 ] || { echo "== failed: ${failed[*]}"; exit 1; }
