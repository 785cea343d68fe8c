#!/bin/sh
# Times the desktop's "Project" tab on a project of 1,000 Containers (3 Assets
# each, fan-out 8; see bench/README.md) on the offscreen platform. Needs a
# build configured with -DDORV_BUILD_BENCH=ON.
#   bench/project_view_bench.sh [BENCH_PROGRAM] [PROJECT] [CONTAINERS]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
program=${1:-$here/../build/Release/bench/project_view_bench}
count=${3:-1000}
project=${2:-${TMPDIR:-/tmp}/dorv-bench-view-$count}
if [ ! -x "$program" ]; then
  echo "$program not found: configure with -DDORV_BUILD_BENCH=ON and build project_view_bench" >&2
  exit 1
fi
if [ ! -d "$project" ]; then
  python3 "$here/generate_project.py" "$project" --containers "$count" --fanout 8 --assets 3
fi
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$program" "$project" "${RUNS:-3}"
