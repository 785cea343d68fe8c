#!/usr/bin/env bash
# The scale figures of one generated project (fan-out 10, 3 Assets per
# Container), side by side for one or more `dorv` programs: `tree --json`
# and `check` against the read floor (read_floor.cpp), the peak memory of
# `tree --json` and `status`, and, when the desktop's project view benchmark
# is built beside one of the programs (in its build folder), its first paint
# and peak memory against that program's `tree --json`. Best wall time of
# RUNS runs each, after one warm-up run.
#
#   bench/scale_bench.sh N [DORV...]
#   N        Containers to generate (the project is $TMPDIR/dorv-scale-N, kept)
#   DORV     dorv programs to compare (default build/Release/src/cli/dorv)
#   RUNS     environment: timed runs of each (default 3)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
count="${1:?usage: scale_bench.sh N [DORV...]}"
shift
programs=("$@")
[ ${#programs[@]} -gt 0 ] || programs=("$here/../build/Release/src/cli/dorv")
runs="${RUNS:-3}"
project="${TMPDIR:-/tmp}/dorv-scale-$count"
for program in "${programs[@]}"; do
  [ -x "$program" ] || { echo "No dorv program at $program" >&2; exit 1; }
done
if [ ! -f "$project/_container.json" ]; then
  python3 "$here/generate_project.py" "$project" --containers "$count" --fanout 10 --assets 3 >&2
fi
floor_program="$(mktemp)"
times="$(mktemp)"
trap 'rm -f "$floor_program" "$times"' EXIT
"${CXX:-c++}" -O2 -o "$floor_program" "$here/read_floor.cpp"

# "WALL KB": best wall time in seconds and the largest peak resident size of
# running "$@" $runs times (output and exit status ignored).
measure() {
  local best="" peak=0 line wall kb
  "$@" >/dev/null 2>&1 || true
  for _ in $(seq "$runs"); do
    /usr/bin/time -o "$times" -f '%e %M' "$@" >/dev/null 2>&1 || true
    line="$(tail -1 "$times")"
    wall="${line% *}"
    kb="${line#* }"
    if [ -z "$best" ] || awk -v a="$wall" -v b="$best" 'BEGIN { exit !(a < b) }'; then best="$wall"; fi
    [ "$kb" -gt "$peak" ] && peak="$kb"
  done
  echo "$best $peak"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

read -r floor_s _ <<<"$(measure "$floor_program" "$project")"
echo "project: $project ($count Containers, $((count * 3)) Assets)"
echo "read floor: ${floor_s} s"
for program in "${programs[@]}"; do
  read -r tree_s tree_kb <<<"$(measure "$program" tree -r "$project" --json)"
  read -r check_s check_kb <<<"$(measure "$program" check -r "$project")"
  read -r status_s status_kb <<<"$(measure "$program" status -r "$project")"
  echo "$program"
  echo "  tree --json:  ${tree_s} s  $(ratio "$tree_s" "$floor_s") x floor (goal <= 1.5)  peak $((tree_kb / 1024)) MB"
  echo "  check:        ${check_s} s  $(ratio "$check_s" "$floor_s") x floor (goal <= 1.5)  peak $((check_kb / 1024)) MB"
  echo "  status:       ${status_s} s  peak $((status_kb / 1024)) MB"
done

# The desktop, when its benchmark is built beside one of the programs.
view=""
for program in "${programs[@]}"; do
  candidate="$(dirname "$program")/../../bench/project_view_bench"
  if [ -x "$candidate" ]; then
    view="$candidate"
    beside="$program"
    break
  fi
done
if [ -n "$view" ]; then
  figures="$(QT_QPA_PLATFORM=offscreen "$view" "$project" 1 2>/dev/null)"
  paint_s="$(awk -F: '/and the first paint/ { print $2 + 0 }' <<<"$figures")"
  view_kb="$(awk -F: '/peak resident/ { print $2 + 0 }' <<<"$figures")"
  read -r tree_s tree_kb <<<"$(measure "$beside" tree -r "$project" --json)"
  echo "desktop (project_view_bench, against the tree --json of $beside):"
  echo "  first paint:  ${paint_s} s  $(ratio "$paint_s" "$tree_s") x tree --json (goal <= 1.0)"
  echo "  peak memory:  $((view_kb / 1024)) MB  $(ratio "$view_kb" "$tree_kb") x tree --json (goal <= 1.3)"
else
  echo "desktop: skipped (no project_view_bench beside the programs: configure with -DDORV_BUILD_BENCH=ON)"
fi
