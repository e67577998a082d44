#!/usr/bin/env bash
# Builds a release build (installing what is missing) and starts the editor.
# Usage: ./run.sh [PATTERN]; a relative PATTERN is taken from where you stand.
set -euo pipefail
here=$(pwd)
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/deps.sh"
build="$root/build/release"
mkdir -p "$root/build"
log="$root/build/release-build.log"
# Quiet unless the build fails; then the whole log is shown.
if ! {
  { [ -f "$build/CMakeCache.txt" ] ||
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DLIFEPLANE_BENCH=OFF; } &&
    cmake --build "$build" -j"$(nproc)" --target lifeplane
} >"$log" 2>&1; then
  cat "$log" >&2
  echo "run.sh: the build failed (log: $log)" >&2
  exit 1
fi
cd "$here"
exec "$build/lifeplane" "$@"
