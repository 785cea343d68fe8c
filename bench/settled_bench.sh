#!/usr/bin/env bash
# What "nothing changed" costs, measured side by side with loading the
# project (`dorv tree --json`), on generated projects (fan-out 10, 3 Assets
# and one script each), after one recording run:
#   (a) `dorv status` and a no-op `dorv run --changed`   goal: 1.3 x tree --json or less
#   (b) the same on a `cp -r` of the project (every stamp new, so every file
#       is read once to confirm its content)             goal: 3 x tree --json or less
# and what recording costs:
#   (c) a run of 1,000 trivial scripts against the same run with --no-record
#                                                        goal: 5 % or less
# Best of RUNS runs each, after a warm-up run ((b) has no warm-up: its first
# look is the one that reads).
#
#   bench/settled_bench.sh [DORV] [FOLDER] [CONTAINERS...]
#   DORV        the dorv program (default build/Release/src/cli/dorv)
#   FOLDER      where the projects are made (default $TMPDIR/dorv-settled-bench)
#   CONTAINERS  project sizes (default 10000 100000)
#   RUNS        environment: timed runs of each (default 3)
#   JOBS        environment: worker threads of the recording runs (default 8)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
dorv="${1:-$here/../build/Release/src/cli/dorv}"
folder="${2:-${TMPDIR:-/tmp}/dorv-settled-bench}"
shift $(( $# > 2 ? 2 : $# ))
sizes=("$@")
((${#sizes[@]})) || sizes=(10000 100000)
runs="${RUNS:-3}"
jobs="${JOBS:-8}"

[ -x "$dorv" ] || { echo "No dorv program at $dorv (build Release first: scripts/build.sh Release)" >&2; exit 1; }
command -v python >/dev/null || { echo "python is not on the PATH" >&2; exit 1; }
mkdir -p "$folder"

# Best wall time of running "$@" $runs times, in seconds.
best_of() {
  local best="" wall
  "$@" >/dev/null 2>&1 || true  # warm-up
  for _ in $(seq "$runs"); do
    wall="$({ TIMEFORMAT='%R'; time "$@" >/dev/null 2>&1 || true; } 2>&1)"
    if [ -z "$best" ] || awk -v a="$wall" -v b="$best" 'BEGIN { exit !(a < b) }'; then best="$wall"; fi
  done
  echo "$best"
}
once() { local wall; wall="$({ TIMEFORMAT='%R'; time "$@" >/dev/null 2>&1 || true; } 2>&1)"; echo "$wall"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

generate() {  # PROJECT CONTAINERS ASSETS
  if [ ! -f "$1/_container.json" ]; then
    python3 "$here/generate_project.py" "$1" --containers "$2" --fanout 10 --depth 10 --assets "$3" --notes 0 \
      --metadata 2 --scripts 1 >/dev/null
    mkdir -p "$1/scripts"
    echo pass >"$1/scripts/s0.py"
  fi
}

for containers in "${sizes[@]}"; do
  project="$folder/generated-$containers"
  generate "$project" "$containers" 3
  [ -f "$project/.dorv/state.json" ] || "$dorv" run -r "$project" --warm --multithread "$jobs" >/dev/null
  tree="$(best_of "$dorv" tree -r "$project" --json)"
  status="$(best_of "$dorv" status -r "$project")"
  changed="$(best_of "$dorv" run -r "$project" --changed)"
  copy="$folder/copy-$containers"
  rm -rf "$copy"
  cp -r "$project" "$copy"
  sync
  copy_status="$(once "$dorv" status -r "$copy")"
  rm -rf "$copy"
  cp -r "$project" "$copy"
  copy_changed="$(once "$dorv" run -r "$copy" --changed)"
  rm -rf "$copy"
  printf '%s Containers (%s)\n' "$containers" "$project"
  printf '  tree --json:              %8.3f s\n' "$tree"
  printf '  status:                   %8.3f s  ratio %s  (goal: 1.3 or less)\n' "$status" "$(ratio "$status" "$tree")"
  printf '  run --changed (no-op):    %8.3f s  ratio %s  (goal: 1.3 or less)\n' "$changed" "$(ratio "$changed" "$tree")"
  printf '  status of a cp -r:        %8.3f s  ratio %s  (goal: 3 or less)\n' "$copy_status" \
    "$(ratio "$copy_status" "$tree")"
  printf '  run --changed of a cp -r: %8.3f s  ratio %s  (goal: 3 or less)\n' "$copy_changed" \
    "$(ratio "$copy_changed" "$tree")"
done

scripts="$folder/scripts-1000"
generate "$scripts" 1000 0
rm -rf "$scripts/.dorv"
recorded="$(best_of "$dorv" run -r "$scripts")"
unrecorded="$(best_of "$dorv" run -r "$scripts" --no-record)"
printf '1,000 trivial scripts, one at a time\n'
printf '  run (records):            %8.3f s\n' "$recorded"
printf '  run --no-record:          %8.3f s\n' "$unrecorded"
awk -v a="$recorded" -v b="$unrecorded" \
  'BEGIN { printf "  recording costs:          %7.1f %%  (goal: 5 or less)\n", (a / b - 1) * 100 }'
