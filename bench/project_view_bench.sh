#!/bin/sh
# Times the desktop's "Project" tab on a generated project (3 Assets per
# Container; see bench/README.md) on the offscreen platform, and compares its
# memory with `dorv tree --json` on the same project. Needs a build configured
# with -DDORV_BUILD_BENCH=ON.
#   bench/project_view_bench.sh [--containers N] [--fanout F] [--build DIR] [--project DIR]
#   bench/project_view_bench.sh [BENCH_PROGRAM] [PROJECT] [CONTAINERS]   (the older form)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$here/../build/Release
program=
project=
count=1000
fanout=8
positional=0
while [ $# -gt 0 ]; do
  case $1 in
    --containers) count=$2; shift 2 ;;
    --fanout) fanout=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --project) project=$2; shift 2 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *)
      positional=$((positional + 1))
      case $positional in
        1) program=$1 ;;
        2) project=$1 ;;
        3) count=$1 ;;
      esac
      shift ;;
  esac
done
case $count in
  ''|*[!0-9]*) echo "--containers takes a number, not '$count'" >&2; exit 2 ;;
esac
program=${program:-$build/bench/project_view_bench}
project=${project:-${TMPDIR:-/tmp}/dorv-bench-view-$count-$fanout}
if [ ! -x "$program" ]; then
  echo "$program not found: configure with -DDORV_BUILD_BENCH=ON and build project_view_bench" >&2
  exit 1
fi
if [ ! -d "$project" ]; then
  python3 "$here/generate_project.py" "$project" --containers "$count" --fanout "$fanout" --assets 3
fi
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$program" "$project" "${RUNS:-3}"

# The command line's memory for the same tree, for the ratio.
dorv=$(dirname "$program")/../src/cli/dorv
if [ -x "$dorv" ]; then
  python3 - "$dorv" "$project" <<'PY'
import resource, subprocess, sys
subprocess.run([sys.argv[1], "tree", "--root", sys.argv[2], "--json"], stdout=subprocess.DEVNULL, check=True)
print("dorv tree --json peak:       %d kB" % resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)
PY
fi
