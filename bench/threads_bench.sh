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
export LC_ALL=C
cd "$(dirname "$0")/.."
root=$(pwd)
build=$root/build/release
parent=$build/bench-run
do_build=1
repeats=5
while [ $# -gt 0 ]; do
  case $1 in
    --dir) parent=$2; shift 2 ;;
    --no-build) do_build=0; shift ;;
    -h|--help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
    -*) echo "unknown option: $1" >&2; exit 2 ;;
    *) repeats=$1; shift ;;
  esac
done
threads=(1 2 4 8)
[ -x /usr/bin/time ] || { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq time; }
if [ $do_build = 1 ]; then
  bash scripts/install-deps.sh build
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTAVIK_BENCH=ON >/dev/null
  cmake --build "$build" -j4 --target tavik tavik_floor_transform >/dev/null
fi
tavik=$build/app/tavik
transform=$build/bench/tavik_floor_transform

mkdir -p "$parent"
run=$(mktemp -d "$parent/threads.XXXXXX")
trap 'rm -rf "$run"' EXIT
now() { echo "$EPOCHREALTIME"; }

# timed NAME COMMAND...: wall seconds to stdout, peak RSS (kB) appended to $run/NAME.rss.
timed() {
  local name=$1 t0 t1
  shift
  t0=$(now)
  (cd "$run" && /usr/bin/time -v -o "$run/$name.time-v" "$@" >/dev/null 2>"$run/$name.stderr")
  t1=$(now)
  awk -F': ' '/Maximum resident set size/ { print $2 }' "$run/$name.time-v" >>"$run/$name.rss"
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f\n", b - a }'
}
median() { sort -g "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

for size in 1000 3000; do
  printf '&parmconf\n  im = %d, jm = %d,\n  dlmd = 0.04, dphd = 0.03,\n  tlm0d = -97, tph0d = 40\n/\n' \
    "$size" "$size" >"$run/NAMELIST_CONF"
  bytes=$(( (size * size + 2 * size + 2 * (size - 2)) * 59 ))
  rm -f "$run"/*.times "$run"/*.ratio "$run"/*.rss
  for ((r = 0; r < repeats; r++)); do
    # The floor: the transform, then the records' byte count written into a file that already
    # exists, as tavik replaces fort.100 and fort.110 of the repetition before.
    ft=$(timed transform "$transform" "$size" "$size" 0.04 0.03 -97 40)
    fw=$(timed write sh -c "head -c $bytes /dev/zero >floor.out")
    floor=$(awk -v a="$ft" -v b="$fw" 'BEGIN { printf "%.6f\n", a + b }')
    echo "$floor" >>"$run/floor.times"
    for n in "${threads[@]}"; do
      t=$(timed "t$n" "$tavik" "--threads=$n")
      echo "$t" >>"$run/t$n.times"
      awk -v a="$t" -v b="$floor" 'BEGIN { printf "%.4f\n", a / b }' >>"$run/t$n.ratio"
    done
  done
  echo "== $size x $size, $repeats repetitions, run directory on $(df --output=fstype "$run" | tail -n 1)"
  printf '%-12s %10s %14s %12s\n' contender "wall s" "x floor" "peak MiB"
  printf '%-12s %10.3f %14s %12s\n' floor "$(median "$run/floor.times")" 1 \
    "$(sort -g "$run/transform.rss" | tail -n 1 | awk '{ printf "%.1f", $1 / 1024 }')"
  for n in "${threads[@]}"; do
    printf '%-12s %10.3f %14.3f %12s\n' "--threads=$n" "$(median "$run/t$n.times")" \
      "$(median "$run/t$n.ratio")" "$(sort -g "$run/t$n.rss" | tail -n 1 | awk '{ printf "%.1f", $1 / 1024 }')"
  done
done
