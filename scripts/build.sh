#!/usr/bin/env bash
# Configures ./build and builds the named targets (all of them when none is
# named): scripts/build.sh vantrel builds the program alone.
# CMAKE_BUILD_PARALLEL_LEVEL, when set, is the number of build jobs; extra
# cache settings come from $VANTREL_CMAKE_ARGS (for instance
# "-DVANTREL_WERROR=ON -DVANTREL_BENCH=OFF", as the test command in CI).
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck disable=SC2086
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${VANTREL_CMAKE_ARGS:-} >/dev/null
targets=()
for t in "$@"; do
  targets+=(--target "$t")
done
cmake --build build --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" "${targets[@]}"
