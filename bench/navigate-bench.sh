#!/usr/bin/env bash
# Navigation in a real window on a private Xvfb server, as a user meets it: for each view
# the time from a click (zoom in by √2 at the window's centre) to the first visible change
# (the title, drawn with the kept picture in the same turn, shows the new view), to the
# coarse preview on screen (its log line, written as it is shown; '-' where the render was
# forecast short and showed none) and to the end of the render, and the one-shot time of
# the zoomed view for comparison, with the ratio of the
# two and the same for the CPU time each render took (over every thread: what it cost the
# machine, which other work on it stretches far less than the wall time); then J pressed
# from the whole set until the window shows a minibrot of period 1000 or more below 1e-100,
# with the presses counted. Prints the load of the machine too (software OpenGL spreads the
# steps over every core: other work slows them).
#   bench/navigate-bench.sh [whole] [seahorse] [kfr-1e-50] [kfr-1e-300] [i-1e-1000]
#                           [kfr-1e-1086] [dive]      (the parts named; default all)
# Environment: BENCH_SIZE (default 1280x720), BENCH_OUT (folder for logs), BENCH_BINARY
# (the program to run; default: build it here).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
params="$root/../shared/fixtures/params"
size=${BENCH_SIZE:-1280x720}
out=${BENCH_OUT:-$(mktemp -d /tmp/fathomlens-navigate-bench.XXXXXX)}
mkdir -p "$out"
if [[ -n ${BENCH_BINARY:-} ]]; then
  bin=$(realpath "$BENCH_BINARY")  # the one-shots run in the logs folder
else
  "$root/tools/build"
  bin="$root/build/fathomlens"
fi
echo "load: $(cut -d' ' -f1-3 /proc/loadavg), size $size, logs in $out"

# A private server on a free display, which it reports once it listens.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -noreset 3>"$out/display" >"$out/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 100); do [[ -s $out/display ]] && break; sleep 0.05; done
export DISPLAY=:$(cat "$out/display")

now() { date +%s.%N; }
title() { xdotool getwindowname "$1" 2>/dev/null || true; }
# Waits until the log holds the text n times; false after 600 s.
wait_log() {
  local log=$1 text=$2 n=$3 deadline=$(($(date +%s) + 600))
  while (($(grep -c -F -- "$text" "$log" || true) < n)); do
    (($(date +%s) < deadline)) || return 1
    sleep 0.01
  done
}
window_of() {
  local w=""
  for _ in $(seq 200); do
    w=$(xdotool search --onlyvisible --name '^fathomlens' 2>/dev/null | head -1 || true)
    [[ -n $w ]] && break
    sleep 0.05
  done
  xdotool windowfocus --sync "$w"
  echo "$w"
}

# shellcheck source=bench/kfr_view.sh
. "$root/bench/kfr_view.sh"

printf '%-14s %12s %12s %12s %12s %7s %10s %10s %7s\n' view click-change preview interactive one-shot ratio \
  cpu-inter cpu-one cpu-rat
