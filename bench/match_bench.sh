#!/bin/sh
# Times the desktop controller's search matching over a project of 2,000
# Containers (see bench/README.md). Needs a build configured with
# -DDORV_BUILD_BENCH=ON.
#   bench/match_bench.sh [BENCH_PROGRAM] [PROJECT] [CONTAINERS]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
program=${1:-$here/../build/Release/bench/controller_match_bench}
count=${3:-2000}
project=${2:-${TMPDIR:-/tmp}/dorv-bench-$count}
if [ ! -x "$program" ]; then
  echo "$program not found: configure with -DDORV_BUILD_BENCH=ON and build controller_match_bench" >&2
  exit 1
fi
if [ ! -d "$project" ]; then
  python3 "$here/generate_project.py" "$project" --containers "$count"
fi
"$program" "$project" "${RUNS:-5}"
