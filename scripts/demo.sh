#!/usr/bin/env bash
# The main job: install what is missing, build, install `dorv` and
# `dorv-desktop` under /usr/local, and open a copy of the demo project: in the
# desktop when a display is available, otherwise with `dorv run` and `dorv tree`.
# The demo's analysis writes Assets and state into its project, so it runs on a
# fresh copy outside the checkout: the checkout stays as it was (the tests copy
# examples/demo and expect it untouched).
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
demo="$(mktemp -d "${TMPDIR:-/tmp}/dorv-demo-XXXXXX")/demo"
cp -R examples/demo "$demo"
rm -rf "$demo/.dorv"   # a state left by an older run in the checkout is not this copy's
echo "The demo project is copied to $demo (examples/demo stays as it was)."
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec dorv-desktop "$demo"
fi
dorv run -r "$demo"
dorv tree -r "$demo"
echo "The demo project analysed: $demo"
