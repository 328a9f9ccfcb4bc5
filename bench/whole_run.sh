#!/usr/bin/env bash
# Whole-run benchmark: tavik against the straightforward port (tavik_baseline) and against the
# floor (the transform alone plus writing as many bytes to a file), side by side in one run.
#
# Usage:
#   bench/whole_run.sh [options] [IM JM [REPEATS]]   default 3000 3000 5
#   bench/whole_run.sh [options] --linearity [REPEATS]
#       tavik alone at 1000 x 1000 and 6000 x 6000: points per second each and their ratio
# Options:
#   --dir DIR    make the run directory under DIR (default build/release/bench-run, on the
#                build tree's filesystem; --dir /dev/shm measures on tmpfs)
#   --no-build   use the programs already built in build/release
#
# Every repetition runs the contenders one after the other (tavik, baseline, transform, write:
# head -c of the records' byte count from /dev/zero into a file of the run directory);
# each figure is the median over the repetitions. Times are wall-clock seconds of the whole
# process; peak memory is the maximum resident set size that /usr/bin/time -v reports.
set -euo pipefail
invocation="bench/whole_run.sh${*:+ $*}"
source "$(dirname "$0")/common.sh"
# --linearity is this script's own; the other options are every timing script's.
linearity=0
shared=()
for a in "$@"; do
  if [ "$a" = --linearity ]; then linearity=1; else shared+=("$a"); fi
done
bench_options ${shared[@]+"${shared[@]}"}
if [ $linearity = 1 ]; then
  repeats=${args[0]:-5}
else
  IM=${args[0]:-3000}
  JM=${args[1]:-3000}
  repeats=${args[2]:-5}
fi
DLMD=0.04 DPHD=0.03 TLM0D=-97 TPH0D=40
if [ "$repeats" -lt 1 ]; then echo "REPEATS must be at least 1" >&2; exit 2; fi
[ "$repeats" -ge 5 ] || echo "note: fewer than 5 repetitions; medians are rough" >&2

bench_need_time

if [ $do_build = 1 ]; then
  bench_build tavik_baseline tavik_floor_transform
  if ! cmake --build "$build" -j4 --target tavik >"$build/whole_run-build.log" 2>&1; then
    echo "BUILD FAILED: tavik (see $build/whole_run-build.log); measuring without it" >&2
    rm -f "$build/app/tavik"
  fi
fi
tavik=$build/app/tavik
baseline=$build/bench/tavik_baseline
transform=$build/bench/tavik_floor_transform
for p in "$baseline" "$transform"; do
  [ -x "$p" ] || { echo "missing program: $p" >&2; exit 1; }
done

bench_run_dir run

