#!/usr/bin/env bash
# run.sh on a copy of itself with stand-ins for the build tools: it says what it
# is doing, builds both programs and starts the editor with the arguments given;
# a failed build shows its log and ends with 1.
# Usage: test_run_script.sh [<lifeplane> <lifeplane-batch>] (not used)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/root/scripts" "$work/bin" "$work/stand"
cp "$here/../../run.sh" "$work/root/run.sh"
printf '#!/bin/sh\nexit 0\n' >"$work/root/scripts/deps.sh"
cat >"$work/bin/cmake" <<'STUB'
#!/usr/bin/env bash
# Configure: -S src -B dir ...; build: --build dir ... --target names
if [ "$1" = "-S" ]; then mkdir -p "$4"; touch "$4/CMakeCache.txt"; exit 0; fi
dir=$2
echo "$*" >>"$STUB_LOG"
echo "[ 50%] Building CXX object core.o"
if [ -n "${STUB_FAIL:-}" ]; then echo "core.cpp:1: error: broken"; exit 1; fi
echo "[100%] Built target lifeplane"
printf '#!/bin/sh\necho "editor started with: $*"\n' >"$dir/lifeplane"
chmod +x "$dir/lifeplane"
STUB
chmod +x "$work/bin/cmake" "$work/root/scripts/deps.sh"
export PATH="$work/bin:$PATH" STUB_LOG="$work/calls.txt"
failed=0
fail() { echo "FAIL: $*"; failed=1; }

cd "$work/stand"
out=$("$work/root/run.sh" glider.lif 2>"$work/err.txt") || fail "run.sh ended with $?"
grep -q "first release build" "$work/err.txt" || fail "the first build is not announced: $(cat "$work/err.txt")"
grep -q '\[100%\]' "$work/err.txt" || fail "the build's progress is not shown"
grep -q -- "--target lifeplane lifeplane-batch" "$work/calls.txt" || fail "both programs are not built: $(cat "$work/calls.txt")"
[ "$out" = "editor started with: glider.lif" ] || fail "the editor was not started as asked: $out"

out=$("$work/root/run.sh" 2>"$work/err.txt") || fail "a second run ended with $?"
grep -q "up to date" "$work/err.txt" || fail "a later build is not announced"

code=0
STUB_FAIL=1 "$work/root/run.sh" >"$work/out.txt" 2>"$work/err.txt" || code=$?
[ "$code" -eq 1 ] || fail "a failed build ended with $code"
grep -q "error: broken" "$work/err.txt" || fail "a failed build does not show its log"
grep -q "editor started" "$work/out.txt" && fail "the editor started after a failed build"
[ "$failed" -eq 0 ] && echo "PASS: run.sh"
exit "$failed"
