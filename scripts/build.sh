#!/usr/bin/env bash
# Configures and builds into build/<type>, then installs the Python packages
# dorv and dorv_cli for the interpreter that `python` names on the PATH:
#   scripts/build.sh [Release|RelWithDebInfo|Debug] [cmake args...]
# (-DPython_EXECUTABLE=/path/to/python or -DDORV_PYTHON_SITE=/folder among
# the cmake args choose another interpreter or folder).
set -euo pipefail
cd "$(dirname "$0")/.."
type="${1:-Release}"
shift || true
# CMake finds the interpreter behind `python` itself, as a build by hand does.
cmake -S . -B "build/$type" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
cmake --build "build/$type"
cmake --install "build/$type" --component python >/dev/null
