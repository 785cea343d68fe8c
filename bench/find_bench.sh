#!/usr/bin/env bash
# Times `dorv find` on a synthetic project of 10,000 Containers with 30,000
# Assets against `dorv tree -r ROOT --json` on the same project, and prints
# each ratio (goal: 1.2 or less): ids of every Asset, ids of a selective
# query, every Asset's record with --json, and columns of every Container and
# Asset with --format. Best of RUNS runs each, after one warm-up run so all
# read from a warm page cache.
#
#   bench/find_bench.sh [DORV] [PROJECT] [CONTAINERS]
#   DORV        the dorv program (default build/Release/src/cli/dorv)
#   PROJECT     project folder, generated when missing (default $TMPDIR/dorv-find-bench-CONTAINERS)
#   CONTAINERS  Containers to generate, three Assets each (default 10000)
#   RUNS        environment: timed runs of each (default 5)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
dorv="${1:-$here/../build/Release/src/cli/dorv}"
containers="${3:-10000}"
project="${2:-${TMPDIR:-/tmp}/dorv-find-bench-$containers}"
runs="${RUNS:-5}"

[ -x "$dorv" ] || { echo "No dorv program at $dorv (build Release first: scripts/build.sh Release)" >&2; exit 1; }
if [ ! -f "$project/_container.json" ]; then
  python3 "$here/generate_project.py" "$project" --containers "$containers" --assets 3
fi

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
tree() { "$dorv" tree -r "$project" --json >/dev/null; }
all_ids() { "$dorv" find -r "$project" >/dev/null; }
selective() { "$dorv" find -r "$project" '{"type": "table", "metadata.asset": {"$in": [1]}, "tags": ["level-5"]}' >/dev/null; }
records() { "$dorv" find -r "$project" '{}' --json >/dev/null; }
columns() { "$dorv" find -r "$project" --containers --assets --format '{_id}\t{name}\t{metadata.shared_0}' >/dev/null; }

echo "project: $project ($("$dorv" find -r "$project" --containers | wc -l) Containers, $("$dorv" find -r "$project" | wc -l) Assets)"
read -r tree_wall tree_cpu <<<"$(best_of tree)"
printf '                 wall s   cpu s   ratio to tree (wall, cpu)\n'
printf 'tree --json:     %6.3f  %6.3f\n' "$tree_wall" "$tree_cpu"
for what in all_ids selective records columns; do
  read -r wall cpu <<<"$(best_of "$what")"
  awk -v name="$what" -v w="$wall" -v c="$cpu" -v tw="$tree_wall" -v tc="$tree_cpu" \
    'BEGIN { printf "find %-11s %6.3f  %6.3f   %5.2f  %5.2f  (goal: 1.2 or less)\n", name ":", w, c, w / tw, c / tc }'
done
