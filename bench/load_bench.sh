#!/usr/bin/env bash
# Times loading a synthetic project (`dorv tree -r ROOT --json > /dev/null`)
# against the floor of listing every folder and reading every file the loader
# reads once (read_floor.cpp: relative to the open folder, one open per file,
# no stat), and prints the ratio (goal: 1.2 or less). Also prints reading the
# object and note files with `cat` from a list made beforehand. Best of RUNS
# runs each, after one warm-up run so all read from a warm page cache.
#
#   bench/load_bench.sh [DORV] [PROJECT] [CONTAINERS]
#   DORV        the dorv program (default build/Release/src/cli/dorv)
#   PROJECT     project folder, generated when missing (default $TMPDIR/dorv-bench-CONTAINERS)
#   CONTAINERS  Containers to generate (default 10000)
#   RUNS        environment: timed runs of each (default 5)
#   FLOOR       environment: the read_floor program (default: built from
#               bench/read_floor.cpp with c++ -O2 into a temporary file)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
dorv="${1:-$here/../build/Release/src/cli/dorv}"
containers="${3:-10000}"
project="${2:-${TMPDIR:-/tmp}/dorv-bench-$containers}"
runs="${RUNS:-5}"

[ -x "$dorv" ] || { echo "No dorv program at $dorv (build Release first: scripts/build.sh Release)" >&2; exit 1; }
if [ ! -f "$project/_container.json" ]; then
  python3 "$here/generate_project.py" "$project" --containers "$containers"
fi

files="$(mktemp)"
floor_program="${FLOOR:-}"
cleanup() { rm -f "$files"; [ -n "${FLOOR:-}" ] || rm -f "$floor_program"; }
trap cleanup EXIT
if [ -z "$floor_program" ]; then
  floor_program="$(mktemp)"
  "${CXX:-c++}" -O2 -o "$floor_program" "$here/read_floor.cpp"
fi
# The floor: every object file and every note file, listed once beforehand.
find "$project" -type f \( -name _container.json -o -name _asset.json -o -path '*/_notes/*' \) -print0 >"$files"
count="$(tr -cd '\0' <"$files" | wc -c)"

# Best wall time and best CPU time (user + system) of running "$@" $runs
# times, in seconds: "WALL CPU". CPU time is steadier on a busy machine.
best_of() {
  local best_wall="" best_cpu="" line wall cpu
  "$@"  # warm-up
  for _ in $(seq "$runs"); do
    line="$({ TIMEFORMAT='%R %U %S'; time "$@"; } 2>&1)"
    wall="$(awk '{ print $1 }' <<<"$line")"
    cpu="$(awk '{ printf "%.3f", $2 + $3 }' <<<"$line")"
    if [ -z "$best_wall" ] || awk -v a="$wall" -v b="$best_wall" 'BEGIN { exit !(a < b) }'; then best_wall="$wall"; fi
    if [ -z "$best_cpu" ] || awk -v a="$cpu" -v b="$best_cpu" 'BEGIN { exit !(a < b) }'; then best_cpu="$cpu"; fi
  done
  echo "$best_wall $best_cpu"
}
load() { "$dorv" tree -r "$project" --json >/dev/null; }
read_all() { xargs -0 cat <"$files" >/dev/null; }
floor() { "$floor_program" "$project" >/dev/null; }

read -r load_wall load_cpu <<<"$(best_of load)"
read -r floor_wall floor_cpu <<<"$(best_of floor)"
read -r cat_wall cat_cpu <<<"$(best_of read_all)"
printf 'project:  %s (%s object and note files)\n' "$project" "$count"
printf '          wall s   cpu s\n'
printf 'load:     %6.3f  %6.3f  (dorv tree -r PROJECT --json > /dev/null)\n' "$load_wall" "$load_cpu"
printf 'floor:    %6.3f  %6.3f  (list every folder, read every file the loader reads once)\n' "$floor_wall" "$floor_cpu"
printf 'cat:      %6.3f  %6.3f  (every object and note file once, with cat)\n' "$cat_wall" "$cat_cpu"
awk -v lw="$load_wall" -v fw="$floor_wall" -v lc="$load_cpu" -v fc="$floor_cpu" \
  'BEGIN { printf "ratio:    %6.2f  %6.2f  (load over floor; goal: 1.2 or less)\n", lw / fw, lc / fc }'
