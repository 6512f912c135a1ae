#!/usr/bin/env bash
# A randomized soak against the independent reference (bench/deep_reference.cpp): seeded
# random views (bench/soak_views.cpp: boundary views from 1e-3 to past 1e-1000, flat views
# to 1e-4000, component interiors, period-doubling necks) rendered one-shot at small and
# odd sizes on both pipelines, some with --series or --no-approx, some as 2x2 tile runs
# (joined and held against the one-shot of the whole view) and some as --zoom frames.
# Each render runs twice under a time cap; a view fails when fewer than 99.9 % of its
# pixels are within 16 of the reference, when the two runs' files differ, when the run
# hits the cap, crashes or exits non-zero, or when its status is not ok.
#
#   bench/soak.sh [COUNT [FIRST]]   views FIRST to FIRST+COUNT-1 (default 40 from 0)
# Environment: SOAK_SEED (default 1), SOAK_OUT (folder, default a new temporary one),
# SOAK_JOBS (views at a time, default 3), SOAK_CAP (seconds a render, default 120).
# Prints one line a view and ends with the failures; the pictures, logs and each view's
# command stay in SOAK_OUT.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
count=${1:-40}
first=${2:-0}
seed=${SOAK_SEED:-1}
out=${SOAK_OUT:-$(mktemp -d /tmp/fathomlens-soak.XXXXXX)}
jobs=${SOAK_JOBS:-3}
export SOAK_CAP=${SOAK_CAP:-120}
mkdir -p "$out"
out=$(cd "$out" && pwd)
"$root/tools/build" fathomlens >&2
cp "$root/build/fathomlens" "$out/fathomlens" # a rebuild during the soak changes nothing
g++ -O2 -std=c++17 -o "$out/deep_reference" "$root/bench/deep_reference.cpp" -lmpfr -lgmp -lpthread
g++ -O2 -std=c++17 -o "$out/soak_views" "$root/bench/soak_views.cpp" -lmpfr -lgmp
unset DISPLAY

