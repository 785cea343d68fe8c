#!/usr/bin/env bash
# Times `dorv status` on a project whose run state records 100,000 files
# against `dorv status` on the same project without a state file. Both walk
# and stat every file; the first also reads .dorv/state.json and compares.
# Goal: a ratio of 2 or less. Best of RUNS runs each, after a warm-up run.
#
#   bench/state_bench.sh [DORV] [PROJECT] [FILES]
#   DORV     the dorv program (default build/Release/src/cli/dorv)
#   PROJECT  project folder, made when missing (default $TMPDIR/dorv-state-bench-FILES)
#   FILES    data files in the project (default 100000), 1,000 per folder
#   RUNS     environment: timed runs of each (default 5)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
dorv="${1:-$here/../build/Release/src/cli/dorv}"
files="${3:-100000}"
project="${2:-${TMPDIR:-/tmp}/dorv-state-bench-$files}"
runs="${RUNS:-5}"

[ -x "$dorv" ] || { echo "No dorv program at $dorv (build Release first: scripts/build.sh Release)" >&2; exit 1; }
command -v python >/dev/null || { echo "python is not on the PATH" >&2; exit 1; }
if [ ! -f "$project/_container.json" ]; then
  python3 - "$project" "$files" <<'PY'
import json, os, sys
root, count = sys.argv[1], int(sys.argv[2])
os.makedirs(os.path.join(root, "scripts"), exist_ok=True)
with open(os.path.join(root, "_container.json"), "w") as f:
    json.dump({"name": "state bench"}, f)
with open(os.path.join(root, "_scripts.json"), "w") as f:
    json.dump([{"script": "root:/scripts/s.py", "priority": 0, "autorun": True}], f)
with open(os.path.join(root, "scripts", "s.py"), "w") as f:
    f.write("pass\n")
for i in range(count):
    folder = os.path.join(root, "data", "d%03d" % (i // 1000))
    if i % 1000 == 0:
        os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "f%05d.csv" % i), "w") as f:
        f.write("%d\n" % i)
PY
fi
state="$project/.dorv/state.json"
"$dorv" run -r "$project" --force  # records the state of every file
[ -f "$state" ] || { echo "no state recorded in $state" >&2; exit 1; }

# Best wall time of running "$@" $runs times, in seconds.
best_of() {
  local best="" wall
  "$@" >/dev/null  # warm-up
  for _ in $(seq "$runs"); do
    wall="$({ TIMEFORMAT='%R'; time "$@" >/dev/null; } 2>&1)"
    if [ -z "$best" ] || awk -v a="$wall" -v b="$best" 'BEGIN { exit !(a < b) }'; then best="$wall"; fi
  done
  echo "$best"
}
# Exit status 1 says something would run (here: everything, without the state).
status() { "$dorv" status -r "$project" || [ "$?" -eq 1 ]; }

with_state="$(best_of status)"
mv "$state" "$state.aside"
trap 'mv "$state.aside" "$state"' EXIT
without_state="$(best_of status)"

printf 'dorv status on %s (%s files recorded)\n' "$project" "$files"
printf 'with state:     %7.3f s\n' "$with_state"
printf 'without state:  %7.3f s\n' "$without_state"
awk -v a="$with_state" -v b="$without_state" 'BEGIN { printf "ratio:          %7.2f  (goal: 2 or less)\n", a / b }'
