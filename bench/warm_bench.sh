#!/usr/bin/env bash
# Times `dorv run --warm` (scripts forked from a pre-loaded script server)
# side by side with plain `dorv run` and with the floor of starting the same
# `python` processes from a plain shell, on a synthetic project of
# CONTAINERS Containers (fan-out 6), each with one script:
#   (a) a script that does nothing: `dorv run --warm` vs a shell loop of
#       `python SCRIPT` (goal: 0.2 or less), plain `dorv run` beside it
#   (b) the same with `--multithread 2` vs `xargs -P2` (goal: 0.2 or less)
#   (c) a script importing a heavy set of standard-library modules:
#       `dorv run --warm --preload SET` vs plain `dorv run` (goal: 10x faster)
#   (d) the field study of examples/field-study/setup.sh (3 sites x 4 days):
#       `dorv run --warm` vs plain `dorv run`
# Best of RUNS runs each, after one warm-up run.
#
#   bench/warm_bench.sh [DORV] [CONTAINERS]
#   DORV        the dorv program (default build/Release/src/cli/dorv)
#   CONTAINERS  Containers to generate (default 300)
#   RUNS        environment: timed runs of each (default 3)
# The `dorv` package must be importable by `python`; the build's staged
# packages beside DORV are put on PYTHONPATH when they are there.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
dorv="$(cd "$(dirname "${1:-$here/../build/Release/src/cli/dorv}")" && pwd)/$(basename "${1:-dorv}")"
containers="${2:-300}"
runs="${RUNS:-3}"

[ -x "$dorv" ] || { echo "No dorv program at $dorv (build Release first: scripts/build.sh Release)" >&2; exit 1; }
command -v python >/dev/null || { echo "python is not on the PATH" >&2; exit 1; }
# Version managers put a shell-script shim named python on the PATH, whose own
# start would be counted on every side: time the interpreter itself.
real_python="$(python -c 'import sys; print(sys.executable)')"
mkdir -p "${TMPDIR:-/tmp}/dorv-warm-bench-bin.$$"
python_bin="${TMPDIR:-/tmp}/dorv-warm-bench-bin.$$"
ln -sf "$real_python" "$python_bin/python"
export PATH="$python_bin:$PATH"
staged="$(dirname "$dorv")/../../python-packages"
[ -d "$staged/dorv" ] && export PYTHONPATH="$(cd "$staged" && pwd)${PYTHONPATH:+:$PYTHONPATH}"
python -c 'import dorv' 2>/dev/null || { echo "python cannot import dorv" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/dorv-warm-bench.XXXXXX")"
trap 'rm -rf "$work" "$python_bin"' EXIT
project="$work/project"
python3 "$here/generate_project.py" "$project" --containers "$containers" --fanout 6 --depth 10 \
  --assets 0 --notes 0 --metadata 0 --scripts 1 >/dev/null
mkdir -p "$project/scripts"
script="$project/scripts/s0.py"  # every Container's one entry
count="$(find "$project" -name _container.json | wc -l)"

# Best wall time of running "$@" $runs times, in seconds; $reset runs before each.
reset=true
best_of() {
  local best="" wall
  $reset
  "$@" >/dev/null  # warm-up
  for _ in $(seq "$runs"); do
    $reset
    wall="$({ TIMEFORMAT='%R'; time "$@" >/dev/null; } 2>&1)"
    if [ -z "$best" ] || awk -v a="$wall" -v b="$best" 'BEGIN { exit !(a < b) }'; then best="$wall"; fi
  done
  echo "$best"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
row() { printf '%-34s %7.3f  %s\n' "$1" "$2" "${3:-}"; }

dorv_run() { "$dorv" run -r "$project" "$@"; }
loop_floor() { for _ in $(seq "$count"); do python "$script"; done; }
xargs_floor() { seq "$count" | xargs -P2 -n1 sh -c 'exec python "$0"' "$script"; }

echo pass >"$script"
plain="$(best_of dorv_run)"
warm="$(best_of dorv_run --warm)"
loop="$(best_of loop_floor)"
plain2="$(best_of dorv_run --multithread 2)"
warm2="$(best_of dorv_run --multithread 2 --warm)"
xargs2="$(best_of xargs_floor)"

heavy="asyncio,email.mime.multipart,http.server,xml.etree.ElementTree,decimal,sqlite3,unittest,json,csv"
printf 'import %s\n' "${heavy//,/, }" >"$script"
heavy_plain="$(best_of dorv_run)"
heavy_warm="$(best_of dorv_run --warm --preload "$heavy")"

# The field study, set up once by its own script and copied afresh for every run.
study="$work/field-study"
(cd "$work" && PATH="$(dirname "$dorv"):$PATH" bash "$here/../examples/field-study/setup.sh" pristine >/dev/null)
reset_study() { rm -rf "$study" && cp -a "$work/pristine" "$study"; }
study_run() { "$dorv" run -r "$study" "$@"; }
reset=reset_study
study_plain="$(best_of study_run)"
study_warm="$(best_of study_run --warm)"
reset=true

printf 'project: %s Containers, one script each; best of %s runs; wall seconds\n' "$count" "$runs"
echo '(a) a script that does nothing, one at a time'
row 'dorv run --warm' "$warm" "$(ratio "$warm" "$loop") of the shell loop (goal 0.2 or less)"
row 'dorv run' "$plain" "$(ratio "$plain" "$loop") of the shell loop"
row "shell loop of $count python starts" "$loop"
echo '(b) the same, two at a time'
row 'dorv run --multithread 2 --warm' "$warm2" "$(ratio "$warm2" "$xargs2") of xargs -P2 (goal 0.2 or less)"
row 'dorv run --multithread 2' "$plain2" "$(ratio "$plain2" "$xargs2") of xargs -P2"
row 'xargs -P2' "$xargs2"
echo "(c) a script importing $heavy"
row 'dorv run --warm --preload SET' "$heavy_warm" "$(ratio "$heavy_plain" "$heavy_warm")x faster (goal 10x or more)"
row 'dorv run' "$heavy_plain"
echo '(d) examples/field-study (3 sites x 4 days, 29 scripts)'
row 'dorv run --warm' "$study_warm" "$(ratio "$study_plain" "$study_warm")x faster"
row 'dorv run' "$study_plain"
