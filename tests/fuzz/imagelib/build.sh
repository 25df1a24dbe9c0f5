#!/usr/bin/env bash
# Builds the image-library fuzz targets by hand (until the shared fuzz
# helper takes them over) and, with "run", fuzzes each for a few seconds.
#   tests/fuzz/imagelib/build.sh [build-dir] [run [seconds]]
# build-dir is the ordinary (gcc) build whose platform and model libraries
# are linked; the image library itself is compiled here with clang and the
# sanitizers, together with each target.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
build="${1:-$root/build}"
out="$build/fuzz-imagelib"
mkdir -p "$out"
targets=(guess jpeg rle tiff pnm png tga wbmp)
flags=(-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I"$root"
       $(pkg-config --cflags libtiff-4 libpng netpbm))
libs=("$build/platform/libvantrel_platform.a" "$build/model/libvantrel_model.a"
      "$build/resources/libvantrel_resources.a" "$build/platform/libvantrel_platform.a"
      $(pkg-config --libs libjpeg libtiff-4 netpbm zlib freetype2 fontconfig libpng x11 xext xrandr cairo cairo-pdf cairo-ft)
      -lcups -lpthread)
for target in "${targets[@]}"; do
  clang++ "${flags[@]}" "$here/${target}_fuzz.cpp" "$root"/imagelib/*.cpp "${libs[@]}" -o "$out/${target}_fuzz"
done
if [ "${2:-}" = run ]; then
  seconds="${3:-20}"
  for target in "${targets[@]}"; do
    corpus="$out/corpus-$target"
    mkdir -p "$corpus"
    "$out/${target}_fuzz" -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=65536 \
      "$corpus" "$here/seeds/$target"
  done
fi
