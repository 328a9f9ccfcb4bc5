#!/usr/bin/env bash
# tavik-grid --netcdf against nccopy writing the same bytes: tavik-grid writes the grid's CF
# NetCDF-4 file (with cell corners), then nccopy copies that file, same chunks and same
# compression, to a new one; the copy's time is what the netCDF library needs to write those
# bytes when nothing has to be computed. Alternated, REPEATS times; the figures are medians.
#
# Usage: bench/grid_netcdf.sh [--no-build] [--dir DIR] [IM JM [REPEATS]]   default 3000 3000 5
set -euo pipefail
source "$(dirname "$0")/common.sh"
bench_options "$@"
IM=${args[0]:-3000}
JM=${args[1]:-3000}
repeats=${args[2]:-5}
command -v nccopy > /dev/null || { echo "nccopy missing (apt-get install netcdf-bin)"; exit 1; }
bench_grid_run grid
bench_conf "$IM" "$JM" NAMELIST_CONF

for _ in $(seq "$repeats"); do
  rm -f grid.nc copy.nc
  timed grid "$grid" --netcdf=grid.nc --no-progress
  timed copy nccopy grid.nc copy.nc
done
bytes=$(stat -c %s grid.nc)
g=$(median grid.times)
c=$(median copy.times)
echo "grid $IM x $JM with cell corners: $bytes bytes, filesystem $(df -T . | awk 'NR == 2 { print $2 }')"
echo "tavik-grid --netcdf   median $g s  (runs: $(tr '\n' ' ' < grid.times))"
echo "nccopy of that file   median $c s  (runs: $(tr '\n' ' ' < copy.times))"
awk -v g="$g" -v c="$c" 'BEGIN { printf "tavik-grid / nccopy  %.2f\n", g / c }'
