#!/usr/bin/env bash
# The main job: install what is missing, build, and run Dorv on the demo project.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh Release -DDORV_BUILD_TESTS=OFF   # the tests have their own command
build/Release/src/cli/dorv run -r examples/demo
build/Release/src/cli/dorv tree -r examples/demo
