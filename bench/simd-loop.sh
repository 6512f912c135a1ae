#!/usr/bin/env bash
# fathomlens's fp64 steps beside this machine's limit: bench/simd_loop.cpp iterates the
# seahorse view (1e-10, every pixel escapes) on the CPU as fast as it goes (AVX2 with fused
# multiply-adds, OpenMP on every core, the program's escape radius, derivative and pixel
# grid), and fathomlens renders the same view one-shot, headless, with a warm Mesa shader
# cache. Prints the loop's time (best and median of BENCH_RUNS runs in one process), the
# GPU steps' time (the sum of the step dispatches that --verbose debug logs, median of
# BENCH_RUNS runs), the whole process's, their ratios to the loop's median, and both
# iteration totals (the loop's and those of the program's picture, from its OpenEXR raw
# counts), which must agree.
# Usage: bench/simd-loop.sh
# Environment: BENCH_SIZE (default 1280x720), BENCH_RUNS (default 5), BENCH_OUT (folder
# for the pictures and logs, default a new temporary folder).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
size=${BENCH_SIZE:-1280x720}
runs=${BENCH_RUNS:-5}
out=${BENCH_OUT:-$(mktemp -d /tmp/fathomlens-simd.XXXXXX)}
width=${size%x*}
height=${size#*x}
view=(-0.743643887037151 0.131825904205330 1e-10)
mkdir -p "$out"
if ! grep -qw avx2 /proc/cpuinfo || ! grep -qw fma /proc/cpuinfo; then
  echo "simd-loop: this CPU has no AVX2 and FMA" >&2
  exit 1
fi
"$root/tools/build" >&2
# shellcheck disable=SC2046
g++ -O3 -mavx2 -mfma -fopenmp -std=c++17 -I"$root/src" -o "$out/simd_loop" \
  "$root/bench/simd_loop.cpp" "$root/build/libfl_core.a" \
  $(pkg-config --libs OpenEXR mpfr gmp libpng) -ldl

fathomlens() {
  (cd "$out" && env -u DISPLAY MESA_SHADER_CACHE_DIR="$out/shader-cache" "$root/build/fathomlens" \
    --one-shot --size "$size" --view "${view[@]}" "$@")
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

fathomlens --name cold >/dev/null 2>&1  # fills the shader cache
steps=() wholes=()
for ((i = 0; i < runs; ++i)); do
  start=$(date +%s%N)
  fathomlens --name "run$i" --verbose debug >"$out/report$i.txt" 2>"$out/log$i.txt"
  end=$(date +%s%N)
  wholes+=("$(awk -v ns=$((end - start)) 'BEGIN { printf "%.4f", ns / 1e9 }')")
  steps+=("$(awk '/dispatch: points/ { s += $(NF - 1) } END { printf "%.4f", s }' "$out/log$i.txt")")
done
fathomlens --name raw --exr >/dev/null 2>&1
step=$(printf '%s\n' "${steps[@]}" | median)
whole=$(printf '%s\n' "${wholes[@]}" | median)
report=$(tail -n 1 "$out/report0.txt")
limit=$(echo "$report" | awk -F, '{ printf "%d", 4 * $4 + 1000 }')
loop=$("$out/simd_loop" "$width" "$height" "${view[@]}" "$limit" "$runs" "$out/raw_0000_00_00.exr")
echo "$loop"
loop_median=$(echo "$loop" | sed -n 's/.* median \([0-9.]*\) s.*/\1/p')
printf 'fathomlens: fp64 steps %s s (median of %d; runs: %s), whole process %s s\n' "$step" "$runs" \
  "${steps[*]}" "$whole"
awk -v s="$step" -v w="$whole" -v l="$loop_median" \
  'BEGIN { printf "steps / loop %.2f, whole process / loop %.2f\n", s / l, w / l }'
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg); pictures and logs: $out"
