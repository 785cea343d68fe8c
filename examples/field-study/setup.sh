#!/usr/bin/env bash
# Sets up the field study from the shell: 3 sites x 4 days of logger
# readings, 29 script runs (two per day, one per site, two for the study),
# then checks the project and runs its analysis.
#
#   examples/field-study/setup.sh [PROJECT_FOLDER]   (default: ./field-study)
#
# Needs `dorv` on the PATH and the `dorv` Python package importable by `python`.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
project="${1:-field-study}"

dorv new "$project" --name "Field study 2026" --type study --meta unit=C >/dev/null
mkdir -p "$project/scripts"
cp "$here"/scripts/*.py "$project/scripts/"
# The study compares the sites once every site is summarised.
dorv scripts add "$project" "$project/scripts/compare_sites.py" --priority 0
dorv scripts add "$project" "$project/scripts/report.py" --priority 1

for site in north river ridge; do
  site_id=$(dorv container add "$project" "$site" --type site --tags field --meta site="$site")
  dorv scripts add "$site_id" "$project/scripts/summarise_site.py"
  for day in 1 2 3 4; do
    day_id=$(dorv container add "$site_id" "day-$day" --type day --meta date="2026-06-0$day")
    dorv asset add "$day_id" --file "$here/data/$site/day-$day.csv" --copy --name Readings --type raw --tags raw >/dev/null
    # Quality control first; the summary only after it passed.
    dorv scripts add "$day_id" "$project/scripts/qc.py" --priority 0
    dorv scripts add "$day_id" "$project/scripts/summarise_day.py" --priority 1
  done
done

dorv check -r "$project"   # one line per problem, status 1 when there is any
dorv run -r "$project"
dorv tree -r "$project" --sort
cat "$project/report/report.md"
