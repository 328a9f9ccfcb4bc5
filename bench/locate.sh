#!/usr/bin/env bash
# tavik-grid --locate on many stations: STATIONS stations (half over the sphere, half over the
# domain) located on an IM x JM grid and on a 30 x 30 grid of the same domain (steps 100 times
# as large at 3000 x 3000), in turn, REPEATS times, with the program's start alone (--crs) for
# comparison; medians of the wall time and peak memory. Locating costs the same per station on
# either grid, and the memory does not grow with the grid.
#
# Usage: bench/locate.sh [--no-build] [--dir DIR] [STATIONS [IM JM [REPEATS]]]
#        default 1000000 3000 3000 5
set -euo pipefail
source "$(dirname "$0")/common.sh"
bench_options "$@"
stations=${args[0]:-1000000}
IM=${args[1]:-3000}
JM=${args[2]:-3000}
repeats=${args[3]:-5}
bench_grid_run locate
mkdir large small
# Both grids span 30 degrees of rotated longitude each side of the centre and 15 of latitude.
namelist() {
  awk -v im="$1" -v jm="$2" 'BEGIN {
    printf "&parmconf im = %d, jm = %d, dlmd = %.9g, dphd = %.9g, tlm0d = 10.0, tph0d = 50.0 /\n",
      im, jm, 30 / im, 30 / jm }'
}
namelist "$IM" "$JM" > large/NAMELIST_CONF
namelist 30 30 > small/NAMELIST_CONF
awk -v n="$stations" 'BEGIN {
  srand(1); pi = atan2(0, -1); w = 30; h = 15
  print "id,lat,lon"
  for (k = 0; k < n; ++k) {
    if (k % 2) { lat = 50 - h + 2 * h * rand(); lon = 10 + (2 * rand() - 1) * w / cos(lat * pi / 180) }
    else { s = 2 * rand() - 1; lat = atan2(s, sqrt(1 - s * s)) * 180 / pi; lon = 360 * rand() - 180 }
    printf "%d,%.6f,%.6f\n", k, lat, lon
  }
}' > stations.csv

for _ in $(seq "$repeats"); do
  timed large "$grid" -n large/NAMELIST_CONF --locate=stations.csv --locate-output=large.csv
  timed small "$grid" -n small/NAMELIST_CONF --locate=stations.csv --locate-output=small.csv
  timed start "$grid" -n small/NAMELIST_CONF --crs
done
inside=$(awk -F, 'NR > 1 && $4 == 1 { n++ } END { print n + 0 }' large.csv)
echo "$stations stations ($(stat -c %s stations.csv) bytes), $inside inside the $IM x $JM domain"
echo "locate on $IM x $JM  median $(median large.times) s  peak $(peak_mib large.rss) MiB  (runs: $(tr '\n' ' ' < large.times))"
echo "locate on 30 x 30    median $(median small.times) s  peak $(peak_mib small.rss) MiB  (runs: $(tr '\n' ' ' < small.times))"
echo "start alone (--crs)  median $(median start.times) s  peak $(peak_mib start.rss) MiB"
