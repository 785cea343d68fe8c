#!/usr/bin/env bash
# Configures and builds into build/<type>: scripts/build.sh [Release|RelWithDebInfo|Debug] [cmake args...]
set -euo pipefail
cd "$(dirname "$0")/.."
type="${1:-Release}"
shift || true
cmake -S . -B "build/$type" -G Ninja -DCMAKE_BUILD_TYPE="$type" \
  -DPython_EXECUTABLE="$(command -v python)" "$@" >/dev/null
cmake --build "build/$type"
