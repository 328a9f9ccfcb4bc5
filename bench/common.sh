# What the timing scripts of bench/ share; sourced by them, never run. On sourcing: the C locale,
# the working directory at the checkout's root, and the defaults of the Release build tree and
# of the run directories' parent below it.
export LC_ALL=C
bench_script=$(realpath "$0")
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$(pwd)
build=$root/build/release
parent=$build/bench-run
do_build=1

# bench_help: prints the comment block at the head of the script, its usage.
bench_help() {
  awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$bench_script"
}

# bench_options ARG...: the options every script of a run directory and a build takes
# (--no-build, --dir DIR, --help); the operands into the array args.
bench_options() {
  args=()
  while [ $# -gt 0 ]; do
    case $1 in
      --no-build) do_build=0; shift ;;
      --dir) parent=$2; shift 2 ;;
      -h|--help) bench_help; exit 0 ;;
      -*) echo "unknown option: $1" >&2; exit 2 ;;
      *) args+=("$1"); shift ;;
    esac
  done
}

# bench_need_time: installs GNU time (wall time and peak memory) when the machine lacks it.
bench_need_time() {
  if [ ! -x /usr/bin/time ]; then
    echo "installing GNU time (peak memory)"
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq time
  fi
}

# bench_build TARGET...: configures the Release build tree with the benchmarks and builds the
# targets, after installing what the build needs.
bench_build() {
  bash scripts/install-deps.sh build
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTAVIK_BENCH=ON >/dev/null
  cmake --build "$build" -j4 --target "$@" >/dev/null
}

# bench_run_dir PREFIX: a fresh run directory under $parent, in $run, removed at exit.
bench_run_dir() {
  mkdir -p "$parent"
  run=$(mktemp -d "$parent/$1.XXXXXX")
  trap 'rm -rf "$run"' EXIT
}

# bench_conf IM JM FILE: the configuration of the benchmarks' grid (DLMD 0.04, DPHD 0.03,
# TLM0D -97, TPH0D 40) with IM x JM mass points, into FILE.
bench_conf() {
  printf '&parmconf\n  im = %d, jm = %d,\n  dlmd = 0.04, dphd = 0.03,\n  tlm0d = -97, tph0d = 40\n/\n' \
    "$1" "$2" >"$3"
}

# bench_grid_run NAME: builds tavik-grid (unless --no-build), sets grid to it, and makes the
# run directory run (bench_run_dir NAME) the working directory.
bench_grid_run() {
  bench_need_time
  if [ $do_build = 1 ]; then
    bench_build tavik-grid
  fi
  grid=$build/app/tavik-grid
  bench_run_dir "$1"
  cd "$run"
}

now() { echo "${EPOCHREALTIME:-$(date +%s.%N)}"; }

# timed NAME COMMAND...: runs COMMAND in the run directory $run, its standard output to
# $run/NAME.stdout and its standard error to $run/NAME.stderr; appends its wall time to
# $run/NAME.times and its peak resident set size (kB) to $run/NAME.rss; returns its status.
timed() {
  local name=$1 t0 t1 status=0
  shift
  t0=$(now)
  (cd "$run" && /usr/bin/time -v -o "$run/$name.time-v" "$@" >"$run/$name.stdout" \
    2>"$run/$name.stderr") || status=$?
  t1=$(now)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f\n", b - a }' >>"$run/$name.times"
  awk -F': ' '/Maximum resident set size/ { print $2 }' "$run/$name.time-v" >>"$run/$name.rss"
  return $status
}

# median [FILE]: the median of the numbers of FILE (standard input without one), one a line.
median() {
  sort -g "$@" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
# maximum FILE: the largest number of FILE.
maximum() { sort -g "$1" | tail -n 1; }
# peak_mib FILE: the largest of the kB figures of FILE, in MiB with one decimal.
peak_mib() { maximum "$1" | awk '{ printf "%.1f", $1 / 1024 }'; }
