#!/usr/bin/env bash
# Times loading a synthetic project (`dorv tree -r ROOT --json > /dev/null`)
# against reading every object and note file of it once (`cat` into /dev/null),
# and prints the ratio. Best of RUNS runs each, after one warm-up run so both
# read from a warm page cache.
#
#   bench/load_bench.sh [DORV] [PROJECT] [CONTAINERS]
#   DORV        the dorv program (default build/Release/src/cli/dorv)
#   PROJECT     project folder, generated when missing (default $TMPDIR/dorv-bench-CONTAINERS)
#   CONTAINERS  Containers to generate (default 10000)
#   RUNS        environment: timed runs of each (default 5)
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
trap 'rm -f "$files"' EXIT
# The floor: every object file and every note file, listed once beforehand.
find "$project" -type f \( -name _container.json -o -name _asset.json -o -path '*/_notes/*' \) -print0 >"$files"
count="$(tr -cd '\0' <"$files" | wc -c)"

now() { date +%s.%N; }
best_of() {  # best wall time in seconds of running "$@" $runs times
  local best="" start end took
  "$@"  # warm-up
  for _ in $(seq "$runs"); do
    start="$(now)"; "$@"; end="$(now)"
    took="$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }')"
    if [ -z "$best" ] || awk -v t="$took" -v b="$best" 'BEGIN { exit !(t < b) }'; then best="$took"; fi
  done
  echo "$best"
}
load() { "$dorv" tree -r "$project" --json >/dev/null; }
read_all() { xargs -0 cat <"$files" >/dev/null; }

load_time="$(best_of load)"
cat_time="$(best_of read_all)"
printf 'project:  %s (%s object and note files)\n' "$project" "$count"
printf 'load:     %.3f s  (dorv tree --json > /dev/null)\n' "$load_time"
printf 'cat:      %.3f s  (every object and note file once)\n' "$cat_time"
awk -v l="$load_time" -v c="$cat_time" 'BEGIN { printf "ratio:    %.2f  (goal: 3 or less)\n", l / c }'
