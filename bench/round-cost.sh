#!/usr/bin/env bash
# Where a round of the rebasing step's time goes on a real deep view (bench/round_cost.cpp,
# built here against the program's libraries): the plain step program beside variants
# that do one piece of a round twice (the orbit read, the table read, the radius search,
# the skip's arithmetic, the escape and rebase tests), that change the rounds per step,
# and one that counts skips by level, paired single steps and rebases.
# Usage: bench/round-cost.sh [FILE [WIDTH HEIGHT [STEPS [NAME]]]]  (NAME: only the variants named so)
#   default: the 1e-50 kfr fixture at 640x360, 1 step (no point escapes in it)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
file=${1:-$root/../shared/fixtures/params/kfr/LegalizeAdulthood_benchmarks_1e50.kfr}
width=${2:-640}
height=${3:-360}
steps=${4:-1}
only=${5:-}
"$root/tools/build" >&2
bin=${ROUND_COST_BIN:-$(mktemp /tmp/fathomlens-round-cost.XXXXXX)}
[[ -n ${ROUND_COST_BIN:-} ]] || trap 'rm -f "$bin"' EXIT
# shellcheck disable=SC2046
g++ -O2 -std=c++17 -I"$root/src" -I"$root/build/generated" -o "$bin" "$root/bench/round_cost.cpp" \
  "$root/build/libfl_gl.a" "$root/build/libfl_core.a" \
  $(pkg-config --libs glew glfw3 egl gl) -lmpfr -lgmp -lpthread
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
env -u DISPLAY MESA_SHADER_CACHE_DISABLE=true "$bin" "$file" "$width" "$height" "$steps" ${only:+"$only"}
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
