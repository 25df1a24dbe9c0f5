#!/usr/bin/env bash
# Installs what is missing, builds the program (not its tests), and starts
# it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh vantrel
exec ./build/app/vantrel "$@"
