#!/usr/bin/env bash
# The CPU work before a deep render's first step, part by part (bench/first_reference.cpp,
# built here against the program's core library): the box period search, the nucleus
# refinement, the reference orbit and its approximation table, each the median of RUNS
# runs, for deep views within the double range (the orbit as the double path takes it)
# at SIZE. The machine's load is printed too: the
# search and the refinement run on several threads.
# Usage: bench/first-reference.sh [SIZE [RUNS]]   (default 320x180 and 5)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
params="$root/../shared/fixtures/params"
"$root/tools/build"
bin=$(mktemp /tmp/fathomlens-first-reference.XXXXXX)
trap 'rm -f "$bin"' EXIT
g++ -O2 -std=c++17 -I"$root/src" -o "$bin" "$root/bench/first_reference.cpp" \
  "$root/build/libfl_core.a" -lmpfr -lgmp -lpng -lpthread
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
"$bin" "${1:-320x180}" "${2:-5}" "$params/kfr/LegalizeAdulthood_benchmarks_1e50.kfr" \
  "$params/kfr/LegalizeAdulthood_benchmarks_5e113.kfr" \
  "$params/mdz/jwm-art-net_polyp.mdz" "$params/mdz/jwm-art-net_deep_embedded_julia.mdz"
