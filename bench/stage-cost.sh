#!/usr/bin/env bash
# The cost of a round of the extended-range step stage against a round of the double
# one (bench/stage_cost.cpp, built here against the program's libraries): both stages
# step the same points of one view for the same number of steps.
# Usage: bench/stage-cost.sh [SIDE [STEPS]]   (SIDE x SIDE points, default 256 and 10)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/build"
bin=$(mktemp /tmp/fathomlens-stage-cost.XXXXXX)
trap 'rm -f "$bin"' EXIT
# shellcheck disable=SC2046
g++ -O2 -std=c++17 -I"$root/src" -I"$root/build/generated" -o "$bin" "$root/bench/stage_cost.cpp" \
  "$root/build/libfl_gl.a" "$root/build/libfl_core.a" \
  $(pkg-config --libs glew glfw3 egl gl) -lmpfr -lgmp -lpthread
export MESA_SHADER_CACHE_DISABLE=true
"$bin" "$@"
