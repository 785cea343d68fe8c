#!/usr/bin/env bash
# Builds the Debian packages dorv and dorv-desktop from a Release build:
#   scripts/package.sh [OUT]        (OUT: build/package/debs)
# The Python packages are built for Debian's /usr/bin/python3 and go to
# /usr/lib/python3/dist-packages, whatever `python` names on the PATH.
# DORV_PACKAGE_JOBS limits the build's parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/package
out="${1:-$build/debs}"
for tool in dpkg-shlibdeps help2man file; do
  command -v "$tool" >/dev/null || { echo "scripts/package.sh needs $tool: run scripts/install-deps.sh" >&2; exit 1; }
done
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDORV_BUILD_TESTS=OFF \
      -DPython_EXECUTABLE=/usr/bin/python3 -DDORV_PYTHON_INSTALL_DIR=lib/python3/dist-packages \
      -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$build" ${DORV_PACKAGE_JOBS:+-j "$DORV_PACKAGE_JOBS"}
rm -rf "$build/cpack"
(cd "$build" && cpack -G DEB -B "$PWD/cpack" >/dev/null)
mkdir -p "$out"
rm -f "$out"/dorv_*.deb "$out"/dorv-desktop_*.deb
cp "$build"/cpack/dorv_*.deb "$build"/cpack/dorv-desktop_*.deb "$out"/
ls "$out"/dorv_*.deb "$out"/dorv-desktop_*.deb
