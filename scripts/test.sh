#!/usr/bin/env bash
# Installs what the build needs, builds the test flavour and runs every test.
#   ZQ_JOBS=n  compile jobs and test programs at a time (default: one per core)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
bash scripts/install-deps.sh
bash scripts/build.sh test
cd build/test
ctest --output-on-failure -j "$jobs"
