#!/usr/bin/env bash
# tavik --threads=N against the floor (the transform alone, then writing as many bytes to a
# file), paired: every repetition runs the floor and then tavik with each thread count, in the
# same run directory, so that each tavik time is divided by the floor of its own repetition.
#
# Usage: bench/threads_bench.sh [--dir DIR] [--no-build] [REPEATS]   default 5 repetitions
#   --dir DIR    make the run directory under DIR (default build/release/bench-run, on the
#                build tree's filesystem; --dir /dev/shm measures on tmpfs)
#   --no-build   use the programs already built in build/release
# Grids 1000 x 1000 and 3000 x 3000; thread counts 1, 2, 4, 8. Figures: median wall seconds,
# the median of the paired ratios tavik / floor, and the largest peak resident set size that
# /usr/bin/time -v reports.
set -euo pipefail
source "$(dirname "$0")/common.sh"
bench_options "$@"
repeats=${args[0]:-5}
threads=(1 2 4 8)
bench_need_time
if [ $do_build = 1 ]; then
  bench_build tavik tavik_floor_transform
fi
tavik=$build/app/tavik
transform=$build/bench/tavik_floor_transform

bench_run_dir threads
# last NAME: the wall time of NAME's latest run.
last() { tail -n 1 "$run/$1.times"; }

for size in 1000 3000; do
  bench_conf "$size" "$size" "$run/NAMELIST_CONF"
  bytes=$(( (size * size + 2 * size + 2 * (size - 2)) * 59 ))
  rm -f "$run"/*.times "$run"/*.ratio "$run"/*.rss
  for ((r = 0; r < repeats; r++)); do
    # The floor: the transform, then the records' byte count written into a file that already
    # exists (write.stdout), as tavik replaces fort.100 and fort.110 of the repetition before.
    timed transform "$transform" "$size" "$size" 0.04 0.03 -97 40
    timed write head -c "$bytes" /dev/zero
    floor=$(awk -v a="$(last transform)" -v b="$(last write)" 'BEGIN { printf "%.6f\n", a + b }')
    echo "$floor" >>"$run/floor.times"
    for n in "${threads[@]}"; do
      timed "t$n" "$tavik" "--threads=$n"
      awk -v a="$(last "t$n")" -v b="$floor" 'BEGIN { printf "%.4f\n", a / b }' >>"$run/t$n.ratio"
    done
  done
  echo "== $size x $size, $repeats repetitions, run directory on $(df --output=fstype "$run" | tail -n 1)"
  printf '%-12s %10s %14s %12s\n' contender "wall s" "x floor" "peak MiB"
  printf '%-12s %10.3f %14s %12s\n' floor "$(median "$run/floor.times")" 1 \
    "$(peak_mib "$run/transform.rss")"
  for n in "${threads[@]}"; do
    printf '%-12s %10.3f %14.3f %12s\n' "--threads=$n" "$(median "$run/t$n.times")" \
      "$(median "$run/t$n.ratio")" "$(peak_mib "$run/t$n.rss")"
  done
done
