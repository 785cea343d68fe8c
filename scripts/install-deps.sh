#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build and test Dorv.
# Packages already installed are skipped, so a second run takes seconds.
set -euo pipefail

packages=(ninja-build cmake g++ pkg-config qt6-base-dev qt6-svg-dev nlohmann-json3-dev libpcre2-dev
          libcli11-dev libuv1-dev pybind11-dev libgtest-dev python3-dev libxxhash-dev)
# The desktop's previews of research data: HDF5, NetCDF, TIFF and other image formats.
packages+=(libhdf5-dev libnetcdf-dev qt6-image-formats-plugins)
command -v python >/dev/null 2>&1 || packages+=(python-is-python3)
# A one-node Slurm cluster that the tests start and stop (tests/slurm).
packages+=(slurmctld slurmd slurm-client munge)
# The Debian packages (scripts/package.sh) and their test: dependencies from
# the shared libraries, the desktop's manual page, lintian, reading manual pages.
packages+=(dpkg-dev file help2man lintian man-db)
# The completion scripts are tried in each of their shells.
packages+=(zsh fish)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
