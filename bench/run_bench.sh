#!/usr/bin/env bash
# Times `dorv run` on a synthetic project of CONTAINERS Containers (fan-out
# 6), each with one script that does nothing (`pass`), against the floor of
# starting the same number of `python` processes from a plain shell:
#   (a) sequential `dorv run`        vs  a shell loop
#   (b) `dorv run --multithread 2`   vs  `xargs -P2`
# and prints the ratios. When snakemake is installed it also times the same
# jobs as a snakemake DAG, as a peer figure. Best of RUNS runs each, after
# one warm-up run.
#
#   bench/run_bench.sh [DORV] [PROJECT] [CONTAINERS]
#   DORV        the dorv program (default build/Release/src/cli/dorv)
#   PROJECT     project folder, generated when missing (default $TMPDIR/dorv-run-bench-CONTAINERS)
#   CONTAINERS  Containers to generate (default 300)
#   RUNS        environment: timed runs of each (default 3)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
dorv="${1:-$here/../build/Release/src/cli/dorv}"
containers="${3:-300}"
project="${2:-${TMPDIR:-/tmp}/dorv-run-bench-$containers}"
runs="${RUNS:-3}"

[ -x "$dorv" ] || { echo "No dorv program at $dorv (build Release first: scripts/build.sh Release)" >&2; exit 1; }
command -v python >/dev/null || { echo "python is not on the PATH" >&2; exit 1; }
if [ ! -f "$project/_container.json" ]; then
  python3 "$here/generate_project.py" "$project" --containers "$containers" --fanout 6 --depth 10 \
    --assets 0 --notes 0 --metadata 0 --scripts 1 >/dev/null
fi
# Every Container's one entry points at root:/scripts/s0.py.
mkdir -p "$project/scripts"
script="$project/scripts/s0.py"
echo pass >"$script"
count="$(find "$project" -name _container.json | wc -l)"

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
dorv_sequential() { "$dorv" run -r "$project"; }
dorv_pool() { "$dorv" run -r "$project" --multithread 2; }
loop_floor() { for _ in $(seq "$count"); do python "$script"; done; }
xargs_floor() { seq "$count" | xargs -P2 -n1 sh -c 'exec python "$0"' "$script"; }

seq_dorv="$(best_of dorv_sequential)"
seq_floor="$(best_of loop_floor)"
pool_dorv="$(best_of dorv_pool)"
pool_floor="$(best_of xargs_floor)"

printf 'project:  %s (%s Containers, one `pass` script each)\n' "$project" "$count"
printf '                         wall s   ratio  (goal: 1.10 or less)\n'
printf '(a) dorv run             %6.3f\n' "$seq_dorv"
printf '    shell loop           %6.3f  %5.2f\n' "$seq_floor" "$(awk -v a="$seq_dorv" -v b="$seq_floor" 'BEGIN { print a / b }')"
printf '(b) dorv --multithread 2 %6.3f\n' "$pool_dorv"
printf '    xargs -P2            %6.3f  %5.2f\n' "$pool_floor" "$(awk -v a="$pool_dorv" -v b="$pool_floor" 'BEGIN { print a / b }')"

if command -v snakemake >/dev/null; then
  # The same jobs as a DAG: one rule per Container, depending on its children.
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  python3 - "$project" "$script" "$work/Snakefile" <<'PY'
import os, sys
project, script, snakefile = sys.argv[1:]
ids = {}
for folder, dirs, files in os.walk(project):
    if "_container.json" in files:
        ids[folder] = "c%d" % len(ids)
with open(snakefile, "w") as out:
    out.write('rule all:\n    input: "done/%s"\n\n' % ids[project])
    for folder, name in ids.items():
        children = [ids[os.path.join(folder, d)] for d in sorted(os.listdir(folder)) if os.path.join(folder, d) in ids]
        inputs = ", ".join('"done/%s"' % c for c in children)
        out.write('rule %s:\n' % name)
        if inputs:
            out.write('    input: %s\n' % inputs)
        out.write('    output: "done/%s"\n    shell: "python \'%s\' && touch {output}"\n\n' % (name, script))
PY
  snake() { rm -rf "$work/done" "$work/.snakemake"; snakemake -s "$work/Snakefile" -d "$work" -c1 -q >/dev/null 2>&1; }
  snake_wall="$(best_of snake)"
  printf '    snakemake -c1        %6.3f  %5.2f  (peer: dorv run / snakemake)\n' "$snake_wall" \
    "$(awk -v a="$seq_dorv" -v b="$snake_wall" 'BEGIN { print a / b }')"
else
  printf '    snakemake            not installed; peer figure skipped\n'
fi
