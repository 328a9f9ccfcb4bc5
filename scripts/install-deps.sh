#!/usr/bin/env bash
# Installs, with Debian's apt-get, what the build and the tests need and the machine lacks.
# Usage: scripts/install-deps.sh [build|test]
# tavik needs only the compiler and CMake; tavik-grid also needs the netCDF C library, left out
# with TAVIK_GRID=OFF in the environment. The tests read the grid products back with the netCDF
# tools, CDO, NCO's ncremap, GDAL, PROJ, cartopy, ecCodes' GRIB tools and the Python clients of
# examples/clients (xarray, pyproj, GDAL's and shapely's modules); the PROJ library is the
# geometry's oracle, the tools check the files, the CRS and the remapping weights. tavik-grid
# draws its map picture with GMT when the build finds it; the tests install it (coastlines and
# borders from gmt-gshhg-low and gmt-dcw, PNG through Ghostscript) and read the picture back
# with libpng.
set -euo pipefail
what=${1:-test}
need=()
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
pkgs=(cmake g++ make)
if [ "${TAVIK_GRID:-ON}" != OFF ]; then
  pkgs+=(libnetcdf-dev pkg-config)
fi
if [ "$what" = test ]; then
  pkgs+=(libgtest-dev libbenchmark-dev clang libclang-rt-14-dev clang-format valgrind util-linux mount e2fsprogs git strace)
  if [ "${TAVIK_GRID:-ON}" != OFF ]; then
    pkgs+=(netcdf-bin cdo nco gdal-bin proj-bin libproj-dev python3-cartopy)
    # The example scripts of examples/clients, which the tests run: the Python clients.
    pkgs+=(python3-numpy python3-scipy python3-netcdf4 python3-xarray python3-pyproj)
    pkgs+=(python3-gdal python3-shapely)
    pkgs+=(libeccodes-tools)
    pkgs+=(libgmt-dev gmt gmt-gshhg-low gmt-dcw ghostscript libpng-dev)
  fi
fi
for p in "${pkgs[@]}"; do have "$p" || need+=("$p"); done
if [ ${#need[@]} -gt 0 ]; then
  echo "installing: ${need[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}"
fi
