#!/usr/bin/env bash
# The cost of the progress line and of its check in the run, in alternating pairs on one grid.
#
# Usage:
#   bench/progress_cost.sh [--pairs N] [--tavik PROGRAM] [--against OTHER_TAVIK] [IM JM]
#       default 20 pairs, build/release/app/tavik, 3000 x 3000
#
# Each pair runs "tavik --progress" (standard error to a file) and "tavik" one right after the
# other, in alternating order, and prints the ratio of their times; with --against, a second
# series pairs "tavik" with OTHER_TAVIK (for instance a build from before the check was added),
# both without the option. Times are wall-clock and user + system seconds of the whole process
# from /usr/bin/time; the figures are the medians and the ranges of the ratios of the pairs, so
# that a drift of the machine's speed between pairs does not enter them.
set -euo pipefail
source "$(dirname "$0")/common.sh"
pairs=20
other=
tavik=$build/app/tavik
args=()
while [ $# -gt 0 ]; do
  case $1 in
    --pairs) pairs=$2; shift 2 ;;
    --tavik) tavik=$(realpath "$2"); shift 2 ;;
    --against) other=$(realpath "$2"); shift 2 ;;
    -h|--help) bench_help; exit 0 ;;
    -*) echo "unknown option: $1" >&2; exit 2 ;;
    *) args+=("$1"); shift ;;
  esac
done
IM=${args[0]:-3000}
JM=${args[1]:-3000}
[ -x "$tavik" ] || { echo "missing program: $tavik (build the Release tree first)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "missing /usr/bin/time (Debian package time)" >&2; exit 1; }

# The run directory lies in the program's build tree, on its filesystem.
run=$(mktemp -d "$(dirname "$tavik")/../progress-cost.XXXXXX")
trap 'rm -rf "$run"' EXIT
printf '&parmconf im = %d, jm = %d, dlmd = 0.04, dphd = 0.03, tlm0d = -97, tph0d = 40 /\n' \
  "$IM" "$JM" >"$run/NAMELIST_CONF"

# timed_cpu NAME PROGRAM [ARG]: one run in the run directory; appends "wall cpu" to NAME.times.
timed_cpu() {
  local name=$1
  shift
  (cd "$run" && /usr/bin/time -f '%e %U %S' -o "$run/time.out" "$@" >/dev/null 2>"$run/$name.err")
  awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }' "$run/time.out" >>"$run/$name.times"
  rm -f "$run/fort.100" "$run/fort.110"
}

# series A B [A_ARG]: PAIRS alternating pairs, then the medians and ranges of the ratios A/B.
series() {
  local a=$1 b=$2 a_arg=${3:-} i
  rm -f "$run/a.times" "$run/b.times"
  for i in $(seq "$pairs"); do
    if [ $((i % 2)) = 1 ]; then
      timed_cpu a "$a" $a_arg; timed_cpu b "$b"
    else
      timed_cpu b "$b"; timed_cpu a "$a" $a_arg
    fi
  done
  paste "$run/a.times" "$run/b.times" | awk -v n="$pairs" '
    { wa[NR] = $1; ca[NR] = $2; wb[NR] = $3; cb[NR] = $4; rw[NR] = $1 / $3; rc[NR] = $2 / $4 }
    function median(v, n,   i, j, t, s) {
      for (i = 1; i <= n; i++) s[i] = v[i]
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (s[j] < s[i]) { t = s[i]; s[i] = s[j]; s[j] = t }
      lo = s[1]; hi = s[n]
      return (n % 2) ? s[(n + 1) / 2] : (s[n / 2] + s[n / 2 + 1]) / 2
    }
    END {
      printf "  median wall s: %.3f against %.3f; cpu s: %.3f against %.3f\n", median(wa, n), median(wb, n), median(ca, n), median(cb, n)
      m = median(rw, n); printf "  ratio wall: median %.4f, range %.4f-%.4f\n", m, lo, hi
      m = median(rc, n); printf "  ratio cpu:  median %.4f, range %.4f-%.4f\n", m, lo, hi
    }'
}

echo "grid $IM x $JM, $pairs alternating pairs; run directory $run"
echo "tavik --progress (standard error to a file) / tavik:"
series "$tavik" "$tavik" --progress
if [ -n "$other" ]; then
  echo "tavik / $other (both without options):"
  series "$tavik" "$other"
fi
