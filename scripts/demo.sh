#!/usr/bin/env bash
# The main job: install what is missing, build, install `dorv` and
# `dorv-desktop` under /usr/local, and open the demo project: in the desktop
# when a display is available, otherwise with `dorv run` and `dorv tree`.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh Release -DDORV_BUILD_TESTS=OFF   # the tests have their own command
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
for component in program desktop; do
  $sudo cmake --install build/Release --prefix /usr/local --component "$component" >/dev/null
done
export PATH="/usr/local/bin:$PATH"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec dorv-desktop examples/demo
fi
dorv run -r examples/demo
dorv tree -r examples/demo
