#!/usr/bin/env bash
# Runs the Release test suite from a clone in a directory only root can enter (mode 0700), as
# from a checkout in root's home directory: the runs as user 65534 must still find the program.
# Clones the committed state of this checkout (HEAD); run as root. The same as
# scripts/test.sh --clone --release.
set -euo pipefail
exec bash "$(dirname "$0")/test.sh" --clone --release
