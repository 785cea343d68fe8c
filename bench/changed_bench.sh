#!/usr/bin/env bash
# Times `dorv run --changed` when nothing changed (every Container up to
# date, so no script runs) against the floor of looking at every file of the
# project once: `find PROJECT -type f | xargs stat`. Two projects:
#   (a) the generated 300-Container project (fan-out 6, 2 Assets and a note
#       each, one script entry each); goal: a ratio of 2 or less;
#   (b) a field study: 3 sites x 4 days of CSV readings, 29 scripts (qc and
#       clean per day, an aggregate per site, aggregate and report at the top).
# Best of RUNS runs each, after one recording run and one warm-up run.
#
#   bench/changed_bench.sh [DORV] [FOLDER]
#   DORV    the dorv program (default build/Release/src/cli/dorv)
#   FOLDER  where the projects are made (default $TMPDIR/dorv-changed-bench)
#   RUNS    environment: timed runs of each (default 5)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
dorv="${1:-$here/../build/Release/src/cli/dorv}"
folder="${2:-${TMPDIR:-/tmp}/dorv-changed-bench}"
runs="${RUNS:-5}"

[ -x "$dorv" ] || { echo "No dorv program at $dorv (build Release first: scripts/build.sh Release)" >&2; exit 1; }
command -v python >/dev/null || { echo "python is not on the PATH" >&2; exit 1; }
mkdir -p "$folder"

generated="$folder/generated-300"
if [ ! -f "$generated/_container.json" ]; then
  python3 "$here/generate_project.py" "$generated" --containers 300 --fanout 6 --depth 10 --scripts 1 >/dev/null
  mkdir -p "$generated/scripts"
  echo pass >"$generated/scripts/s0.py"
fi

study="$folder/field-study"
if [ ! -f "$study/_container.json" ]; then
  python3 - "$study" <<'PY'
import json, os, sys
root = sys.argv[1]
def container(path, name, scripts):
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, "_container.json"), "w") as f:
        json.dump({"name": name}, f)
    with open(os.path.join(path, "_scripts.json"), "w") as f:
        json.dump([{"script": "root:/scripts/%s.py" % s, "priority": i, "autorun": True} for i, s in enumerate(scripts)], f)
os.makedirs(os.path.join(root, "scripts"), exist_ok=True)
for name in ("qc", "clean", "aggregate", "report"):
    with open(os.path.join(root, "scripts", name + ".py"), "w") as f:
        f.write("pass\n")
container(root, "Field study", ["aggregate", "report"])
for site in ("north", "river", "ridge"):
    container(os.path.join(root, site), site, ["aggregate"])
    for day in range(1, 5):
        path = os.path.join(root, site, "day%d" % day)
        container(path, "%s day %d" % (site, day), ["qc", "clean"])
        with open(os.path.join(path, "readings.csv"), "w") as f:
            f.write("time,temperature\n" + "".join("%d,%.1f\n" % (t, 10 + t % 7) for t in range(1440)))
PY
fi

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
changed() { "$dorv" run -r "$1" --changed; }
stat_floor() { find "$1" -type f -print0 | xargs -0 stat >/dev/null; }

for project in "$generated" "$study"; do
  "$dorv" run -r "$project" --force >/dev/null  # records the state
done
[ -z "$("$dorv" status -r "$generated" --json | grep '"reason"' || true)" ] || { echo "not up to date" >&2; exit 1; }

gen_dorv="$(best_of changed "$generated")"
gen_floor="$(best_of stat_floor "$generated")"
study_dorv="$(best_of changed "$study")"
study_floor="$(best_of stat_floor "$study")"

printf 'no-op dorv run --changed                 wall s   ratio to find|xargs stat  (goal: 2 or less)\n'
printf '(a) %-36s %6.3f  %5.2f  (floor %.3f s, %s files)\n' "300 Containers" "$gen_dorv" \
  "$(awk -v a="$gen_dorv" -v b="$gen_floor" 'BEGIN { print a / b }')" "$gen_floor" "$(find "$generated" -type f | wc -l)"
printf '(b) %-36s %6.3f  %5.2f  (floor %.3f s, %s files)\n' "field study, 29 scripts" "$study_dorv" \
  "$(awk -v a="$study_dorv" -v b="$study_floor" 'BEGIN { print a / b }')" "$study_floor" "$(find "$study" -type f | wc -l)"
