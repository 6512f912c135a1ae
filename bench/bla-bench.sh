#!/usr/bin/env bash
# Deep renders with rebasing and bilinear approximation (the default) against the series
# approximation with glitch passes (--series), on the same build: the 1e-50 kfr view at
# BENCH_SMALL (default 320x180) both ways in one run, with the speed-up, then the same view
# and the 1.4e-39 view of the mdz fixtures with the default path at BENCH_SIZE (default
# 1280x720). Prints per render the wall time, the passes, the iterations per pixel
# represented and computed, and the report line. Runs headless, as a user without a
# display does, with Mesa's shader cache as users have it: a fresh cache folder, whose
# first ("cold") run of each path compiles the shaders and is shown apart; the small
# renders' times are the median of BENCH_RUNS (default 3) runs after it. The machine's
# load is printed too: software OpenGL spreads the compute pipeline's steps over every
# core, so other work on the machine slows them.
# Environment: BENCH_OUT (folder for images and logs, default a new temporary folder).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
params="$root/../shared/fixtures/params"
kfr="$params/kfr/LegalizeAdulthood_benchmarks_1e50.kfr"
mdz="$params/mdz/jwm-art-net_deep_embedded_julia.mdz"
small=${BENCH_SMALL:-320x180}
size=${BENCH_SIZE:-1280x720}
out=${BENCH_OUT:-$(mktemp -d /tmp/fathomlens-bla-bench.XXXXXX)}
mkdir -p "$out"
"$root/tools/build"
runs=${BENCH_RUNS:-3}
unset MESA_SHADER_CACHE_DISABLE MESA_GLSL_CACHE_DISABLE
export MESA_SHADER_CACHE_DIR="$out/shader-cache"
rm -rf "$MESA_SHADER_CACHE_DIR"

# As a user without a display runs it: headless through EGL, no X server.
runner=(env -u DISPLAY)

# render NAME SIZE ARGS...: prints the line and leaves the seconds in $seconds.
render() {
  local name=$1 at=$2
  shift 2
  local dir="$out/$name"
  mkdir -p "$dir"
  local start end
  start=$(date +%s.%N)
  (cd "$dir" && "${runner[@]}" "$root/build/fathomlens" --one-shot --size "$at" \
      --verbose info "$@" >report.txt 2>log.txt) || true
  end=$(date +%s.%N)
  seconds=$(awk "BEGIN { print $end - $start }")
  local report passes iters
  report=$(tail -n 1 "$dir/report.txt")
  passes=$(echo "$report" | cut -d, -f8)
  iters=$(grep -m 1 -o '[0-9]* represented.*computed' "$dir/log.txt" |
          sed 's/ (escaped pixels), at most / \/ /; s/ represented//; s/ computed//' || true)
  printf '%-22s %9s %9.2f %6s %18s  %s\n' "$name" "$at" "$seconds" "${passes:--}" \
    "${iters:--}" "$report"
}

# median NAME ARGS...: the cold run, then $runs runs; leaves their median in $seconds.
median() {
  local name=$1 times=() i
  shift
  render "$name-cold" "$small" "$@"
  for ((i = 0; i < runs; ++i)); do
    render "$name" "$small" "$@"
    times+=("$seconds")
  done
  seconds=$(printf '%s\n' "${times[@]}" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
}

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
printf '%-22s %9s %9s %6s %18s  %s\n' render size seconds passes "iters repr/comp" "report line"
median kfr-1e50-series --series "$kfr"
series=$seconds
median kfr-1e50-bla "$kfr"
bla=$seconds
echo "median of $runs after the cold run: --series $series s, rebasing $bla s"
echo "speed-up at $small: $(awk "BEGIN { printf \"%.1f\", $series / $bla }")x"
render kfr-1e50-bla-large "$size" "$kfr"
render mdz-1.4e-39-bla-large "$size" "$mdz"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "images and logs: $out"
