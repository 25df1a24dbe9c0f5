#!/usr/bin/env bash
# Configures and builds ./build-tsan with clang: the libraries under
# ThreadSanitizer and the programs of the tests that start threads (those
# tests/CMakeLists.txt names; no program, no benchmarks, no fuzz targets).
# CMAKE_BUILD_PARALLEL_LEVEL, when set, is the number of build jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
CC=clang CXX=clang++ cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVANTREL_TSAN=ON -DVANTREL_WERROR=ON >/dev/null
cmake --build build-tsan --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" \
  --target model_tests geometry_tests estimating_tests planview_tests