# The parts named on the command line (view names, dive), or all.
wanted=("$@")
want() { ((${#wanted[@]} == 0)) || [[ " ${wanted[*]} " == *" $1 "* ]]; }
click_view() {
  local name=$1
  shift
  want "$name" || return 0
  local log="$out/$name.log"
  "$bin" --interactive --size "$size" --verbose info "$@" >"$out/$name.out" 2>"$log" &
  local app=$!
  local w
  w=$(window_of)
  wait_log "$log" "INFO	done in " 1
  local before after t0 t1 t2
  before=$(title "$w")
  local w2=${size%x*} h2=${size#*x}
  xdotool mousemove --window "$w" --sync $((w2 / 2)) $((h2 / 2))
  # xdotool's click returns some 0.1 s after the press it sends: the title is watched
  # meanwhile.
  t0=$(now)
  xdotool click 1 &
  while after=$(title "$w"); [[ $after == "$before" ]]; do :; done
  t1=$(now)
  # A render forecast short shows no preview (its log says so as it starts).
  local previewed=1 deadline=$(($(date +%s) + 600))
  while (($(grep -c -F "INFO	coarse preview: " "$log" || true) < 2)); do
    if grep -q -F "INFO	no coarse preview: " "$log"; then previewed=0; break; fi
    (($(date +%s) < deadline)) || break
    sleep 0.01
  done
  t2=$(now)
  wait $!
  wait_log "$log" "INFO	done in " 2
  local inter inter_cpu
  inter=$(grep "INFO	done in " "$log" | tail -1 | awk '{print $4}')
  inter_cpu=$(grep "INFO	done in " "$log" | tail -1 | awk '{print $(NF-3)}')
  local view
  xdotool key c
  wait_log "$log" "--view " 1
  view=$(grep -- "^--view " "$log" | tail -1)
  xdotool key q
  wait "$app" || true
  # shellcheck disable=SC2086
  local done one one_cpu
  done=$(cd "$out" && env -u DISPLAY "$bin" --one-shot --size "$size" --verbose info --name "$name" $view 2>&1 |
         grep "INFO	done in ")
  one=$(echo "$done" | awk '{print $4}')
  one_cpu=$(echo "$done" | awk '{print $(NF-3)}')
  local shown=-
  ((previewed)) && shown=$(printf '%.3fs' "$(echo "$t2 - $t0" | bc)")
  printf '%-14s %11.3fs %12s %11.2fs %11.2fs %7.2f %9.2fs %9.2fs %7.2f\n' "$name" \
    "$(echo "$t1 - $t0" | bc)" "$shown" "$inter" "$one" \
    "$(echo "$inter / $one" | bc -l)" "$inter_cpu" "$one_cpu" "$(echo "$inter_cpu / $one_cpu" | bc -l)"
}

click_view whole --view -0.75 0 2
click_view seahorse --view -0.743643887037151 0.131825904205330 1e-10
click_view kfr-1e-50 "$params/kfr/LegalizeAdulthood_benchmarks_1e50.kfr"
# shellcheck disable=SC2046
click_view kfr-1e-300 $(kfr_view "$params/kfr/LegalizeAdulthood_benchmarks_4e533.kfr" 1e-300)
click_view i-1e-1000 --view 3e-1000 1 1e-1000
click_view kfr-1e-1086 "$params/kfr/LegalizeAdulthood_benchmarks_1e1086.kfr"

# J from the whole set until the title shows a period of 1000 or more below 1e-100.
want dive || exit 0
log="$out/dive.log"
"$bin" --interactive --size "$size" --verbose info --view -0.75 0 2 >"$out/dive.out" 2>"$log" &
app=$!
w=$(window_of)
wait_log "$log" "INFO	done in " 1
presses=0
t0=$(now)
while ((presses < 20)); do
  presses=$((presses + 1))
  xdotool key j
  wait_log "$log" "Newton zoom: " $((2 * presses)) || break
  line=$(grep "NOTICE	Newton zoom: period" "$log" | tail -1)
  period=$(echo "$line" | sed 's/.*period \([0-9]*\),.*/\1/')
  size_e=$(echo "$line" | sed 's/.*size [0-9.]*e\([-+][0-9]*\)$/\1/')
  echo "press $presses: period $period, size 1e$size_e"
  if ((period >= 1000 && size_e < -100)); then break; fi
done
# The last level's render: over once the title shows no pass (J presses abandon the
# renders of the levels passed through).
sleep 0.5
while [[ $(title "$w") == *", pass "* || $(title "$w") == *"searching"* ]]; do sleep 0.1; done
t1=$(now)
xdotool key q
wait "$app" || true
printf 'J presses from the whole set to period >= 1000 below 1e-100: %d (%.1f s, the last render included)\n' \
  "$presses" "$(echo "$t1 - $t0" | bc)"
