#!/usr/bin/env bash
# Configures and builds one flavour of the project.
#   scripts/build.sh release   optimised program and benchmarks, in build/release
#   scripts/build.sh test      tests with AddressSanitizer and UBSan, in build/test
#   ZQ_JOBS=n  compile jobs at a time (default: one per core)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh

flavour=${1:-release}
case "$flavour" in
  release)
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DZQ_BUILD_TESTS=OFF -DZQ_BUILD_BENCH=ON
    cmake --build build/release -j "$jobs"
    ;;
  test)
    cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" \
      -DZQ_SANITIZE=ON -DZQ_PCH=ON -DZQ_UNITY_TESTS=ON -DZQ_BUILD_TESTS=ON -DZQ_BUILD_BENCH=OFF
    cmake --build build/test -j "$jobs"
    ;;
  *)
    echo "usage: $0 release|test" >&2
    exit 2
    ;;
esac
