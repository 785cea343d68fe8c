#!/usr/bin/env bash
# What provenance records cost and how fast `dorv why` answers.
#   (a) 1,000 Containers with one trivial script each that adds one Asset:
#       `dorv run --force` with records and with DORV_NO_PROVENANCE=1 (the
#       same run keeping only the state), alternating, best of RUNS each,
#       one script at a time and with --warm --multithread 2.
#       Goal: records add at most 5%.
#   (b) 10,000 Containers (one Asset each); a script in one leaf Container
#       and one in the root, so the root's record names every file of the
#       project: `dorv why` of the leaf's Asset, of the root's, and
#       `--tree` of the root's, best of RUNS. Goal: under 100 ms.
#
#   bench/provenance_bench.sh [DORV] [FOLDER]
#   DORV    the dorv program (default build/Release/src/cli/dorv)
#   FOLDER  where the projects are made (default $TMPDIR/dorv-provenance-bench)
#   RUNS    environment: timed runs of each (default 3)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
dorv="${1:-$here/../build/Release/src/cli/dorv}"
folder="${2:-${TMPDIR:-/tmp}/dorv-provenance-bench}"
runs="${RUNS:-3}"

[ -x "$dorv" ] || { echo "No dorv program at $dorv (build Release first: scripts/build.sh Release)" >&2; exit 1; }
command -v python >/dev/null || { echo "python is not on the PATH" >&2; exit 1; }
mkdir -p "$folder"

# The program's own standard error (a progress line a minute) is not the time.
wall() { local t; t="$({ TIMEFORMAT='%R'; time "$@" >/dev/null 2>&1; } 2>&1)"; echo "$t"; }
smaller() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(b == "" || a < b) }'; }

trivial="$folder/trivial-1000"
if [ ! -f "$trivial/_container.json" ]; then
  python3 "$here/generate_project.py" "$trivial" --containers 1000 --fanout 10 --depth 4 --assets 0 --notes 0 \
    --scripts 1 >/dev/null
  mkdir -p "$trivial/scripts" "$trivial/.dorv"
  cat >"$trivial/scripts/s0.py" <<'PY'
import dorv

project = dorv.DorvProject()
with open(project.add_asset({"name": "out", "file": "out.txt"}), "w") as f:
    f.write("x")
PY
fi

report() {  # label, args...
  local label="$1" with="" without="" t
  shift
  "$dorv" run -r "$trivial" --force "$@" >/dev/null  # warm-up
  for _ in $(seq "$runs"); do
    t="$(wall "$dorv" run -r "$trivial" --force "$@")"
    if smaller "$t" "$with"; then with="$t"; fi
    t="$(DORV_NO_PROVENANCE=1 wall "$dorv" run -r "$trivial" --force "$@")"
    if smaller "$t" "$without"; then without="$t"; fi
  done
  printf '(a) %-34s %7.2f s with records, %7.2f s without: %+.1f%%\n' "$label" "$with" "$without" \
    "$(awk -v a="$with" -v b="$without" 'BEGIN { print (a / b - 1) * 100 }')"
}
report "1,000 scripts, one at a time"
report "1,000 scripts, --warm --multithread 2" --warm --multithread 2
[ "$(find "$trivial/.dorv/provenance" -maxdepth 1 -name '*.json' | wc -l)" = 1000 ] || {
  echo "expected 1000 records" >&2
  exit 1
}

large="$folder/why-10000"
if [ ! -f "$large/_container.json" ]; then
  python3 "$here/generate_project.py" "$large" --containers 10000 --fanout 10 --depth 5 --assets 1 --notes 0 \
    --scripts 0 >/dev/null
  mkdir -p "$large/scripts" "$large/.dorv"
  cat >"$large/scripts/make.py" <<'PY'
import dorv

project = dorv.DorvProject()
with open(project.add_asset({"name": "made", "file": "made.txt"}), "w") as f:
    f.write("made")
PY
  leaf="$(find "$large" -mindepth 4 -name _container.json -print | sort | tail -1 | xargs dirname)"
  echo '[{"script": "root:/scripts/make.py"}]' >"$leaf/_scripts.json"
  echo '[{"script": "root:/scripts/make.py"}]' >"$large/_scripts.json"
  echo "$leaf" >"$large/.dorv/bench-leaf"
  "$dorv" run -r "$large" --force >/dev/null
fi
leaf="$(cat "$large/.dorv/bench-leaf")"

best_why() {  # args...
  local best="" t
  "$dorv" why "$@" >/dev/null
  for _ in $(seq "$runs"); do
    t="$(wall "$dorv" why "$@")"
    if smaller "$t" "$best"; then best="$t"; fi
  done
  echo "$best"
}
inputs="$(python3 -c 'import json,sys; print(len(json.load(sys.stdin)["inputs"]))' < <("$dorv" why --json "$large/made"))"
printf '(b) dorv why, 10,000 Containers      leaf Asset %.3f s; root Asset (%s inputs) %.3f s; --tree %.3f s\n' \
  "$(best_why "$leaf/made")" "$inputs" "$(best_why "$large/made")" "$(best_why --tree "$large/made")"
