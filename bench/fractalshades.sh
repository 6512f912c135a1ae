#!/usr/bin/env bash
# fathomlens beside Fractalshades, a CPU deep-zoom peer (perturbation with chained
# bilinear approximation, numba, all threads), on six views from 1e-10 to 4e-533 on the
# same pixel grid with the same iteration limit, alternating run by run. fathomlens:
# whole-process wall time of a one-shot, headless, Mesa's shader cache warm (its first
# run, which fills the cache and gives the view and the iteration limit, is not timed).
# The peer at its fair best: its default BLA epsilon, all threads, and only its renders
# after the first in one process (its numba kernels compile in every process, which a
# GUI user pays once): one process per view renders the view once small to compile, then
# once per run, timed from the view set-up to the raw results. Prints both medians, the
# ratio fathomlens/peer and "same", the share of pixels of the two pictures within 16 in
# every channel (fathomlens in its default look, not a kfr file's colouring, and the
# peer's shaded here as that look shades, by distance estimate).
#
# Usage: bench/fractalshades.sh [view ...]
#   views: seahorse peanuts kfr5e113 kfr1e50 kfr4e533 kfr5e227 (all by default)
# Environment:
#   BENCH_SIZE       image size (default 1280x720)
#   BENCH_RUNS       runs per program and view (default 3)
#   BENCH_OUT        folder for images and logs (default a new temporary folder)
#   BENCH_PEER_SRC   the peer's source tarball (default ../shared/peers/ beside the checkout)
#   BENCH_PEER_VENV  the peer's virtual environment (default /var/tmp/fathomlens-fractalshades)
#   BENCH_BASELINE   another fathomlens binary (an earlier build, say) to time in the same
#                    runs, alternating with this one: two more columns, its median and its
#                    ratio to the peer
# Installs the peer on first use: Debian's numba, numpy, gmpy2 and build packages, then
# the peer from its tarball into the virtual environment (never into the checkout).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
size=${BENCH_SIZE:-1280x720}
runs=${BENCH_RUNS:-3}
out=${BENCH_OUT:-$(mktemp -d /tmp/fathomlens-fractalshades.XXXXXX)}
peer_src=${BENCH_PEER_SRC:-$root/../shared/peers/fractalshades-1.2.1-src.tgz}
venv=${BENCH_PEER_VENV:-/var/tmp/fathomlens-fractalshades}
baseline=${BENCH_BASELINE:-}
[[ -z $baseline || -x $baseline ]] || { echo "fractalshades: no program at $baseline" >&2; exit 1; }
params=${BENCH_PARAMS:-$root/../shared/fixtures/params}
width=${size%x*}
height=${size#*x}
mkdir -p "$out"

install_peer() {
  [[ -x $venv/bin/python3 ]] && "$venv/bin/python3" -c 'import fractalshades' 2>/dev/null &&
    return 0
  local packages=(python3-venv python3-numba python3-numpy python3-gmpy2 python3-mpmath
    python3-pil cython3 libgmp-dev libmpfr-dev libmpc-dev python3-dev) missing=() p as_root=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
  done
  [[ $(id -u) -eq 0 ]] || as_root=(sudo)
  if [[ ${#missing[@]} -gt 0 ]]; then
    echo "fractalshades: installing ${missing[*]}" >&2
    # Another install may hold the dpkg lock: wait for it.
    local try
    for try in 1 2 3 4 5 6 7 8 9 10; do
      DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq \
        --no-install-recommends "${missing[@]}" >&2 && break
      [[ $try -lt 10 ]] || return 1
      sleep 20
    done
  fi
  [[ -f $peer_src ]] || { echo "fractalshades: no source tarball at $peer_src" >&2; return 1; }
  echo "fractalshades: installing $(basename "$peer_src") into $venv" >&2
  local unpacked
  unpacked=$(mktemp -d /tmp/fathomlens-fractalshades-src.XXXXXX)
  tar xzf "$peer_src" -C "$unpacked"
  rm -rf "$venv"
  # Debian's python (not one from PATH), so that its numba and numpy are seen.
  /usr/bin/python3 -m venv --system-site-packages "$venv"
  "$venv/bin/pip" install -q --no-build-isolation --no-deps --no-index "$unpacked"/* >&2
  rm -rf "$unpacked"
}

"$root/tools/build" >&2
install_peer

# A view is a parameter file or "--view RE IM RADIUS"; fathomlens's log gives the peer
# the centre and radius fathomlens draws (a kfr file's imaginary axis points down).
declare -A views=(
  [seahorse]="--view -0.743643887037151 0.131825904205330 1e-10"
  [peanuts]="--view -1.94027658588345321091739528561871158285329803755715228746270703125 -0.00015063432290237573328275931307447270339596507504722367456943365 1.4693679385319117e-39"
  [kfr5e113]="$params/kfr/LegalizeAdulthood_benchmarks_5e113.kfr"
  [kfr1e50]="$params/kfr/LegalizeAdulthood_benchmarks_1e50.kfr"
  [kfr4e533]="$params/kfr/LegalizeAdulthood_benchmarks_4e533.kfr"
  [kfr5e227]="$params/kfr/LegalizeAdulthood_benchmarks_5e227.kfr"
)
order=(seahorse peanuts kfr5e113 kfr1e50 kfr4e533 kfr5e227)
[[ $# -gt 0 ]] && order=("$@")

# Runs fathomlens (or program $3) on view $2 in folder $1 and prints its wall time in
# seconds.
fathomlens_run() {
  local dir=$1 program=${3:-$root/build/fathomlens} start end status=0
  mkdir -p "$dir"
  start=$(date +%s%N)
  # shellcheck disable=SC2086  # the view is a file or three words
  (cd "$dir" && env -u DISPLAY MESA_SHADER_CACHE_DIR="$cache" "$program" \
    --one-shot --size "$size" --verbose info --palette classic --name fl $2 >report.txt \
    2>log.txt) || status=$?
  end=$(date +%s%N)
  [[ $status -eq 0 ]] || echo "fractalshades: fathomlens exit status $status in $dir" >&2
  awk -v ns=$((end - start)) 'BEGIN { printf "%.3f", ns / 1e9 }'
}

median() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

# The share of pixels of two PPM pictures within 16 of each other in every channel.
agreement() {
  "$venv/bin/python3" - "$1" "$2" <<'PY'
import sys
import numpy as np
def pixels(path):
    data = open(path, 'rb').read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace(): at += 1
        if data[at:at + 1] == b'#':
            at = data.index(b'\n', at)
            continue
        end = at
        while not data[end:end + 1].isspace(): end += 1
        fields.append(data[at:end])
        at = end
    return np.frombuffer(data[at + 1:], dtype=np.uint8).astype(int).reshape(-1, 3)
a, b = pixels(sys.argv[1]), pixels(sys.argv[2])
same = (np.abs(a - b).max(axis=1) <= 16).mean() if a.shape == b.shape else 0
print("%.4f" % same)
PY
}

printf '%-9s %10s %8s %10s %8s %6s %8s %10s' view fathomlens passes peer ratio same \
  radius iters
[[ -z $baseline ]] && echo || printf ' %10s %8s\n' baseline ratio
for name in "${order[@]}"; do
  view=${views[$name]}
  dir="$out/$name"
  cache="$dir/shader-cache"
  rm -rf "$dir"
  mkdir -p "$dir"
  fathomlens_run "$dir/first" "$view" >/dev/null
  [[ -z $baseline ]] || fathomlens_run "$dir/baseline-first" "$view" "$baseline" >/dev/null
  log="$dir/first/log.txt"
  # The view listing: the first lines ending in " +", " i" and " @".
  re=$(awk '$NF == "+" { print $(NF - 1); exit }' "$log")
  im=$(awk '$NF == "i" { print $(NF - 1); exit }' "$log")
  radius=$(awk '$NF == "@" { print $(NF - 1); exit }' "$log")
  iters=$(awk -F, '{ printf "%d", $4 + 0.999 }' "$dir/first/report.txt")
  [[ -n $re && -n $im && -n $radius && $iters -gt 0 ]] ||
    { echo "fractalshades: no view in $log" >&2; exit 1; }

  # The peer answers "seconds T" for every "render" line it reads.
  coproc peer { "$venv/bin/python3" "$root/bench/fractalshades_peer.py" "$dir/peer" "$width" \
    "$height" "$re" "$im" "$radius" "$iters" 2>"$dir/peer-log.txt"; }
  mkdir -p "$dir/peer"
  fl_times=()
  peer_times=()
  base_times=()
  for ((i = 0; i < runs; ++i)); do
    fl_times+=("$(fathomlens_run "$dir/run$i" "$view")")
    [[ -z $baseline ]] || base_times+=("$(fathomlens_run "$dir/baseline$i" "$view" "$baseline")")
    answer=
    # A peer that failed has closed its pipes (and bash has unset them).
    if [[ -n ${peer[1]:-} ]] && { echo render >&"${peer[1]}"; } 2>/dev/null; then
      read -r _ answer <&"${peer[0]}" || true
    fi
    [[ -n $answer ]] || { echo "fractalshades: the peer failed, see $dir/peer-log.txt" >&2; exit 1; }
    peer_times+=("$answer")
  done
  [[ -z ${peer[1]:-} ]] || eval "exec ${peer[1]}>&-"
  wait "${peer_PID:-}" 2>/dev/null || true
  passes=$(grep -o 'took passes: [0-9]*' "$dir/run0/log.txt" | awk '{ print $3 }' || true)
  fl=$(median "${fl_times[@]}")
  fs=$(median "${peer_times[@]}")
  printf '%-9s %10s %8s %10s %8s %6s %8s %10s' "$name" "$fl" "${passes:-1}" "$fs" \
    "$(awk -v a="$fl" -v b="$fs" 'BEGIN { printf "%.2f", a / b }')" \
    "$(agreement "$dir/run0/fl_0000_00_00.ppm" "$dir/peer/peer.ppm")" \
    "$(awk -v r="$radius" 'BEGIN { split(tolower(r), p, "e"); printf "%.2ge%d", p[1], p[2] }')" \
    "$iters"
  if [[ -z $baseline ]]; then
    echo
  else
    base=$(median "${base_times[@]}")
    printf ' %10s %8s\n' "$base" "$(awk -v a="$base" -v b="$fs" 'BEGIN { printf "%.2f", a / b }')"
  fi
done
echo "seconds: fathomlens whole-process wall time, the peer's render after its first in one" \
  "process; medians of $runs; images and logs: $out"
