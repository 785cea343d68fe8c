#!/usr/bin/env bash
# Fails when a source file includes a header of a layer above its own:
# core <- runners <- analysis <- cli, core <- store <- analysis,
# core <- controller, {controller, analysis} <- desktop.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A allowed=(
  [core]="core"
  [runners]="core runners"
  [store]="core store"
  [analysis]="core runners store analysis"
  [cli]="core runners store analysis cli"
  [controller]="core controller"
  [desktop]="core controller runners store analysis desktop"
)

status=0
for layer in "${!allowed[@]}"; do
  [ -d "src/$layer" ] || continue
  while IFS=: read -r file line text; do
    target=$(sed -E 's/.*#include "([^/"]+)\/.*/\1/' <<<"$text")
    if [[ " ${allowed[$layer]} " != *" $target "* ]]; then
      echo "$file:$line: $layer may not include $target/ ($text)"
      status=1
    fi
  done < <(grep -rnE '^#include "[a-z_]+/' "src/$layer" || true)
done
exit $status
