#!/usr/bin/env bash
# Installs what is missing, configures, builds (warnings are errors) and runs the whole test
# suite: the Release build, then the same suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, then a bounded run of each fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test
jobs=$(nproc)
# Each skipped test of a build with its reason: the test's file and line, then what it printed.
print_skips() {
  awk '/: Skipped$/ { where = $1; getline; print "skipped: " where " " $0 }' \
    "$1/Testing/Temporary/LastTest.log"
}

echo "== Release build and tests"
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DTAVIK_WERROR=ON -DTAVIK_TESTS=ON -DTAVIK_BENCH=ON
cmake --build build/release -j"$jobs"
ctest --test-dir build/release --output-on-failure -j"$jobs"
print_skips build/release

echo "== Sanitizer build (AddressSanitizer + UndefinedBehaviorSanitizer) and tests"
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVIK_WERROR=ON -DTAVIK_SANITIZE=ON \
  -DTAVIK_BENCH=OFF
cmake --build build/asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:exitcode=99 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/asan --output-on-failure -j"$jobs"
print_skips build/asan

echo "== Fuzz targets (clang, libFuzzer): a bounded run of each over its corpus and regressions"
cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DTAVIK_FUZZ=ON -DTAVIK_TESTS=OFF -DTAVIK_BENCH=OFF -DTAVIK_WERROR=ON
cmake --build build/fuzz -j"$jobs"
root=$(pwd)
fuzz_seconds=${TAVIK_FUZZ_SECONDS:-45}
artifacts="$root/build/fuzz/artifacts"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$artifacts"
targets=(namelist format_compile)
pids=()
for target in "${targets[@]}"; do
  # New inputs go to a scratch corpus; the committed inputs are only read. Paths are absolute:
  # each target works in a private directory of its own.
  mkdir -p "$scratch/$target"
  corpora=("$scratch/$target" "$root/fuzz/corpus/$target")
  found="$root/tests/data/fuzz-regressions/$target"
  [ -d "$found" ] && corpora+=("$found")
  "$root/build/fuzz/fuzz/${target}_fuzz" -max_total_time="$fuzz_seconds" -timeout=20 \
    -dict="$root/fuzz/$target.dict" -artifact_prefix="$artifacts/$target-" -print_final_stats=1 \
    "${corpora[@]}" > "$scratch/$target.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  if wait "${pids[$i]}"; then
    grep -E 'stat::(number_of_executed_units|average_exec_per_sec)' "$scratch/$target.log" |
      sed "s/^/$target: /"
  else
    failed=1
    echo "fuzz target $target found a fault (input kept under $artifacts):"
    tail -n 60 "$scratch/$target.log"
  fi
done
exit $failed
