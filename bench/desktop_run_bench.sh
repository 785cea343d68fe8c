#!/usr/bin/env bash
# The desktop's analysis goals, on the offscreen platform:
#   (a) status of a generated project (default 10,000 Containers, fanout 8,
#       3 Assets and one script each) after a `--changed` run with one data
#       file changed: computed and laid on a badge per Container, against
#       `dorv status` on the same project; goal: a ratio of 1.5 or less;
#   (b) preview of a 200 MB CSV: first rows on screen under 200 ms, no
#       event-loop stall over 50 ms;
#   (c) progress: a node says "running" within 100 ms of its script starting;
#   (d) hostile files (a 1 MB line, a million nested JSON brackets, a JSON
#       array of 4 million zeros, an SVG of a million <rect>s, Markdown
#       brackets and tables, ...): no event-loop stall over 50 ms.
#
#   bench/desktop_run_bench.sh [BUILD] [FOLDER] [CONTAINERS]
#   BUILD       build folder (default build/Release)
#   FOLDER      where the projects are made (default $TMPDIR/dorv-desktop-bench)
#   RUNS        environment: timed runs of (a) (default 5)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build/Release}"
folder="${2:-${TMPDIR:-/tmp}/dorv-desktop-bench}"
containers="${3:-10000}"
runs="${RUNS:-5}"
dorv="$build/src/cli/dorv"
bench="$build/bench/desktop_run_bench"
for program in "$dorv" "$bench"; do
  [ -x "$program" ] || { echo "No $program (build the dorv and desktop_run_bench targets)" >&2; exit 1; }
done
mkdir -p "$folder"

project="$folder/generated-$containers-f8a3"
if [ ! -f "$project/.dorv/state.json" ]; then
  python3 "$here/generate_project.py" "$project" --containers "$containers" --fanout 8 --assets 3 --scripts 1 \
    --force >/dev/null
  mkdir -p "$project/scripts"
  echo pass >"$project/scripts/s0.py"
  echo "recording run of $containers scripts (once)..." >&2
  "$dorv" run -r "$project" --changed --warm >/dev/null
fi
# One data file changed: its Container and those above it are out of date.
file="$(find "$project" -name '*.csv' -o -name '*.txt' | grep -v '/\.dorv/' | sort | tail -1)"
echo "changed $RANDOM" >>"$file"

best=""
for _ in $(seq "$runs"); do
  start=$(date +%s%N)
  "$dorv" status -r "$project" >/dev/null || [ "$?" -eq 1 ]  # 1: something is out of date
  ms=$(( ($(date +%s%N) - start) / 1000000 ))
  if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
done
echo "(a) dorv status: $best ms (best of $runs)"
echo -n "(a) desktop "
RUNS="$runs" "$bench" status "$project"

csv="$folder/200mb.csv"
if [ ! -f "$csv" ]; then
  python3 - "$csv" <<'PY'
import sys
with open(sys.argv[1], "w") as f:
    f.write("i,x,y,label\n")
    line = 0
    while f.tell() < 200 * 1024 * 1024:
        f.write("".join(f"{i},{i * 0.5},{(i * 7) % 1000},row {i}\n" for i in range(line, line + 100000)))
        line += 100000
PY
fi
echo -n "(b) "
"$bench" preview "$csv"

small="$folder/progress"
if [ ! -f "$small/_container.json" ]; then
  python3 "$here/generate_project.py" "$small" --containers 20 --fanout 4 --scripts 1 --force >/dev/null
  mkdir -p "$small/scripts"
  cat >"$small/scripts/s0.py" <<'PY'
import os, time
open(os.path.join(os.environ["DORV_CONTAINER_ID"], "started"), "w").write(repr(time.time()))
time.sleep(0.2)
PY
fi
echo -n "(c) "
"$bench" progress "$dorv" "$small"

echo "(d)"
"$bench" hostile "$folder/hostile"
