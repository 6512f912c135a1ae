#!/usr/bin/env bash
# Reprojected zoom video frames against direct renders at their radii, beside the noise
# floor of point sampling (bench/reproject_agree.cpp, built here against the program's
# libraries), for the 1e-50 kfr benchmark at several depths.
# Usage: bench/reproject-agree.sh [WxH [KEY_SCALE [SAMPLES [DEPTH...]]]]
#   (default 320x180, key scale 1.5 as a video renders them, 1 sample, depths 160 120 80 40 4)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kfr="$root/../shared/fixtures/params/kfr/LegalizeAdulthood_benchmarks_1e50.kfr"
size=${1:-320x180}
scale=${2:-1.5}
samples=${3:-1}
shift $(($# < 3 ? $# : 3))
depths=("$@")
[ ${#depths[@]} -gt 0 ] || depths=(160 120 80 40 4)
"$root/tools/build"
bin=$(mktemp /tmp/fathomlens-reproject-agree.XXXXXX)
trap 'rm -f "$bin"' EXIT
# shellcheck disable=SC2046
g++ -O2 -std=c++17 -I"$root/src" -I"$root/build/generated" -o "$bin" \
  "$root/bench/reproject_agree.cpp" "$root/build/libfl_gl.a" "$root/build/libfl_core.a" \
  $(pkg-config --libs glew glfw3 egl gl) -lmpfr -lgmp -lpthread
export MESA_SHADER_CACHE_DISABLE=true
unset DISPLAY
"$bin" "$kfr" "$size" "$scale" "$samples" "${depths[@]}"
printf 'load average at the end: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
