#!/usr/bin/env bash
# Builds a release build (installing what is missing) and starts the editor.
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)
scripts/deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DLIFEPLANE_BENCH=OFF >/dev/null
cmake --build build/release -j"$(nproc)" --target lifeplane lifeplane-batch >/dev/null
# A pattern path is taken relative to where the user stands, as with any program.
cd "$OLDPWD" 2>/dev/null || true
exec "$root/build/release/lifeplane" "$@"
