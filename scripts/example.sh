#!/usr/bin/env bash
# Builds the program and runs it on the shipped example in build/example-run/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh build
cmake -S . -B build/example -DCMAKE_BUILD_TYPE=Release -DTAVIK_TESTS=OFF -DTAVIK_BENCH=OFF >/dev/null
cmake --build build/example -j"$(nproc)" --target tavik
run=build/example-run
rm -rf "$run"
mkdir -p "$run"
cp examples/NAMELIST_CONF "$run/"
status=0
(cd "$run" && ../example/app/tavik) || status=$?
echo "exit status: $status"
if [ -f "$run/fort.100" ]; then
  echo "records: $(pwd)/$run/fort.100 ($(wc -l < "$run/fort.100") lines)," \
       "$(pwd)/$run/fort.110 ($(wc -l < "$run/fort.110") lines)"
fi
exit $status
