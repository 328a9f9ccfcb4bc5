#!/usr/bin/env bash
# The layers' include rule on the sources: each folder of the programs may include its own
# headers and those of the layers below it, and nothing else; a folder's internal headers
# (*_detail.h, textio/testing.h) are included only inside it; no include climbs out of a folder
# ("../"). The build enforces the same through each library's include directory; this check
# names the line. Tests, benchmarks, fuzz targets and tools may include any layer.
#
#   geometry  (nothing)          textio  (nothing)
#   run       geometry textio
#   products  run geometry textio
#   app       products run geometry textio
#
# Usage: scripts/check-layers.sh   (exit status 1 and the offending lines when the rule is broken)
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A allowed=(
  [geometry]="geometry"
  [textio]="textio"
  [run]="run geometry textio"
  [products]="products run geometry textio"
  [app]="app products run geometry textio"
)
# The command-line library (tavik_cli) of app/ links the run, not the products: only tavik-grid's
# own files (its entry, its request and its modes) may include them.
cli_files="app/options app/progress app/tavik_program app/grid_program app/main"

status=0
complain() {
  echo "layers: $1"
  status=1
}
for folder in "${!allowed[@]}"; do
  while IFS= read -r line; do
    file=${line%%:*}
    rest=${line#*:}
    lineno=${rest%%:*}
    header=$(sed -E 's/^[^"]*"([^"]+)".*/\1/' <<<"${rest#*:}")
    case $header in
      ../* | */../*) complain "$file:$lineno includes $header, outside the folders" ;;
    esac
    layer=${header%%/*}
    [ "$layer" = "$header" ] && continue  # a header beside the file (none in these folders)
    ok=0
    for a in ${allowed[$folder]}; do [ "$layer" = "$a" ] && ok=1; done
    [ $ok = 0 ] && complain "$file:$lineno: $folder/ must not include $header"
    case $header in
      *_detail.h | textio/testing.h)
        [ "$layer" != "$folder" ] && complain "$file:$lineno: $header is internal to $layer/" ;;
    esac
    if [ "$layer" = products ]; then
      for f in $cli_files; do
        case $file in "$f".*) complain "$file:$lineno: the command-line library must not include $header" ;; esac
      done
    fi
  done < <(grep -Hn '^#include "' "$folder"/*.cpp "$folder"/*.h 2>/dev/null || true)
done
if [ $status = 0 ]; then
  echo "layers: every include of app/ products/ run/ geometry/ textio/ within its layer's rule"
fi
exit $status
