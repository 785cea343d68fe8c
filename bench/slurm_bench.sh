#!/usr/bin/env bash
# Times `dorv run --executor slurm` (default --jobs-per-subtree) on a
# synthetic project of CONTAINERS Containers (fan-out 6), each with one
# script that does nothing (`pass`), against the local sequential
# `dorv run`, and counts the Slurm jobs submitted. Best of RUNS runs each,
# after one warm-up run. Uses the cluster SLURM_CONF names; without one it
# starts the tests' one-node cluster (as root) and stops it at the end.
#
#   bench/slurm_bench.sh [DORV] [PROJECT] [CONTAINERS]
#   DORV        the dorv program (default build/Release/src/cli/dorv)
#   PROJECT     project folder, generated when missing (default $TMPDIR/dorv-slurm-bench-CONTAINERS)
#   CONTAINERS  Containers to generate (default 300)
#   RUNS        environment: timed runs of each (default 3)
#   PER_JOB     environment: --jobs-per-subtree (default: the program's own)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
dorv="${1:-$here/../build/Release/src/cli/dorv}"
containers="${3:-300}"
project="${2:-${TMPDIR:-/tmp}/dorv-slurm-bench-$containers}"
runs="${RUNS:-3}"

[ -x "$dorv" ] || { echo "No dorv program at $dorv (build Release first: scripts/build.sh Release)" >&2; exit 1; }
if [ -z "${SLURM_CONF:-}" ]; then
  cluster="$(mktemp -d "${TMPDIR:-/tmp}/dorv-slurm-bench-cluster.XXXXXX")"
  trap '"$here/../tests/slurm/stop-cluster.sh" "$cluster" >/dev/null; rm -rf "$cluster"' EXIT
  "$here/../tests/slurm/start-cluster.sh" "$cluster" >/dev/null
  export SLURM_CONF="$cluster/slurm.conf"
fi
if [ ! -f "$project/_container.json" ]; then
  python3 "$here/generate_project.py" "$project" --containers "$containers" --fanout 6 --depth 10 \
    --assets 0 --notes 0 --metadata 0 --scripts 1 >/dev/null
fi
mkdir -p "$project/scripts"
echo pass >"$project/scripts/s0.py"
count="$(find "$project" -name _container.json -not -path '*/.dorv/*' | wc -l)"

best_of() {
  local best="" wall
  "$@" >/dev/null  # warm-up
  for _ in $(seq "$runs"); do
    wall="$({ TIMEFORMAT='%R'; time "$@" >/dev/null; } 2>&1)"
    if [ -z "$best" ] || awk -v a="$wall" -v b="$best" 'BEGIN { exit !(a < b) }'; then best="$wall"; fi
  done
  echo "$best"
}
per_job=()
[ -n "${PER_JOB:-}" ] && per_job=(--jobs-per-subtree "$PER_JOB")
local_run() { "$dorv" run -r "$project"; }
slurm_run() { "$dorv" run -r "$project" --executor slurm "${per_job[@]}"; }

local_wall="$(best_of local_run)"
slurm_wall="$(best_of slurm_run)"
jobs="$(python3 -c 'import json, sys; print(len(json.load(open(sys.argv[1]))["jobs"]))' \
  "$project/.dorv/slurm/$(ls "$project/.dorv/slurm" | sort | tail -n1)/jobs.json")"

printf 'project:  %s (%s Containers, one `pass` script each)\n' "$project" "$count"
printf '                             wall s   ratio\n'
printf 'dorv run (local, sequential) %6.3f\n' "$local_wall"
printf 'dorv run --executor slurm    %6.3f  %5.2f   (%s jobs)\n' "$slurm_wall" \
  "$(awk -v a="$slurm_wall" -v b="$local_wall" 'BEGIN { print a / b }')" "$jobs"
