#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
# Compiler warnings fail the build, and so does a type or declaration that
# two files of the program define differently (with GCC; target odr_check).
export VANTREL_CMAKE_ARGS="-DVANTREL_WERROR=ON -DVANTREL_ODR_CHECK=ON ${VANTREL_CMAKE_ARGS:-}"
bash scripts/install-deps.sh
bash scripts/build.sh
# The X11 back end is also tested on a virtual X server of its own.
if command -v Xvfb >/dev/null 2>&1; then
  export VANTREL_X11_TESTS=1
fi
ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 300 -E X11
# The tests on virtual X servers wait for real input and screens: one at a
# time, so that the load of the others cannot starve them, and a test that
# timed out waiting is tried once more.
if [ "${VANTREL_X11_TESTS:-}" = 1 ]; then
  ctest --test-dir build --output-on-failure --timeout 300 -R X11 --repeat until-pass:2
fi
# With clang: the geometry tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, and every fuzz target for
# $VANTREL_FUZZ_SECONDS (10) seconds from a fixed seed, side by side; then
# the tests that start threads under ThreadSanitizer.
if command -v clang++ >/dev/null 2>&1; then
  bash scripts/build-sanitize.sh
  ctest --test-dir build-sanitize --output-on-failure --parallel "$(nproc)" \
    --timeout $((${VANTREL_FUZZ_SECONDS:-10} * 2 + 300))
  # The tests that start threads under ThreadSanitizer: any report fails
  # its test (no suppressions).
  bash scripts/build-tsan.sh
  TSAN_OPTIONS="halt_on_error=1 abort_on_error=1 second_deadlock_stack=1" \
    ctest --test-dir build-tsan --output-on-failure --parallel "$(nproc)" --timeout 600
fi
