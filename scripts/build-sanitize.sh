#!/usr/bin/env bash
# Configures and builds ./build-sanitize with clang: every library under
# AddressSanitizer and UndefinedBehaviorSanitizer, the geometry tests and
# the fuzz targets of tests/fuzz (no program, no benchmarks).
# CMAKE_BUILD_PARALLEL_LEVEL, when set, is the number of build jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
CC=clang CXX=clang++ cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVANTREL_SANITIZE=ON -DVANTREL_WERROR=ON >/dev/null
cmake --build build-sanitize --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
