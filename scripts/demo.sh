#!/usr/bin/env bash
# The main job: install what is missing, build, and run Dorv on the demo project.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh Release
build/Release/src/cli/dorv run -r examples/demo
build/Release/src/cli/dorv tree -r examples/demo
