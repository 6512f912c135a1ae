#!/usr/bin/env bash
# The cost of the extended-range stage against the double one: the same neighbourhood
# of the Misiurewicz point i (self-similar there, so the views look alike at every
# depth, with slowly growing counts) rendered one-shot at 1e-280 (doubles) and at 1e-300,
# 1e-1000 and 1e-4000 (extended range). Each view renders at BENCH_SIZE and at 32x18;
# the difference of the two wall times is the pixels' share (the reference orbit, its
# table and the nucleus search cost the same at both sizes). Prints per view the form
# the log names, both times, the mean count of the escaped pixels, and the pixels'
# time per pixel against that of the double view (the approximation skips most
# iterations, ever more of them deeper, so the time follows the rounds of the stage,
# not the counts).
# Environment: BENCH_SIZE (default 1920x1080), BENCH_OUT (folder for images and logs,
# default a new temporary folder). Without a display the program renders headless.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
size=${BENCH_SIZE:-1920x1080}
out=${BENCH_OUT:-$(mktemp -d /tmp/fathomlens-deep-bench.XXXXXX)}
mkdir -p "$out"
"$root/tools/build"
export MESA_SHADER_CACHE_DISABLE=true
pixels=$(awk -F x '{ print $1 * $2 }' <<<"$size")

# run DIR SIZE RADIUS: renders into DIR, leaves the wall time in $seconds.
run() {
  mkdir -p "$1"
  local start end
  start=$(date +%s.%N)
  # The centre a third of a pixel row off i, at every depth.
  (cd "$1" && "$root/build/fathomlens" --one-shot --size "$2" --verbose info \
      --view "3${3#1}" 1 "$3" >report.txt 2>log.txt) || true
  end=$(date +%s.%N)
  seconds=$(awk "BEGIN { print $end - $start }")
}

printf '%-8s %-15s %9s %9s %9s %10s\n' radius deltas seconds fixed count ratio
base=""
for radius in 1e-280 1e-300 1e-1000 1e-4000; do
  run "$out/$radius-small" 32x18 "$radius"
  fixed=$seconds
  dir="$out/$radius"
  run "$dir" "$size" "$radius"
  deltas=$(grep -m 1 -o 'perturbation deltas: .*' "$dir/log.txt" | cut -d' ' -f3- || true)
  count=$(grep -m 1 'iterations per pixel' "$dir/log.txt" | sed -E 's/.*: ([0-9]+) represented.*/\1/')
  per=$(awk "BEGIN { print ($seconds - $fixed) / $pixels }")
  [[ -z "$base" ]] && base=$per
  printf '%-8s %-15s %9.2f %9.2f %9s %10.2f\n' "$radius" "$deltas" "$seconds" "$fixed" "$count" \
    "$(awk "BEGIN { print $per / $base }")"
done
echo "images and logs: $out"
