#!/usr/bin/env bash
# fathomlens's fp64 steps beside this machine's limit: bench/simd_loop.cpp iterates the
# seahorse view (1e-10, every pixel escapes) on the CPU as fast as it goes (AVX2 with fused
# multiply-adds, OpenMP on every core, the program's escape radius, derivative and pixel
# grid), and fathomlens renders the same view one-shot, headless, with a warm Mesa shader
# cache, the two alternating run by run so that both see the same load. Prints the loop's
# time (best and median of BENCH_RUNS runs), the GPU steps' time (the sum of the step
# dispatches that --verbose debug logs, median of BENCH_RUNS runs), the whole process's,
# their ratios to the loop's median, and both iteration totals (the loop's and those of the
# program's picture, from its OpenEXR raw counts), which must agree.
# Usage: bench/simd-loop.sh
# Environment: BENCH_SIZE (default 1280x720), BENCH_RUNS (default 5), BENCH_OUT (folder
# for the pictures and logs, default a new temporary folder), BENCH_BASELINE (another
# fathomlens binary, an earlier build say, timed in the same rounds: its steps, whole
# process and ratios too).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
size=${BENCH_SIZE:-1280x720}
runs=${BENCH_RUNS:-5}
out=${BENCH_OUT:-$(mktemp -d /tmp/fathomlens-simd.XXXXXX)}
baseline=${BENCH_BASELINE:-}
[[ -z $baseline || -x $baseline ]] || { echo "simd-loop: no program at $baseline" >&2; exit 1; }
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

# fathomlens PROGRAM CACHE ARGS...: a one-shot of the view by PROGRAM with its own shader cache.
fathomlens() {
  local program=$1 cache=$2
  shift 2
  (cd "$out" && env -u DISPLAY MESA_SHADER_CACHE_DIR="$out/$cache" "$program" \
    --one-shot --size "$size" --view "${view[@]}" "$@")
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# timed_run PROGRAM CACHE NAME: the steps' and the whole process's seconds of one run.
timed_run() {
  local start end
  start=$(date +%s%N)
  fathomlens "$1" "$2" --name "$3" --verbose debug >"$out/$3-report.txt" 2>"$out/$3-log.txt"
  end=$(date +%s%N)
  awk '/dispatch: points/ { s += $(NF - 1) } END { printf "%.4f", s }' "$out/$3-log.txt"
  awk -v ns=$((end - start)) 'BEGIN { printf " %.4f\n", ns / 1e9 }'
}

program=$root/build/fathomlens
# The first run fills the shader cache; its report line gives the loop its limit.
fathomlens "$program" shader-cache --name cold >"$out/cold-report.txt" 2>/dev/null
[[ -z $baseline ]] || fathomlens "$baseline" baseline-cache --name cold-baseline >/dev/null 2>&1
fathomlens "$program" shader-cache --name raw --exr >/dev/null 2>&1
limit=$(tail -n 1 "$out/cold-report.txt" | awk -F, '{ printf "%d", 4 * $4 + 1000 }')
steps=() wholes=() base_steps=() base_wholes=() loops=()
for ((i = 0; i < runs; ++i)); do
  read -r s w < <(timed_run "$program" shader-cache "run$i")
  steps+=("$s") wholes+=("$w")
  if [[ -n $baseline ]]; then
    read -r s w < <(timed_run "$baseline" baseline-cache "baseline$i")
    base_steps+=("$s") base_wholes+=("$w")
  fi
  loops+=("$("$out/simd_loop" "$width" "$height" "${view[@]}" "$limit" 1 |
    sed -n 's/.* median \([0-9.]*\) s.*/\1/p')")
done
totals=$("$out/simd_loop" "$width" "$height" "${view[@]}" "$limit" 1 "$out/raw_0000_00_00.exr")
loop_median=$(printf '%s\n' "${loops[@]}" | median)
loop_best=$(printf '%s\n' "${loops[@]}" | sort -g | head -n 1)
echo "loop: best $loop_best s, median $loop_median s of $runs runs (${loops[*]})"
echo "$totals" | grep -v '^loop:' || true
echo "$totals" | sed -n 's/^loop: \([0-9]* threads\).*, \([0-9]* iterations\)$/loop: \1, \2/p'
# line LABEL STEPS... -- WHOLES...: a program's medians and their ratios to the loop's.
line() {
  local label=$1 step whole
  shift
  local all=("$@") n=$((${#@} / 2))
  step=$(printf '%s\n' "${all[@]:0:n}" | median)
  whole=$(printf '%s\n' "${all[@]:n}" | median)
  printf '%s: fp64 steps %s s (median of %d; runs: %s), whole process %s s\n' "$label" "$step" \
    "$n" "${all[*]:0:n}" "$whole"
  awk -v s="$step" -v w="$whole" -v l="$loop_median" -v who="$label" \
    'BEGIN { printf "%s: steps / loop %.2f, whole process / loop %.2f\n", who, s / l, w / l }'
}
line fathomlens "${steps[@]}" "${wholes[@]}"
[[ -z $baseline ]] || line baseline "${base_steps[@]}" "${base_wholes[@]}"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg); pictures and logs: $out"