# The deep parameter files' centres and radii (kfr's Im is stored negated).
for f in 1e14 1e50 5e113 5e227 4e533 1e1086; do
  k="$root/../shared/fixtures/params/kfr/LegalizeAdulthood_benchmarks_$f.kfr"
  [ -f "$k" ] || continue
  re=$(grep -a '^Re: ' "$k" | cut -c5- | tr -d '\r')
  im=$(grep -a '^Im: ' "$k" | cut -c5- | tr -d '\r')
  case "$im" in -*) im=${im#-} ;; *) im="-$im" ;; esac
  z=$(grep -a '^Zoom: ' "$k" | cut -c7- | tr -d '\r')
  echo "$re $im $(awk -v z="$z" 'BEGIN { split(tolower(z), p, "e"); printf "%se%d", 2 / p[1], -p[2] }')"
done >"$out/fixtures.txt"
"$out/soak_views" views "$seed" $((first + count)) "$out/fixtures.txt" | tail -n +$((first + 1)) |
  awk -v first="$first" '{ print first + NR - 1, $0 }' >"$out/views.txt"

one() {
  local id=$1 kind=$2 re=$3 im=$4 radius=$5 iters=$6 out=$7 bin=$8
  local sizes=(64x36 96x54 64x36 33x17 96x54 64x36 96x54)
  local size=${sizes[id % 7]} pipeline=compute mode=(--one-shot) opts=() note=""
  [ $((id % 2)) -eq 1 ] && pipeline=feedback
  local deep=$(awk -v r="$radius" 'BEGIN { split(tolower(r), p, "e"); print (p[2] + 0 < -289) }')
  if [ "$deep" = 0 ] && [ $((id % 6)) -eq 4 ]; then opts=(--series); fi
  if [ "$deep" = 0 ] && [ $((id % 6)) -eq 5 ]; then opts=(--no-approx); fi
  if [ $((id % 11)) -eq 3 ]; then mode=(--tile 2x2) size=32x18; fi
  if [ $((id % 13)) -eq 6 ]; then # a zoom frame: radius 128 / 2^F about the centre
    local f=$((id % 40 + 10))
    mode=(--zoom $((f + 1)) --frames $f)
    radius=$(awk -v f="$f" 'BEGIN { printf "%.17g", 128 / 2 ^ f }')
  fi
  local w=${size%x*} h=${size#*x} cols=1 rows=1
  [ "${mode[0]}" = --tile ] && cols=2 rows=2
  local W=$((w * cols)) H=$((h * rows)) stem="$out/v$id"
  local cmd=(timeout "$SOAK_CAP" "$bin" "${mode[@]}" --size "$size" --pipeline "$pipeline"
    "${opts[@]}" --view "$re" "$im" "$radius")
  printf '%q ' "${cmd[@]}" >"$stem.cmd"
  local rc=0 rc2=0 t0 t1 report
  t0=$(date +%s.%N)
  (cd "$out" && "${cmd[@]}" --name "v$id-a" >"v$id-a.out" 2>"v$id-a.log") || rc=$?
  t1=$(date +%s.%N)
  (cd "$out" && "${cmd[@]}" --name "v$id-b" >"v$id-b.out" 2>"v$id-b.log") || rc2=$?
  report=$(tail -n 1 "$stem-a.out" | tr -d '\n')
  local frame=0000
  [ "${mode[0]}" = --zoom ] && frame=$(printf '%04d' "${mode[3]}")
  local files=() same=yes
  for r in $(seq 0 $((rows - 1))); do
    for c in $(seq 0 $((cols - 1))); do
      local n=$(printf '%s_%02d_%02d.ppm' "$frame" "$r" "$c")
      files+=("$stem-a_$n")
      cmp -s "$stem-a_$n" "$stem-b_$n" 2>/dev/null || same=no
    done
  done
  local pic="$stem-a.ppm" share=missing whole=""
  if [ $rc -eq 0 ] && [ -f "${files[0]}" ]; then
    if [ $cols -gt 1 ]; then
      "$out/soak_views" join $cols $rows "$pic" "${files[@]}"
      # the one-shot of the whole view, against the joined tiles
      (cd "$out" && timeout "$SOAK_CAP" "$bin" --one-shot --size "${W}x$H" --pipeline "$pipeline" \
        "${opts[@]}" --view "$re" "$im" "$radius" --name "v$id-w" >/dev/null 2>"v$id-w.log") &&
        whole=$("$out/deep_reference" --compare "$pic" "$stem-w_0000_00_00.ppm") || whole=failed
    else
      cp "${files[0]}" "$pic"
    fi
    "$out/deep_reference" "$re" "$im" "$radius" "$W" "$H" "$stem-ref.ppm" "$iters"
    share=$("$out/deep_reference" --compare "$pic" "$stem-ref.ppm")
  fi
  # every report line of both runs (one a tile) must say ok
  local status=$(cat "$stem-a.out" "$stem-b.out" | cut -d, -f2 | sort -u | paste -sd/)
  local bad=""
  [ $rc -eq 124 ] || [ $rc2 -eq 124 ] && bad+=" timeout"
  [ $rc -ne 0 ] && [ $rc -ne 124 ] && bad+=" exit$rc"
  [ $rc2 -ne 0 ] && [ $rc2 -ne 124 ] && bad+=" second-exit$rc2"
  [ "$same" = no ] && bad+=" differ"
  [ "$status" != ok ] && bad+=" status:$status"
  [ "$share" = missing ] || awk -v s="$share" 'BEGIN { exit !(s < 99.9) }' && bad+=" picture"
  [ -n "$whole" ] && { [ "$whole" = failed ] || awk -v s="$whole" 'BEGIN { exit !(s < 99.9) }'; } &&
    bad+=" tiles"
  printf '%s %s %s %s %s %s share=%s%s flat=%s time=%.1fs report=%s%s\n' "$id" "$kind" \
    "$radius" "$size" "$pipeline" "${mode[*]} ${opts[*]}" "$share" "${whole:+ tiles-vs-whole=$whole}" \
    "$("$out/soak_views" flat "$pic" 2>/dev/null || echo -)" \
    "$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')" "$report" "${bad:+ FAIL:$bad}"
}
export -f one
xargs -P "$jobs" -L 1 bash -c 'one "$@" '"$out"' '"$out"'/fathomlens' _ <"$out/views.txt" |
  tee "$out/results.txt"
echo "failures ($(grep -c FAIL "$out/results.txt" || true) of $(wc -l <"$out/results.txt")):"
grep FAIL "$out/results.txt" | while read -r id rest; do
  echo "view $id: $(cat "$out/v$id.cmd")" | sed "s|$out/fathomlens|build/fathomlens|"
done
echo "pictures, logs and commands: $out"
