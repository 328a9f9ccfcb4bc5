#!/usr/bin/env bash
# The whole test suite, exactly as CI runs it. Installs what is missing, then, stopping at the
# first failure:
#   1. checks the formatting of the C++ sources against .clang-format, and the layers' include
#      rule (scripts/check-layers.sh);
#   2. configures, builds (warnings are errors) and tests the Release build (preset release);
#   3. runs the install command as on a machine with only a compiler and CMake, into a temporary
#      prefix, and checks the installed files;
#   4. runs scripts/example.sh;
#   5. builds and tests under AddressSanitizer and UndefinedBehaviorSanitizer (preset asan);
#   6. builds the threaded run's tests under ThreadSanitizer and runs them (preset tsan);
#   7. runs each fuzz target for TAVIK_FUZZ_SECONDS (default 45) seconds (preset fuzz).
# TAVIK_JOBS (default: the number of processors) sets the parallel build and test jobs.
#
# Usage: scripts/test.sh [--clone] [--release]
#   --clone    clone the checkout (its committed HEAD) into a new temporary directory of mode 0700
#              and run the suite there, as from a checkout that only its owner can enter; the
#              clone is removed after a pass and kept after a failure.
#   --release  stage 2 alone: the Release build and its tests.
set -euo pipefail
cd "$(dirname "$0")/.."

clone=0
release_only=0
for option in "$@"; do
  case $option in
    --clone) clone=1 ;;
    --release) release_only=1 ;;
    *) echo "usage: scripts/test.sh [--clone] [--release]" >&2; exit 2 ;;
  esac
done
if [ $clone = 1 ]; then
  parent=$(mktemp -d)
  chmod 0700 "$parent"
  trap 'status=$?; if [ $status -eq 0 ]; then rm -rf "$parent"; else echo "clone kept: $parent/tavik"; fi' EXIT
  if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
    echo "note: changes not committed are not in the clone"
  fi
  git clone -q --no-hardlinks "$(pwd)" "$parent/tavik"
  git -C "$parent/tavik" checkout -q --detach "$(git rev-parse HEAD)"
  echo "== Suite in a clone of $(git rev-parse --short HEAD) at $parent/tavik" \
       "(directory mode $(stat -c %a "$parent"))"
  if [ $release_only = 1 ]; then
    bash "$parent/tavik/scripts/test.sh" --release
  else
    bash "$parent/tavik/scripts/test.sh"
  fi
  exit
fi

bash scripts/install-deps.sh test
jobs=${TAVIK_JOBS:-$(nproc)}
root=$(pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# A stage's heading, with the seconds since the start.
stage() { echo "== [${SECONDS} s] $*"; }
# Each skipped test of a build with its reason: the test's file and line, then what it printed.
print_skips() {
  awk '/: Skipped$/ { where = $1; getline; print "skipped: " where " " $0 }' \
    "$1/Testing/Temporary/LastTest.log"
}
# Configure, build and test one preset of CMakePresets.json, then list its skipped tests.
build_and_test() {
  cmake --preset "$1"
  cmake --build --preset "$1" -j"$jobs"
  ctest --preset "$1" -j"$jobs"
  print_skips "build/$1"
}
# The files below an installation prefix against the list expected, one a line.
check_installed() {
  local prefix=$1 installed expected
  shift
  installed=$(cd "$prefix" && find . ! -type d | sort)
  expected=$(printf '%s\n' "$@")
  if [ "$installed" != "$expected" ]; then
    printf 'installed files differ; expected:\n%s\ninstalled:\n%s\n' "$expected" "$installed"
    exit 1
  fi
}

if [ $release_only = 0 ]; then
  stage "Format: clang-format --dry-run --Werror with .clang-format"
  clang-format --version
  find app geometry run products textio tests tools bench fuzz \( -name '*.cpp' -o -name '*.h' \) \
    -print0 | sort -z | xargs -0 clang-format --dry-run --Werror
  stage "Layers: scripts/check-layers.sh"
  bash scripts/check-layers.sh
fi

stage "Release build and tests"
build_and_test release
if [ $release_only = 1 ]; then
  stage "Release stage passed (--release: the other stages not run)"
  exit
fi

stage "Install command without GoogleTest and Google Benchmark, into a temporary prefix"
prefix=$scratch/prefix
# Without GoogleTest, Google Benchmark and the netCDF library (TAVIK_GRID=OFF stands for a
# machine without it): only tavik and its manual page.
cmake -S . -B build/install -DTAVIK_WERROR=ON -DTAVIK_GRID=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
cmake --build build/install -j"$jobs"
cmake --install build/install --prefix "$prefix"
check_installed "$prefix" ./bin/tavik ./share/man/man1/tavik.1
cmp man/tavik.1 "$prefix/share/man/man1/tavik.1"
# The tested build, which has the netCDF library, installs tavik-grid beside tavik, and with
# GMT the picture writer's module, which the installed tavik-grid loads from lib/tavik/.
grid_prefix=$scratch/grid-prefix
cmake --install build/release --prefix "$grid_prefix" > /dev/null
plot_module=()
[ -e build/release/lib/tavik/tavik-grid-plot.so ] && plot_module=(./lib/tavik/tavik-grid-plot.so)
check_installed "$grid_prefix" ./bin/tavik ./bin/tavik-grid "${plot_module[@]}" \
  ./share/man/man1/tavik-grid.1 ./share/man/man1/tavik.1
"$grid_prefix/bin/tavik-grid" --version
"$prefix/bin/tavik" --version
# The installed program makes the same records as the tested one.
mkdir "$scratch/installed-run"
cp examples/NAMELIST_CONF "$scratch/installed-run/"
(cd "$scratch/installed-run" && "$prefix/bin/tavik" > stdout)
(cd "$scratch/installed-run" &&
  FOR100=fort.100.release FOR110=fort.110.release "$root/build/release/app/tavik" > stdout.release)
for f in stdout fort.100 fort.110; do cmp "$scratch/installed-run/$f" "$scratch/installed-run/$f.release"; done
if [ ${#plot_module[@]} -gt 0 ]; then
  (cd "$scratch/installed-run" && "$grid_prefix/bin/tavik-grid" --plot=domain.png)
  echo "installed tavik-grid drew $(wc -c < "$scratch/installed-run/domain.png") bytes of picture"
fi
echo "installed: $(cd "$prefix" && find . ! -type d | sort | tr '\n' ' ')(same records as the Release build)"

stage "Example: scripts/example.sh"
bash scripts/example.sh

stage "Sanitizer build (AddressSanitizer + UndefinedBehaviorSanitizer) and tests"
build_and_test asan

stage "ThreadSanitizer build: the threaded run's tests"
# A failure ends the process at once, its worker threads still running (as it ends a
# single-threaded run without flushing anything): the preset turns thread-leak reports off.
build_and_test tsan

stage "Fuzz targets (clang, libFuzzer): a bounded run of each over its corpus and regressions"
cmake --preset fuzz -DTAVIK_FUZZ_SECONDS="${TAVIK_FUZZ_SECONDS:-45}"
cmake --build --preset fuzz -j"$jobs"
if ! ctest --preset fuzz -j2; then
  echo "a fuzz target found a fault (input kept under $root/build/fuzz/artifacts)"
  exit 1
fi
awk '/^[0-9]+\/[0-9]+ Test: / { target = $3 }
     /^stat::(number_of_executed_units|average_exec_per_sec)/ { print target ": " $0 }' \
  build/fuzz/Testing/Temporary/LastTest.log
stage "All stages passed"
