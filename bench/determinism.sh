#!/usr/bin/env bash
# The same view gives the same file on every run, whatever the load: each view is rendered
# RUNS times (default 5) with 8 renders at once (so that the machine is loaded by them
# and whatever else runs), on both pipelines, and the distinct files are counted (1 is
# right), with the slowest and fastest run. The views: the deep kfr benchmark fixtures
# and views whose passes once ended by chance (a reference that escaped early, the -2
# antenna tip at 1e-60, an off-centre tile of the 1e-50 view, a deep tile run cut by the
# tile cap, views inside period-doubling necks in fpxx and fp32).
# Renders are headless; with --window each draws in a window on the display (run it under
# xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" where there is none).
# Usage: bench/determinism.sh [--window] [RUNS]
# Environment: BENCH_OUT (folder for the pictures), BENCH_BIN (the binary to run).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kfr="$root/../shared/fixtures/params/kfr"
where=headless
if [ "${1:-}" = --window ]; then
  where=window
  shift
  [ -n "${DISPLAY:-}" ] || { echo "determinism: --window needs a display (DISPLAY)" >&2; exit 2; }
fi
runs=${1:-5}
out=${BENCH_OUT:-$(mktemp -d /tmp/fathomlens-determinism.XXXXXX)}
mkdir -p "$out"
"$root/tools/build"
export MESA_SHADER_CACHE_DISABLE=true
[ "$where" = window ] || unset DISPLAY
bin=${BENCH_BIN:-$root/build/fathomlens}
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores; $runs runs per view and pipeline, 8 at once, $where"
printf '%-22s %-9s %6s %9s %9s  %s\n' view pipeline files fastest slowest "report line"

# check NAME PIPELINE FILE ARGS...: starts the runs of one view, 8 renders at once over
# all views (a view's runs overlap the next view's); FILE is the picture to compare.
checked=()
check() {
  local name=$1 pipeline=$2 file=$3
  shift 3
  local dir="$out/$name-$pipeline" i
  rm -rf "$dir"
  mkdir -p "$dir"
  for ((i = 1; i <= runs; ++i)); do
    mkdir -p "$dir/$i"
    (
      cd "$dir/$i"
      start=$(date +%s.%N)
      "$bin" --pipeline "$pipeline" --name run "$@" >out.txt 2>err.txt || true
      echo "$(date +%s.%N) - $start" | bc >time.txt
    ) &
    while (($(jobs -rp | wc -l) >= 8)); do wait -n; done
  done
  checked+=("$name $pipeline $file")
}

# summary NAME PIPELINE FILE: the line of one view once its runs have ended.
summary() {
  local name=$1 pipeline=$2 file=$3 dir="$out/$1-$2"
  local files times line missing
  files=$(md5sum "$dir"/*/"$file" 2>/dev/null | cut -d' ' -f1 | sort -u | wc -l)
  missing=$((runs - $(ls "$dir"/*/"$file" 2>/dev/null | wc -l)))
  ((missing == 0)) || files="$files+${missing}none"
  times=$(cat "$dir"/*/time.txt | sort -n)
  line=$(sort -u "$dir"/*/out.txt | head -1)
  printf '%-22s %-9s %6s %8.1fs %8.1fs  %s\n' "$name" "$pipeline" "$files" \
    "$(head -1 <<<"$times")" "$(tail -1 <<<"$times")" "$line"
}

flat=(--view 0.3524438399347955489912564893 -0.3446374474873910796193803294 1e-15)
tip=(--view -1.999999999999999999999999999813142118511600795680616932777694844839492178427757619432 0 9.43391e-60)
neck32=(--view -1.250030426538651720080 2.631838078851360009075e-05 0.001953125)
for pipeline in compute feedback; do
  check escaped-reference "$pipeline" run_0000_00_00.ppm --one-shot --size 96x54 "${flat[@]}"
  check zoom-frame-55 "$pipeline" run_0055_00_00.ppm --zoom 60 --frames 55 --size 64x36 "${flat[@]}"
  check antenna-tip "$pipeline" run_0000_00_00.ppm --one-shot --size 64x36 "${tip[@]}"
  check tile-0-of-1e50 "$pipeline" run_0000_00_00.ppm --tile 3x3 --tiles 0 --size 320x180 \
    "$kfr/LegalizeAdulthood_benchmarks_1e50.kfr"
  FATHOMLENS_TILE_WORK=1000 check tile-cap-of-5e227 "$pipeline" run_0000_01_01.ppm --tile 2x2 \
    --size 32x18 "$kfr/LegalizeAdulthood_benchmarks_5e227.kfr"
  check neck-1e-400 "$pipeline" run_0000_00_00.ppm --one-shot --size 64x36 --view -0.75 0 1e-400
  check fp32-neck "$pipeline" run_0000_00_00.ppm --one-shot --size 96x54 "${neck32[@]}"
  for f in 1e14 1e50 5e113 5e227 4e533 1e1086; do
    check "kfr-$f" "$pipeline" run_0000_00_00.ppm --one-shot --size 160x90 \
      "$kfr/LegalizeAdulthood_benchmarks_$f.kfr"
  done
done
wait
for c in "${checked[@]}"; do summary $c; done
echo "pictures and logs: $out"
