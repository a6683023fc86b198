#!/usr/bin/env bash
# Installs what the build needs, builds the test flavour and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh test
cd build/test
ctest --output-on-failure -j "$(nproc)"
