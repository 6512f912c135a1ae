#!/usr/bin/env bash
# fathomlens beside two Mandelbrot renderers from Debian, XaoS and FractalNow, on the same
# views in one run: whole-process wall time, median of BENCH_RUNS runs each, and the
# ratios fathomlens/peer, for fathomlens's compute pipeline (the default) and its
# transform-feedback pipeline; "same" is the share of pixels of the two pipelines'
# pictures within 16 of each other. fathomlens runs as a user without a display runs it:
# headless, no X server, with Mesa's shader cache as users have it (in a fresh folder per
# view, so that "cold" times the first run, which compiles the shaders, and the medians
# the runs after it). The peers iterate the whole set to 1000 iterations, the usual limit
# for it (fathomlens has no limit to set: it decides by itself how far to go); on the
# other views they get the largest iteration count of fathomlens's report line as their
# limit, so that all of them go as deep. FractalNow computes every pixel (no
# interpolation), in multiple precision for the deep view. XaoS has no deep zoom, so it
# sits out the deep view.
#
# Usage: bench/peers.sh [view ...]     views: whole seahorse deep (all by default)
# Environment:
#   BENCH_SIZE      image size (default 1280x720)
#   BENCH_RUNS      runs per program and view (default 3)
#   BENCH_DEEP_CAP  seconds a peer's deep-view run may take (default 120); a run cut off
#                   there counts as ">cap" and is not repeated
#   BENCH_THREADS   threads for the peers (default: all cores)
#   BENCH_ITERS     the peers' iteration limit on every view instead of 1000 on the
#                   whole set and fathomlens's figure on the others
#   BENCH_OUT       folder for images and logs (default a new temporary folder)
# Installs the peers (Debian packages xaos, fractalnow) when they are missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
size=${BENCH_SIZE:-1280x720}
runs=${BENCH_RUNS:-3}
deep_cap=${BENCH_DEEP_CAP:-120}
threads=${BENCH_THREADS:-$(nproc)}
out=${BENCH_OUT:-$(mktemp -d /tmp/fathomlens-peers.XXXXXX)}
width=${size%x*}
height=${size#*x}
mkdir -p "$out"

install_peers() {
  local missing=()
  command -v xaos >/dev/null || missing+=(xaos)
  command -v fractalnow >/dev/null || missing+=(fractalnow)
  [[ ${#missing[@]} -eq 0 ]] && return 0
  local as_root=()
  [[ $(id -u) -eq 0 ]] || as_root=(sudo)
  echo "peers: installing ${missing[*]}" >&2
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >&2
}

"$root/tools/build" >&2
install_peers

declare -A view_re=(
  [whole]=-0.75
  [seahorse]=-0.743643887037151
  [deep]=-1.94027658588345321091739528561871158285329803755715228746270703125
)
declare -A view_im=(
  [whole]=0
  [seahorse]=0.131825904205330
  [deep]=-0.00015063432290237573328275931307447270339596507504722367456943365
)
declare -A view_radius=([whole]=2 [seahorse]=1e-10 [deep]=1.4693679385319117e-39)
# The peers' iteration limit where it is not fathomlens's figure.
declare -A view_iters=([whole]=1000)
order=(whole seahorse deep)
[[ $# -gt 0 ]] && order=("$@")

# Runs a command in folder $1 with an optional time cap $2 (0 for none) and prints its
# wall time in seconds, or ">cap" when the cap cut it off. Output goes to $1/log.txt.
timed() {
  local dir=$1 cap=$2 start end status=0
  shift 2
  mkdir -p "$dir"
  start=$(date +%s%N)
  if [[ $cap -gt 0 ]]; then
    (cd "$dir" && timeout -k 10 "$cap" "$@" >>log.txt 2>&1) || status=$?
  else
    (cd "$dir" && "$@" >>log.txt 2>&1) || status=$?
  fi
  end=$(date +%s%N)
  if [[ $cap -gt 0 && $status -eq 124 ]]; then
    echo ">$cap"
  else
    [[ $status -eq 0 ]] || echo "peers: exit status $status in $dir (see log.txt)" >&2
    awk -v ns=$((end - start)) 'BEGIN { printf "%.3f", ns / 1e9 }'
  fi
}

# The median of up to $runs timings of a command; a run cut off by the cap ends the series.
# Every timing goes to $1/times.txt.
median_time() {
  local dir=$1 cap=$2 times=() t i
  shift 2
  for ((i = 0; i < runs; ++i)); do
    t=$(timed "$dir/run$i" "$cap" "$@")
    if [[ $t == ">"* ]]; then
      echo "$t"
      return
    fi
    times+=("$t")
  done
  printf '%s\n' "${times[@]}" >"$dir/times.txt"
  printf '%s\n' "${times[@]}" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

# fathomlens's time over a peer's; "<" the bound when the peer was cut off.
ratio() {
  case "$1/$2" in
    *n/a* | '>'*) echo "-" ;;
    */'>'*) awk -v a="$1" -v b="${2#>}" 'BEGIN { printf "<%.3f", a / b }' ;;
    *) awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }' ;;
  esac
}

# Bits of precision FractalNow needs to tell the pixels of the view apart, plus a margin.
precision_bits() {
  awk -v r="$1" -v h="$height" 'BEGIN { b = int(-log(2 * r / h) / log(2)) + 32; print (b < 64 ? 64 : b) }'
}

# The share of pixels of two PPM pictures within 16 of each other in every channel.
agreement() {
  python3 - "$1" "$2" <<'PY'
import sys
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
    return data[at + 1:]
a, b = pixels(sys.argv[1]), pixels(sys.argv[2])
n = len(a) // 3
same = sum(1 for k in range(n) if max(abs(a[3 * k + c] - b[3 * k + c]) for c in range(3)) <= 16)
print("%.4f" % (same / n if n and len(a) == len(b) else 0))
PY
}

printf '%-9s %8s %8s %8s %8s %8s %10s %8s %10s %10s %10s %10s %7s %7s\n' view compute slowest \
  cold feedback xaos fractalnow fl/xaos fl/fractal slow/fract cold/fract fb/fractal same iters
for name in "${order[@]}"; do
  re=${view_re[$name]}
  im=${view_im[$name]}
  radius=${view_radius[$name]}
  cap=0
  [[ $name == deep ]] && cap=$deep_cap
  dir="$out/$name"
  mkdir -p "$dir"

  cache="$dir/shader-cache"
  rm -rf "$cache"
  cold=$(timed "$dir/cold" 0 env -u DISPLAY MESA_SHADER_CACHE_DIR="$cache" \
    "$root/build/fathomlens" --one-shot --size "$size" --name fl --view "$re" "$im" "$radius")
  fl=$(median_time "$dir/fathomlens" 0 env -u DISPLAY MESA_SHADER_CACHE_DIR="$cache" \
    "$root/build/fathomlens" --one-shot --size "$size" --name fl --view "$re" "$im" "$radius")
  fb=$(median_time "$dir/feedback" 0 env -u DISPLAY MESA_SHADER_CACHE_DIR="$cache" \
    "$root/build/fathomlens" --pipeline feedback --one-shot --size "$size" --name fl \
    --view "$re" "$im" "$radius")
  same=$(agreement "$dir/fathomlens/run0/fl_0000_00_00.ppm" "$dir/feedback/run0/fl_0000_00_00.ppm")
  iters=${BENCH_ITERS:-${view_iters[$name]:-}}
  if [[ -z $iters ]]; then
    report=$(grep -h '^[^,]*,[a-z]*,fp' "$dir"/fathomlens/run*/log.txt | tail -n 1 || true)
    iters=$(echo "$report" | awk -F, '{ printf "%d", $4 + 0.999 }')
    [[ -n $iters && $iters -gt 0 ]] || iters=1000
  fi
  span_y=$(awk -v r="$radius" 'BEGIN { printf "%.17g", 2 * r }')
  span_x=$(awk -v r="$radius" -v w="$width" -v h="$height" 'BEGIN { printf "%.17g", 2 * r * w / h }')

  xaos_time=n/a
  if [[ $name != deep ]]; then
    mkdir -p "$dir/xaos"
    printf '(initstate)\n(maxiter %d)\n(view %s %s %s %s)\n' "$iters" "$re" "$im" "$span_x" \
      "$span_y" >"$dir/xaos/view.xpf"
    xaos_time=$(median_time "$dir/xaos" "$cap" env QT_QPA_PLATFORM=offscreen xaos \
      -threads "$threads" -render "$dir/xaos/view.xpf" -size "$size" -basename xaos)
  fi

  mkdir -p "$dir/fractalnow"
  printf 'F075\nMANDELBROT\n%s %s %s %s\n2 %d\n' "$re" "$im" "$span_x" "$span_y" "$iters" \
    >"$dir/fractalnow/view.fractal"
  printf 'R075\n1\n0x0\nITERATIONCOUNT\nSMOOTH\nLOG\n1 0\n0 0x0 0.5 0xFFFFFF 1 0x0\n' \
    >"$dir/fractalnow/view.render"
  float=(-l double)
  [[ $name == deep ]] && float=(-l mp -L "$(precision_bits "$radius")")
  fn_time=$(median_time "$dir/fractalnow" "$cap" fractalnow -q -j "$threads" -i 1 "${float[@]}" \
    -f "$dir/fractalnow/view.fractal" -r "$dir/fractalnow/view.render" -x "$width" -y "$height" \
    -o fractalnow.ppm)

  slowest=$(sort -g "$dir/fathomlens/times.txt" | tail -n 1)
  printf '%-9s %8s %8s %8s %8s %8s %10s %8s %10s %10s %10s %10s %7s %7s\n' "$name" "$fl" "$slowest" \
    "$cold" "$fb" "$xaos_time" "$fn_time" "$(ratio "$fl" "$xaos_time")" "$(ratio "$fl" "$fn_time")" \
    "$(ratio "$slowest" "$fn_time")" \
    "$(ratio "$cold" "$fn_time")" "$(ratio "$fb" "$fn_time")" "$same" "$iters"
done
echo "seconds: whole-process wall time, median of $runs (slowest: fathomlens's slowest run);" \
  "load average $(cut -d' ' -f1-3 /proc/loadavg); images and logs: $out"