spread() { sort -g "$1" | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%.3f-%.3f", lo, hi }'; }
calc() { awk "BEGIN { printf \"$1\n\", $2 }"; }

write_conf() {
  printf '&parmconf\n  im = %d, jm = %d,\n  dlmd = %s, dphd = %s,\n  tlm0d = %s, tph0d = %s\n/\n' \
    "$1" "$2" "$DLMD" "$DPHD" "$TLM0D" "$TPH0D" >"$run/NAMELIST_CONF"
}

ring_count() {
  local im=$1 jm=$2 rows=$(($2 > 0 ? $2 : 0)) inner=$(($1 > 2 ? $1 - 2 : 0))
  echo $((2 * rows + 2 * inner))
}

failures=0
# check_sizes WHO IM JM: the record files in the run directory hold 59 bytes per record.
check_sizes() {
  local who=$1 points=$(($2 * $3)) ring
  ring=$(ring_count "$2" "$3")
  local want100=$((59 * points)) want110=$((59 * ring)) got100 got110
  got100=$(stat -c %s "$run/fort.100" 2>/dev/null || echo missing)
  got110=$(stat -c %s "$run/fort.110" 2>/dev/null || echo missing)
  if [ "$got100" != "$want100" ] || [ "$got110" != "$want110" ]; then
    echo "SIZE MISMATCH ($who): fort.100 $got100 bytes (want $want100)," \
      "fort.110 $got110 bytes (want $want110)" >&2
    failures=$((failures + 1))
    return 1
  fi
}

# clear_outputs: removes the big files and has the filesystem write back what is left, so that
# no contender pays for the write-back of another's output.
clear_outputs() {
  rm -f "$run/fort.100" "$run/fort.110" "$run/write.stdout"
  sync -f "$run"
}

fs=$(df --output=fstype "$run" | tail -n 1)
echo "run directory: $run (filesystem $fs, $(df -h --output=avail "$run" | tail -n 1 | tr -d ' ') free)"
echo "machine: $(nproc) cores, $(awk '/MemTotal/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo)"

# ---- tavik alone at two sizes: cost per point must not grow with the grid ---------------------
if [ $linearity = 1 ]; then
  [ -x "$tavik" ] || { echo "missing program: $tavik" >&2; exit 1; }
  sizes=("1000 1000" "6000 6000")
  echo "linearity: tavik at ${sizes[0]// / x } and ${sizes[1]// / x }, $repeats repetitions"
  for r in $(seq "$repeats"); do
    for s in 0 1; do
      read -r im jm <<<"${sizes[$s]}"
      write_conf "$im" "$jm"
      if ! timed "tavik$s" "$tavik"; then
        echo "tavik failed at $im x $jm:" >&2
        cat "$run/tavik$s.stderr" >&2
        exit 1
      fi
      [ "$r" -gt 1 ] || check_sizes "tavik $im x $jm" "$im" "$jm" || true
      clear_outputs
    done
  done
  printf '%-12s %10s %14s %12s %10s\n' grid "median s" "range s" "points/s" "peak MiB"
  for s in 0 1; do
    read -r im jm <<<"${sizes[$s]}"
    t=$(median "$run/tavik$s.times")
    pps[$s]=$(calc '%.0f' "$im * $jm / $t")
    printf '%-12s %10.3f %14s %12.4g %10.1f\n' "${im}x$jm" "$t" "$(spread "$run/tavik$s.times")" \
      "${pps[$s]}" "$(calc '%.1f' "$(maximum "$run/tavik$s.rss") / 1024")"
  done
  ratio=$(calc '%.3f' "${pps[1]} / ${pps[0]}")
  verdict=$(awk -v r="$ratio" 'BEGIN { print (r >= 0.85 && r <= 1.15) ? "within 15%" : "NOT within 15%" }')
  echo "points/s 6000x6000 / 1000x1000: $ratio ($verdict; goal: within 15%)"
  echo "command: $invocation"
  exit $((failures > 0))
fi

# ---- the three contenders on one grid ---------------------------------------------------------
points=$((IM * JM))
ring=$(ring_count "$IM" "$JM")
bytes=$((59 * (points + ring)))
echo "grid: $IM x $JM = $points points, ring $ring; DLMD $DLMD DPHD $DPHD TLM0D $TLM0D TPH0D $TPH0D"
echo "records: $bytes bytes per run; $repeats repetitions"
write_conf "$IM" "$JM"

tavik_ok=1
tavik_sizes_ok=1
if [ ! -x "$tavik" ]; then
  echo "missing program: $tavik; measuring without it" >&2
  tavik_ok=0
  failures=$((failures + 1))
fi
for r in $(seq "$repeats"); do
  if [ $tavik_ok = 1 ]; then
    if timed tavik "$tavik"; then
      if [ "$r" = 1 ]; then
        check_sizes tavik "$IM" "$JM" || tavik_sizes_ok=0
        [ ! -s "$run/tavik.stderr" ] || { echo "tavik wrote on standard error:" >&2; cat "$run/tavik.stderr" >&2; failures=$((failures + 1)); }
      fi
    else
      echo "tavik failed (status $?); continuing without it:" >&2
      head -n 5 "$run/tavik.stderr" >&2
      tavik_ok=0
      failures=$((failures + 1))
    fi
    clear_outputs
  fi
  timed baseline "$baseline" || { echo "tavik_baseline failed:" >&2; cat "$run/baseline.stderr" >&2; exit 1; }
  [ "$r" -gt 1 ] || check_sizes baseline "$IM" "$JM" || true
  clear_outputs
  timed transform "$transform" "$IM" "$JM" "$DLMD" "$DPHD" "$TLM0D" "$TPH0D" ||
    { echo "tavik_floor_transform failed:" >&2; cat "$run/transform.stderr" >&2; exit 1; }
  timed write head -c "$bytes" /dev/zero
  [ "$(stat -c %s "$run/write.stdout")" = "$bytes" ] || { echo "floor write short" >&2; exit 1; }
  clear_outputs
done

t_base=$(median "$run/baseline.times")
t_transform=$(median "$run/transform.times")
t_write=$(median "$run/write.times")
t_floor=$(calc '%.6f' "$t_transform + $t_write")
limit_mb=$(calc '%.1f' "(8 * $points + 16 * 1048576) / 1048576")

row() { # NAME MEDIAN_SECONDS RANGE PEAK_KB
  if [ "$2" = - ]; then printf '%-22s %10s %14s %12s %10s\n' "$1" - - - -; return; fi
  printf '%-22s %10.3f %14s %12.4g %10s\n' "$1" "$2" "$3" "$(calc '%.0f' "$points / $2")" \
    "$(calc '%.1f' "$4 / 1024")"
}
echo
printf '%-22s %10s %14s %12s %10s\n' contender "median s" "range s" "points/s" "peak MiB"
if [ $tavik_ok = 1 ]; then
  t_tavik=$(median "$run/tavik.times")
  row tavik "$t_tavik" "$(spread "$run/tavik.times")" "$(maximum "$run/tavik.rss")"
else
  row "tavik (failed)" - -
fi
row baseline "$t_base" "$(spread "$run/baseline.times")" "$(maximum "$run/baseline.rss")"
row "floor" "$t_floor" - "$(maximum "$run/transform.rss")"
row "  transform alone" "$t_transform" "$(spread "$run/transform.times")" \
  "$(maximum "$run/transform.rss")"
row "  write $bytes B" "$t_write" "$(spread "$run/write.times")" "$(maximum "$run/write.rss")"
echo
goal() { awk -v v="$1" -v g="$3" -v op="$2" 'BEGIN { ok = (op == "<=") ? v <= g : v >= g; print ok ? "met" : "NOT met" }'; }
if [ $tavik_ok = 1 ]; then
  [ $tavik_sizes_ok = 1 ] || echo "tavik's record files have the wrong size: its figures do not count"
  r_floor=$(calc '%.3f' "$t_tavik / $t_floor")
  r_base=$(calc '%.3f' "$t_base / $t_tavik")
  peak_mb=$(calc '%.1f' "$(maximum "$run/tavik.rss") / 1024")
  echo "tavik / floor:    $r_floor   (goal <= 1.5: $(goal "$r_floor" '<=' 1.5); stretch <= 1.2: $(goal "$r_floor" '<=' 1.2))"
  echo "baseline / tavik: $r_base   (goal >= 6: $(goal "$r_base" '>=' 6))"
  echo "tavik peak memory: $peak_mb MiB (goal <= 8 B/point + 16 MiB = $limit_mb MiB: $(goal "$peak_mb" '<=' "$limit_mb"))"
else
  echo "baseline / floor: $(calc '%.3f' "$t_base / $t_floor")   (tavik did not run: no tavik ratios)"
fi
if [ $failures = 0 ]; then
  echo "record files: sizes as expected (59 bytes per record)"
else
  echo "PROBLEMS: $failures (see the messages above)"
fi
echo "command: $invocation"
exit $((failures > 0))
