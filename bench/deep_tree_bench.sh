#!/usr/bin/env bash
# Peak memory and time of `dorv tree -r ROOT > /dev/null` on a chain of
# LEVELS nested Containers (one-letter folder names, a little metadata each),
# the shape where per-level copies of the ancestor list grow fastest.
#
#   bench/deep_tree_bench.sh [DORV] [LEVELS] [PROJECT]
#   DORV     the dorv program (default build/Release/src/cli/dorv)
#   LEVELS   Containers in the chain (default 2000; about 2,030 fit in the
#            path length limit below a short root such as /tmp/dorv-deep-2000)
#   PROJECT  project folder, made when missing (default $TMPDIR/dorv-deep-LEVELS)
#   RUNS     environment: timed runs (default 3); the lowest figures are kept
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
dorv="${1:-$here/../build/Release/src/cli/dorv}"
levels="${2:-2000}"
project="${3:-${TMPDIR:-/tmp}/dorv-deep-$levels}"
runs="${RUNS:-3}"

[ -x "$dorv" ] || { echo "No dorv program at $dorv (build Release first: scripts/build.sh Release)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "GNU time (/usr/bin/time) is needed for the peak memory" >&2; exit 1; }

if [ ! -f "$project/.levels-$levels" ]; then
  rm -rf "$project"
  # Made from inside, one level at a time: the deepest paths come close to
  # the path length limit.
  python3 - "$project" "$levels" <<'EOF'
import os, sys
root, levels = sys.argv[1], int(sys.argv[2])
os.makedirs(root)
fd = os.open(root, os.O_RDONLY)
for level in range(levels):
    if level:
        os.mkdir("d", dir_fd=fd)
        inner = os.open("d", os.O_RDONLY, dir_fd=fd)
        os.close(fd)
        fd = inner
    out = os.open("_container.json", os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644, dir_fd=fd)
    os.write(out, ('{"name": "level %d", "metadata": {"level": %d, "k%d": "v"}}' % (level, level, level % 8)).encode())
    os.close(out)
os.close(fd)
EOF
  touch "$project/.levels-$levels"
fi

best_kb=""
best_s=""
for _ in $(seq "$runs"); do
  report="$(mktemp)"
  status=0
  /usr/bin/time -v -o "$report" "$dorv" tree -r "$project" >/dev/null 2>"$report.err" || status=$?
  kb="$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$report")"
  s="$(awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, p, ":"); t = 0; for (i = 1; i <= n; i++) t = t * 60 + p[i]; print t }' "$report")"
  if [ "$status" -ne 0 ]; then
    echo "dorv tree failed (status $status): $(head -c 300 "$report.err")" >&2
  fi
  rm -f "$report" "$report.err"
  if [ -z "$best_kb" ] || [ "$kb" -lt "$best_kb" ]; then best_kb="$kb"; fi
  if [ -z "$best_s" ] || awk -v a="$s" -v b="$best_s" 'BEGIN { exit !(a < b) }'; then best_s="$s"; fi
done
printf 'project:  %s (%s nested Containers)\n' "$project" "$levels"
printf 'memory:   %8.1f MB  (peak resident set of dorv tree -r PROJECT)\n' "$(awk -v k="$best_kb" 'BEGIN { print k / 1024 }')"
printf 'time:     %8.3f s   (wall clock)\n' "$best_s"
