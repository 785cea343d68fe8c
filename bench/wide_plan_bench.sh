#!/usr/bin/env bash
# Times `dorv run --dry-run` against `dorv tree` on a project of CONTAINERS
# sibling Containers (all children of the root, one script each). Both load
# the same project; the plan should cost about as much as the tree listing,
# not grow with the square of the width.
#
#   bench/wide_plan_bench.sh [DORV] [PROJECT] [CONTAINERS]
#   DORV        the dorv program (default build/Release/src/cli/dorv)
#   PROJECT     project folder, generated when missing (default $TMPDIR/dorv-wide-CONTAINERS)
#   CONTAINERS  sibling Containers to generate (default 50000)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
dorv="${1:-$here/../build/Release/src/cli/dorv}"
containers="${3:-50000}"
project="${2:-${TMPDIR:-/tmp}/dorv-wide-$containers}"

[ -x "$dorv" ] || { echo "No dorv program at $dorv" >&2; exit 1; }
if [ ! -f "$project/_container.json" ]; then
  # The root plus CONTAINERS children, one level deep.
  python3 "$here/generate_project.py" "$project" --containers "$((containers + 1))" --fanout "$containers" \
    --depth 1 --assets 0 --notes 0 --metadata 0 --scripts 1 >/dev/null
fi

wall() {
  local t
  t="$({ TIMEFORMAT='%R'; time "$@" >/dev/null; } 2>&1)"
  echo "$t"
}
"$dorv" tree -r "$project" >/dev/null  # warm the page cache
tree_s="$(wall "$dorv" tree -r "$project")"
plan_s="$(wall "$dorv" run -r "$project" --dry-run)"
echo "Containers:        $containers siblings"
echo "dorv tree:         ${tree_s} s"
echo "dorv run --dry-run: ${plan_s} s"
python3 -c "print(f'ratio:             {float(\"$plan_s\") / float(\"$tree_s\"):.2f}')"
