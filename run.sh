#!/usr/bin/env bash
# Builds a release build (installing what is missing) and starts the editor.
# Usage: ./run.sh [PATTERN]; a relative PATTERN is taken from where you stand.
# The programs land in build/release: lifeplane (the editor) and lifeplane-batch.
set -euo pipefail
here=$(pwd)
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/deps.sh"
build="$root/build/release"
mkdir -p "$root/build"
log="$root/build/release-build.log"
if [ -f "$build/CMakeCache.txt" ]; then
  echo "run.sh: bringing the release build in $build up to date" >&2
else
  echo "run.sh: first release build into $build (a minute or two; the log is $log)" >&2
fi
# The build's progress is shown as it goes and kept in the log.
status=0
{
  { [ -f "$build/CMakeCache.txt" ] ||
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DLIFEPLANE_BENCH=OFF; } &&
    cmake --build "$build" -j"$(nproc)" --target lifeplane lifeplane-batch
} 2>&1 | tee "$log" | grep --line-buffered -E '^\[ *[0-9]+%\]|error|warning' >&2 || status=${PIPESTATUS[0]}
if [ "$status" -ne 0 ]; then
  cat "$log" >&2
  echo "run.sh: the build failed (log: $log)" >&2
  exit 1
fi
echo "run.sh: starting $build/lifeplane" >&2
cd "$here"
exec "$build/lifeplane" "$@"
