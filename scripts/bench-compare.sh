#!/usr/bin/env bash
# Before and after in one run: the figure rows of the benchmarks of two
# build folders (each configured with -DVANTREL_BENCH=ON and its bench_*
# programs built), run by turns, and a table of each figure's median over
# the rounds, before, after and after/before.
#   scripts/bench-compare.sh BEFORE_BUILD AFTER_BUILD [ROUNDS]
# ROUNDS (1 unless given) alternates which side runs first. The programs
# and the rows of each are below (BENCH_COMPARE_PROGRAMS names others:
# "memory planscreen"); BENCH_COMPARE_COUNTERS is the pattern of the
# counters shown. Rows a side lacks are shown as "-".
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 BEFORE_BUILD AFTER_BUILD [ROUNDS]" >&2
  exit 2
fi
before=$(realpath "$1") after=$(realpath "$2") rounds=${3:-1}
programs=${BENCH_COMPARE_PROGRAMS:-"memory planscreen editcycle firstedits"}
counters=${BENCH_COMPARE_COUNTERS:-'_mb$|^cpu_ms$|^one_cpu_ms$|cpu_ratio|memsets|per_zoom|per_redraw|^open_ms$'}
declare -A rows=(
  [memory]='.'
  [planscreen]='BM_screen_999_(zoom_redraw|replay_scrolled|redraw_caches_dropped|redraw_after_open)'
  [editcycle]='BM_(undo_redo_vs_redraw|first_estimate_after_change|first_quotepage_after_change)'
  [firstedits]='BM_first_'
)
out=$(mktemp -d /tmp/bench-compare-XXXXXX)
for ((r = 1; r <= rounds; r++)); do
  sides="before after"
  ((r % 2 == 0)) && sides="after before"
  for p in $programs; do
    for side in $sides; do
      exe=${!side}/bench/bench_$p
      [ -x "$exe" ] || continue
      echo "round $r: $side $p" >&2
      "$exe" --benchmark_filter="${rows[$p]:-.}" --benchmark_out="$out/$side.$p.$r.json" \
        --benchmark_out_format=json >>"$out/log" 2>&1 || echo "$side $p failed (see $out/log)" >&2
    done
  done
done
/usr/bin/python3 - "$out" "$counters" <<'EOF'
import glob, json, re, statistics, sys
out, pattern = sys.argv[1], re.compile(sys.argv[2])
figures = {}  # (row, counter) -> side -> values
for path in sorted(glob.glob(out + "/*.json")):
    side = path.split("/")[-1].split(".")[0]
    for b in json.load(open(path)).get("benchmarks", []):
        if b.get("error_occurred"):
            continue
        name = re.sub(r"/iterations:\d+$", "", b["name"])
        for k, v in b.items():
            if isinstance(v, (int, float)) and pattern.search(k) and k not in ("real_time", "cpu_time"):
                figures.setdefault((name, k), {}).setdefault(side, []).append(v)
def med(values):
    return statistics.median(values) if values else None
print(f"{'row':<48} {'figure':<28} {'before':>10} {'after':>10} {'after/before':>12}")
for (row, k), sides in figures.items():
    b, a = med(sides.get("before", [])), med(sides.get("after", []))
    fmt = lambda x: "-" if x is None else f"{x:.3f}" if abs(x) < 10 else f"{x:.1f}"
    ratio = f"{a / b:.2f}" if a is not None and b else "-"
    print(f"{row:<48} {k:<28} {fmt(b):>10} {fmt(a):>10} {ratio:>12}")
EOF
echo "(the runs' JSON and output: $out)" >&2
