#!/usr/bin/env bash
# Views past the double range against an independent reference: bench/deep_reference.cpp
# (the centre's orbit in MPFR, the pixels in 80-bit long double with rebasing, no
# approximation) renders each view at 160x90, fathomlens renders it one-shot, and the
# share of pixels within 16 in every channel is printed with both run times. The views:
# the 1e-1086 benchmark fixture's centre at 1e-300, 1e-330 and 1e-1000, and the
# seahorse centre at 1e-330. Right renders agree in at least 99.9 % of the pixels.
# Environment: BENCH_OUT (folder for the pictures, default a new temporary folder).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kfr="$root/../shared/fixtures/params/kfr/LegalizeAdulthood_benchmarks_1e1086.kfr"
out=${BENCH_OUT:-$(mktemp -d /tmp/fathomlens-deep-reference.XXXXXX)}
mkdir -p "$out"
"$root/tools/build"
g++ -O2 -std=c++17 -o "$out/deep_reference" "$root/bench/deep_reference.cpp" -lmpfr -lgmp -lpthread
export MESA_SHADER_CACHE_DISABLE=true

re=$(grep -a '^Re: ' "$kfr" | cut -c5- | tr -d '\r')
im=$(grep -a '^Im: ' "$kfr" | cut -c5- | tr -d '\r')
case "$im" in -*) im=${im#-} ;; *) im="-$im" ;; esac

printf '%-16s %10s %12s %10s\n' view reference fathomlens within16%
check() {
  local name=$1 cre=$2 cim=$3 radius=$4 t0 t1 t2
  t0=$(date +%s.%N)
  "$out/deep_reference" "$cre" "$cim" "$radius" 160 90 "$out/$name-reference.ppm" 1000000
  t1=$(date +%s.%N)
  (cd "$out" && "$root/build/fathomlens" --one-shot --size 160x90 --name "$name" \
      --view "$cre" "$cim" "$radius" >/dev/null 2>"$name.log")
  t2=$(date +%s.%N)
  printf '%-16s %9.1fs %11.1fs %10s\n' "$name" "$(awk "BEGIN { print $t1 - $t0 }")" \
    "$(awk "BEGIN { print $t2 - $t1 }")" \
    "$("$out/deep_reference" --compare "$out/${name}_0000_00_00.ppm" "$out/$name-reference.ppm")"
}
check kfr-1e-300 "$re" "$im" 1e-300
check kfr-1e-330 "$re" "$im" 1e-330
check kfr-1e-1000 "$re" "$im" 1e-1000
check seahorse-1e-330 -0.743643887037151 0.131825904205330 1e-330
echo "pictures and logs: $out"
