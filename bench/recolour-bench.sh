#!/usr/bin/env bash
# Recolouring against rendering (bench/recolour_bench.cpp, built here against the
# program's libraries): the default view and a seahorse view at 1e-10, each rendered once
# at 1280x720 (BENCH_SIZE=WxH to change), then coloured again 40 times with other
# palettes, densities, offsets and slopes.
# Usage: bench/recolour-bench.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/build"
bin=$(mktemp /tmp/fathomlens-recolour.XXXXXX)
trap 'rm -f "$bin"' EXIT
# shellcheck disable=SC2046
g++ -O2 -std=c++17 -I"$root/src" -I"$root/build/generated" -o "$bin" \
  "$root/bench/recolour_bench.cpp" "$root/build/libfl_gl.a" "$root/build/libfl_core.a" \
  $(pkg-config --libs glew glfw3 egl gl) -lmpfr -lgmp -lpthread
size=${BENCH_SIZE:-1280x720}
w=${size%x*}
h=${size#*x}
unset DISPLAY
"$bin" "$w" "$h" -0.75 0 2
"$bin" "$w" "$h" -0.743643887037151 0.131825904205330 1e-10
