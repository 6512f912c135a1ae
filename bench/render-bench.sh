#!/usr/bin/env bash
# Renders a fixed set of views one-shot and prints, per view, the wall time, the number
# of GPU steps, the series-approximation skip, the passes, the glitched share and the
# report line. Usage: bench/render-bench.sh [view-name ...]   (all views by default)
# Environment: BENCH_SIZE (default 1280x720), BENCH_OUT (folder for the images and logs,
# default a new temporary folder). Without a display the program renders headless.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kfr="$root/../shared/fixtures/params/kfr"
size=${BENCH_SIZE:-1280x720}
out=${BENCH_OUT:-$(mktemp -d /tmp/fathomlens-bench.XXXXXX)}
mkdir -p "$out"
"$root/tools/build"
export MESA_SHADER_CACHE_DISABLE=true

# shellcheck source=bench/kfr_view.sh
. "$root/bench/kfr_view.sh"

declare -A views=(
  [default]=""
  [fp32-boundary]="--view -0.7435 0.1314 0.02"
  [fp64-1e-7]="--view -0.743643887037151 0.131825904205330 1e-7"
  [fp64-1e-12]="--view -0.743643887037151 0.131825904205330 1.5e-12"
  [fpxx-1e-30]="$(kfr_view "$kfr/LegalizeAdulthood_benchmarks_1e50.kfr" 1e-30)"
  [fpxx-1e-50]="$kfr/LegalizeAdulthood_benchmarks_1e50.kfr"
  [fpxx-1e-100]="$(kfr_view "$kfr/LegalizeAdulthood_benchmarks_5e113.kfr" 1e-100)"
  [fpxx-1e-300]="$(kfr_view "$kfr/LegalizeAdulthood_benchmarks_4e533.kfr" 1e-300)"
)
order=(default fp32-boundary fp64-1e-7 fp64-1e-12 fpxx-1e-30 fpxx-1e-50 fpxx-1e-100 fpxx-1e-300)
[[ $# -gt 0 ]] && order=("$@")

printf '%-13s %9s %7s %8s %6s %9s  %s\n' view seconds steps skip passes glitched% "report line"
for name in "${order[@]}"; do
  dir="$out/$name"
  mkdir -p "$dir"
  # shellcheck disable=SC2086
  args=(${views[$name]})
  start=$(date +%s.%N)
  (cd "$dir" && "$root/build/fathomlens" --one-shot --size "$size" \
      --verbose debug "${args[@]}" >report.txt 2>log.txt) || true
  end=$(date +%s.%N)
  report=$(tail -n 1 "$dir/report.txt")
  steps=$(grep -c -E 'VBO (step|bla): \? ->' "$dir/log.txt" || true)
  skip=$(grep -m 1 -o 'approx skip: [0-9]*' "$dir/log.txt" | cut -d' ' -f3 || true)
  passes=$(echo "$report" | cut -d, -f8)
  glitched=$(echo "$report" | cut -d, -f7)
  printf '%-13s %9.2f %7s %8s %6s %9s  %s\n' "$name" "$(awk "BEGIN { print $end - $start }")" \
    "$steps" "${skip:--}" "${passes:--}" "${glitched:--}" "$report"
done
echo "images and logs: $out"
