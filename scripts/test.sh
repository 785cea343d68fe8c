#!/usr/bin/env bash
# Install what is missing, build, and run every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/check-includes.sh
scripts/install-deps.sh
scripts/build.sh RelWithDebInfo -DDORV_BUILD_BENCH=ON
cd build/RelWithDebInfo
ctest --output-on-failure -j "$(nproc)"
