#!/usr/bin/env bash
# Rounds per pixel of the rebasing path against the approximation's epsilon: for each
# epsilon a build of the libraries with BLA_EPSILON set (build-epsilon/2^E beside build/,
# kept for later runs), then bench/bla_rounds.cpp on the deep views of
# bench/fractalshades.sh that render in doubles: the mean, 99th percentile and largest
# rounds of the escaped pixels (the CPU model of the GPU's rounds, the same skips and
# steps). No timing: the counts are the same on every run.
#
#   bench/bla-rounds.sh [view ...]   views: peanuts kfr5e113 kfr1e50 kfr5e227 (all by default)
# Environment:
#   BENCH_SIZE      the pixel grid (default 640x360)
#   BENCH_EPSILONS  the exponents E of the epsilons 2^E (default "-26 -24 -22 -20 -18")
#   BENCH_MAX       rounds a pixel at most (default 1048576)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
size=${BENCH_SIZE:-640x360}
epsilons=${BENCH_EPSILONS:-"-26 -24 -22 -20 -18"}
most=${BENCH_MAX:-1048576}
params=$root/../shared/fixtures/params/kfr
"$root/tools/setup" >&2
declare -A views=(
  [peanuts]="-1.94027658588345321091739528561871158285329803755715228746270703125,-0.00015063432290237573328275931307447270339596507504722367456943365,1.4693679385319117e-39"
  [kfr5e113]="$params/LegalizeAdulthood_benchmarks_5e113.kfr"
  [kfr1e50]="$params/LegalizeAdulthood_benchmarks_1e50.kfr"
  [kfr5e227]="$params/LegalizeAdulthood_benchmarks_5e227.kfr"
)
order=(peanuts kfr5e113 kfr1e50 kfr5e227)
[[ $# -gt 0 ]] && order=("$@")
for name in "${order[@]}"; do
  [[ -n ${views[$name]:-} ]] || { echo "bla-rounds: no view $name" >&2; exit 1; }
done
bins=()
for e in $epsilons; do
  dir=$root/build-epsilon/2^$e
  if [[ ! -f $dir/build.ninja ]]; then
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_FLAGS="-DBLA_EPSILON=0x1p$e" >/dev/null
  fi
  ninja -C "$dir" fl_core fl_gl >&2
  # shellcheck disable=SC2046
  g++ -O2 -std=c++17 -DBLA_EPSILON=0x1p$e -I"$root/src" -I"$dir/generated" \
    -o "$dir/bla_rounds" "$root/bench/bla_rounds.cpp" "$dir/libfl_gl.a" "$dir/libfl_core.a" \
    $(pkg-config --libs glew glfw3 egl gl) -lmpfr -lgmp -lpthread
  bins+=("$dir/bla_rounds")
done
for name in "${order[@]}"; do
  for bin in "${bins[@]}"; do
    printf '%-9s ' "$name"
    env -u DISPLAY "$bin" "${views[$name]}" "${size%x*}" "${size#*x}" "$most" 2>/dev/null
  done
done
