#!/usr/bin/env bash
# How a render's time grows with the picture's size and with the depth, in one run, so
# that a user can predict a render's time: one-shot wall time (headless, the default look
# also for the kfr file, whose colouring would add its own cost; Mesa's shader
# cache warm: the first render of each method fills it untimed), median of BENCH_RUNS.
#   size:  the seahorse at 1e-10 (fp64) and the 1e-50 kfr benchmark (perturbation) at
#          320x180, 640x360, 1280x720, 1920x1080 and 3840x2160;
#   depth: one neighbourhood of the Misiurewicz point i (self-similar there, so the
#          pictures look alike at every depth) at 1280x720 from 1e-20 to 1e-4000, doubles
#          to 1e-290 and extended range past it.
# Prints a Markdown table: view, size, radius, seconds, seconds per megapixel, passes and
# the report line's iterations (the largest count of an escaped pixel).
# Environment: BENCH_RUNS (default 1), BENCH_SIZES and BENCH_DEPTHS (space-separated lists
# instead of the defaults), BENCH_OUT (folder for images and logs, default a new temporary
# folder). Without a display the program renders headless.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${BENCH_RUNS:-1}
sizes=(${BENCH_SIZES:-320x180 640x360 1280x720 1920x1080 3840x2160})
depths=(${BENCH_DEPTHS:-1e-20 1e-50 1e-100 1e-300 1e-1000 1e-4000})
params=${BENCH_PARAMS:-$root/../shared/fixtures/params}
out=${BENCH_OUT:-$(mktemp -d /tmp/fathomlens-cost-growth.XXXXXX)}
mkdir -p "$out"
"$root/tools/build" >&2
export MESA_SHADER_CACHE_DIR="$out/shader-cache"
unset DISPLAY

# run DIR SIZE VIEW...: one render into DIR; its wall time in $seconds.
run() {
  local dir=$1 size=$2 start end
  shift 2
  mkdir -p "$dir"
  start=$(date +%s%N)
  (cd "$dir" && "$root/build/fathomlens" --one-shot --size "$size" --verbose info \
    --palette classic --name cost "$@" >report.txt 2>log.txt) || echo "cost-growth: exit status $? in $dir" >&2
  end=$(date +%s%N)
  seconds=$(awk -v ns=$((end - start)) 'BEGIN { printf "%.3f", ns / 1e9 }')
}

# row NAME SIZE RADIUS VIEW...: the median of $runs renders, printed as a table row.
row() {
  local name=$1 size=$2 radius=$3 times=() i dir
  shift 3
  dir="$out/$name-$size-$radius"
  run "$dir/first" "$size" "$@"
  for ((i = 0; i < runs; ++i)); do
    run "$dir/run$i" "$size" "$@"
    times+=("$seconds")
  done
  local median passes iters
  median=$(printf '%s\n' "${times[@]}" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
  passes=$(grep -o 'took passes: [0-9]*' "$dir/run0/log.txt" | awk '{ print $3 }' || true)
  iters=$(awk -F, '{ printf "%d", $4 + 0.999 }' "$dir/run0/report.txt")
  printf '| %s | %s | %s | %s | %s | %s | %s |\n' "$name" "$size" "$radius" "$median" \
    "$(awk -v s="$median" -v wh="$size" 'BEGIN { split(wh, d, "x"); printf "%.3f", s / (d[1] * d[2] / 1e6) }')" \
    "${passes:-1}" "$iters"
}

echo '| view | size | radius | seconds | s/Mpixel | passes | iterations |'
echo '|---|---|---|---|---|---|---|'
for size in "${sizes[@]}"; do
  row seahorse "$size" 1e-10 --view -0.743643887037151 0.131825904205330 1e-10
done
for size in "${sizes[@]}"; do
  row kfr1e50 "$size" 2e-50 "$params/kfr/LegalizeAdulthood_benchmarks_1e50.kfr"
done
for radius in "${depths[@]}"; do
  # The centre a third of a pixel row off i, at every depth.
  row i 1280x720 "$radius" --view "3${radius#1}" 1 "$radius"
done
echo "seconds: one-shot wall time, median of $runs; images and logs: $out"
