#!/usr/bin/env bash
# Fails when a source file includes a header of a layer above its own:
# core <- format <- {store, controller}, core <- runners <- analysis <- cli,
# store <- analysis, controller <- cli (the editing commands),
# {controller, analysis, format, store, runners, core} <- desktop.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A allowed=(
  [core]="core"
  [format]="core format"
  [runners]="core runners"
  [store]="core format store"
  [analysis]="core format runners store analysis"
  [cli]="core format runners store analysis controller cli"
  [controller]="core format controller"
  [desktop]="core format controller runners store analysis desktop"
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
# The desktop's document and analysis session are no views: they include no
# widget header and nothing of the desktop's views.
while IFS=: read -r file line text; do
  echo "$file:$line: the desktop's document and analysis include no view or widget ($text)"
  status=1
done < <(grep -rnE '^#include ("desktop/(components|forms|interface|settings)/|<(QtWidgets/|QWidget|QApplication|QDialog|QLabel|QPushButton|QMessageBox|QFrame|QAbstractScrollArea|QMenu|QAction))' \
  src/desktop/document src/desktop/analysis || true)
exit $status
