#!/usr/bin/env bash
# Runs the test suite from a clone in a directory only root can enter (mode 0700), as from a
# checkout in root's home directory: the runs as user 65534 must still find the program.
# Clones the committed state of this checkout (HEAD); run as root.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${TAVIK_JOBS:-$(nproc)}
private=$(mktemp -d)
trap 'rm -rf "$private"' EXIT
chmod 700 "$private"
git clone -q "$PWD" "$private/tavik"
cmake -S "$private/tavik" -B "$private/tavik/build" -DCMAKE_BUILD_TYPE=Release -DTAVIK_WERROR=ON \
  -DTAVIK_TESTS=ON -DTAVIK_BENCH=OFF
cmake --build "$private/tavik/build" -j"$jobs"
ctest --test-dir "$private/tavik/build" --output-on-failure -j"$jobs"
