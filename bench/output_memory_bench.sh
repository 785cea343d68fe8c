#!/usr/bin/env bash
# Peak memory (maximum resident set size, from /usr/bin/time -v) of
# `dorv run` on a project whose one script writes SIZE MB to its output and
# then fails, for each SIZE given (default 200 and 500). Only a bounded head
# and tail of a script's output are kept for the failure report, so the peak
# should stay flat whatever the size.
#
#   bench/output_memory_bench.sh [DORV] [SIZE_MB...]
#   DORV     the dorv program (default build/Release/src/cli/dorv)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
dorv="${1:-$here/../build/Release/src/cli/dorv}"
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(200 500)

[ -x "$dorv" ] || { echo "No dorv program at $dorv" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing (apt-get install time)" >&2; exit 1; }
project="$(mktemp -d "${TMPDIR:-/tmp}/dorv-output-bench.XXXXXX")"
trap 'rm -rf "$project"' EXIT
echo '{"name": "root"}' >"$project/_container.json"
mkdir -p "$project/scripts"
echo '[{"script": "root:/scripts/loud.py", "priority": 0, "autorun": true}]' >"$project/_scripts.json"
# Writes SIZE MB to standard error (which both back-ends capture), then fails.
cat >"$project/scripts/loud.py" <<'PY'
import os, sys
chunk = (b"x" * 1023 + b"\n") * 1024
for _ in range(int(os.environ["BENCH_MB"])):
    sys.stderr.buffer.write(chunk)
sys.exit(3)
PY

printf '%-10s %-16s %-12s %s\n' "output" "peak RSS (MB)" "wall (s)" "exit status"
for mb in "${sizes[@]}"; do
  stats="$(BENCH_MB="$mb" /usr/bin/time -v "$dorv" run -r "$project" 2>&1 >/dev/null | tail -n 40 || true)"
  rss_kb="$(sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' <<<"$stats")"
  wall="$(sed -n 's/^[[:space:]]*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' <<<"$stats")"
  status="$(sed -n 's/^[[:space:]]*Exit status: //p' <<<"$stats")"
  printf '%-10s %-16s %-12s %s\n' "${mb} MB" "$((rss_kb / 1024))" "$wall" "$status"
done
