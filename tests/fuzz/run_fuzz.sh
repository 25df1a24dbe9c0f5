#!/usr/bin/env bash
# Runs one fuzz target for $VANTREL_FUZZ_SECONDS seconds (else the target's
# own time, else 10) from a fresh corpus: the seeds the target writes itself
# and those of its seed folder.
# A finding (crash, sanitizer report, leak, timeout) fails the run and is
# kept in the findings folder.
set -euo pipefail
target=$1
corpus=$2
findings=$3
seeds=${4:-}
seconds=${VANTREL_FUZZ_SECONDS:-${5:-10}}
# A fixed seed makes the test command repeatable; VANTREL_FUZZ_SEED=0 lets
# libFuzzer choose one for a longer search by hand.
seed=${VANTREL_FUZZ_SEED:-1}
name=$(basename "$target")

rm -rf "$corpus"
mkdir -p "$corpus" "$findings"
# A target without seeds of its own just starts and stops.
VANTREL_FUZZ_WRITE_SEEDS="$corpus" "$target" -runs=0 >/dev/null 2>&1
if [ -n "$seeds" ] && [ -d "$seeds" ]; then
  cp "$seeds"/* "$corpus"/ 2>/dev/null || true
fi
exec "$target" -seed="$seed" -max_total_time="$seconds" -len_control=0 -timeout=25 -rss_limit_mb=2560 -max_len=65536 \
  -print_final_stats=1 -artifact_prefix="$findings/$name-" "$corpus"
