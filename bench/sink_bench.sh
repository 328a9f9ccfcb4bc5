#!/usr/bin/env bash
# The record files' large writes, measured in pairs: tavik against another build of it (the
# program before the record sink, --against PROGRAM), with one thread and with four, and
# tavik --threads=4 against the floor of writing the same bytes in writes of 1 MiB (and,
# beside it, in writes of 4096 bytes, the stream's own). Every pair runs its two sides in turn,
# each in a run directory of its own, where each run replaces the files its side's run before
# left, as a run of tavik replaces the last one's (cutting a file costs with the way it was
# written: the large writes leave fewer, larger pieces of page cache to drop). The figures are
# the median and range of the ratios A / B taken pair by pair, the median wall seconds and the
# largest peak resident set size (/usr/bin/time -v).
#
# Usage: bench/sink_bench.sh --against PROGRAM [--dir DIR] [--no-build] [--grid IM JM] [--fresh]
#                           [PAIRS]
#   --against PROGRAM  the other build (it must take --threads=N)
#   --dir DIR          make the run directory under DIR (default build/release/bench-run, on
#                      the build tree's filesystem; --dir /dev/shm measures on tmpfs)
#   --no-build         use the programs already built in build/release
#   --grid IM JM       the grid (default 3000 x 3000, DLMD 0.04, DPHD 0.03, TLM0D -97, TPH0D 40)
#   --fresh            before every run (outside its time) remove the files of the run before
#                      and have the file system write back what is left: no run pays for
#                      cutting or writing back another's files
#   PAIRS              pairs of each series after one warm-up pair (default 12)
set -euo pipefail
source "$(dirname "$0")/common.sh"
pairs=12
against=""
fresh=0
IM=3000
JM=3000
while [ $# -gt 0 ]; do
  case $1 in
    --against) against=$(realpath "$2"); shift 2 ;;
    --dir) parent=$2; shift 2 ;;
    --no-build) do_build=0; shift ;;
    --grid) IM=$2; JM=$3; shift 3 ;;
    --fresh) fresh=1; shift ;;
    -h|--help) bench_help; exit 0 ;;
    -*) echo "unknown option: $1" >&2; exit 2 ;;
    *) pairs=$1; shift ;;
  esac
done
[ -n "$against" ] || { echo "--against PROGRAM is needed (bench/sink_bench.sh --help)" >&2; exit 2; }
bench_need_time
if [ $do_build = 1 ]; then
  bench_build tavik tavik_write_floor
fi
tavik=$build/app/tavik
floor=$build/bench/tavik_write_floor

bench_run_dir sink
mkdir "$run/a" "$run/b"
for side in a b; do bench_conf "$IM" "$JM" "$run/$side/NAMELIST_CONF"; done
stats=$run
bytes=$(( (IM * JM + 2 * JM + 2 * (IM - 2)) * 59 ))
last() { tail -n 1 "$stats/$1/$2.times"; }
# side A|B NAME COMMAND...: one timed run in that side's directory, after the clean-up --fresh
# asks for.
side() {
  local dir=$stats/$1
  shift
  if [ $fresh = 1 ]; then
    rm -f "$dir/fort.100" "$dir/fort.110" "$dir/write.out"
    sync -f "$dir"
  fi
  run=$dir timed "$@"
}

# series NAME LABEL A... -- B...: PAIRS pairs of A then B after a warm-up pair (a/NAME.ratio
# holds A / B), and a line of figures under LABEL.
series() {
  local name=$1 label=$2 a=() b=()
  shift 2
  while [ "$1" != -- ]; do a+=("$1"); shift; done
  shift
  b=("$@")
  side a "$name" "${a[@]}" || true
  side b "$name" "${b[@]}" || true
  rm -f "$stats"/[ab]/"$name".*
  for ((p = 0; p < pairs; p++)); do
    side a "$name" "${a[@]}" ||
      { echo "$name: ${a[*]} failed" >&2; cat "$stats/a/$name.stderr" >&2; exit 1; }
    side b "$name" "${b[@]}" || { echo "$name: ${b[*]} failed" >&2; exit 1; }
    awk -v a="$(last a "$name")" -v b="$(last b "$name")" 'BEGIN { printf "%.4f\n", a / b }' \
      >>"$stats/a/$name.ratio"
  done
  printf '%-34s %8.3f %8.3f %8.4f  %-15s %7s %7s\n' "$label" "$(median "$stats/a/$name.times")" \
    "$(median "$stats/b/$name.times")" "$(median "$stats/a/$name.ratio")" \
    "$(sort -g "$stats/a/$name.ratio" | sed -n '1p;$p' | paste -sd-)" \
    "$(peak_mib "$stats/a/$name.rss")" "$(peak_mib "$stats/b/$name.rss")"
}

echo "== $IM x $JM ($bytes bytes of records), $pairs pairs a series, run directory on" \
  "$(df --output=fstype "$stats" | tail -n 1)$([ $fresh = 1 ] && echo ", fresh files");" \
  "load average $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-34s %8s %8s %8s  %-15s %7s %7s\n' "A / B" "A s" "B s" "A/B" "range" "A MiB" "B MiB"
series one "tavik / other, 1 thread" "$tavik" --threads=1 -- "$against" --threads=1
series four "tavik / other, 4 threads" "$tavik" --threads=4 -- "$against" --threads=4
series floor "tavik 4 threads / 1 MiB writes" "$tavik" --threads=4 -- \
  "$floor" write.out "$bytes" 1048576
series small "4096-byte / 1 MiB writes" "$floor" write.out "$bytes" 4096 -- \
  "$floor" write.out "$bytes" 1048576
