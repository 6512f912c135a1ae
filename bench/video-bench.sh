#!/usr/bin/env bash
# A zoom video of the 1e-50 kfr benchmark from radius 2 against rendering its frames one
# by one at their radii, as --zoom-style one-shots: the wall time of each, what ffprobe
# reads in the video, and how far the video's frames (decoded) are from the frames
# rendered directly (the share of pixels within 16 levels in every channel), and where the
# video's time went: the keyframe renders by method, the slowest of them, the rest.
# Usage: bench/video-bench.sh
# Environment: BENCH_SIZE (default 1280x720), BENCH_SECONDS (30), BENCH_FPS (60),
# BENCH_SAMPLE (frames rendered one by one, evenly spread; default 24: their mean time
# times the frame count estimates rendering them all), BENCH_SAMPLES (--samples of the
# video and the direct renders, default 1), BENCH_OUT (folder, default new). Both are
# coloured in the default look (the kfr file's own colouring left aside).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kfr="$root/../shared/fixtures/params/kfr/LegalizeAdulthood_benchmarks_1e50.kfr"
size=${BENCH_SIZE:-1280x720}
seconds=${BENCH_SECONDS:-30}
fps=${BENCH_FPS:-60}
sample=${BENCH_SAMPLE:-24}
samples=${BENCH_SAMPLES:-1}
out=${BENCH_OUT:-$(mktemp -d /tmp/fathomlens-video-bench.XXXXXX)}
mkdir -p "$out"
"$root/tools/build"
bin="$root/build/fathomlens"
export MESA_SHADER_CACHE_DISABLE=true
unset DISPLAY
cd "$out"
rm -f video.mp4

now() { date +%s.%N; }
t0=$(now)
# Both in the default look: the direct renders have no kfr file to take a colouring from.
"$bin" --video video.mp4 --size "$size" --fps "$fps" --seconds "$seconds" --samples "$samples" \
  --palette classic "$kfr" --verbose info >video.out 2>video.log
t1=$(now)
video_seconds=$(echo "$t1 - $t0" | bc)
probe=$(ffprobe -v error -count_frames -select_streams v:0 \
  -show_entries stream=codec_name,width,height,r_frame_rate,nb_read_frames -of csv=p=0 video.mp4)
frames=$(echo "$probe" | cut -d, -f5)

# The kfr view: centre (kfr stores -Im) and radius 2 / Zoom.
re=$(grep -a '^Re: ' "$kfr" | tail -n 1 | cut -c5- | tr -d '\r')
im=$(grep -a '^Im: ' "$kfr" | tail -n 1 | cut -c5- | tr -d '\r')
case "$im" in -*) im=${im#-} ;; *) im="-$im" ;; esac
zoom=$(grep -a '^Zoom: ' "$kfr" | tail -n 1 | cut -c7- | tr -d '\r')

# Frame k's radius 2 (r1 / 2)^(k / (n - 1)), for the sampled frames.
mapfile -t picks < <(python3 - "$frames" "$sample" "$zoom" <<'PY'
import math, sys
n, s, zoom = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
r0, r1 = 2.0, 2.0 / zoom
for i in range(s):
    k = round(i * (n - 1) / (s - 1)) if s > 1 else 0
    print(k, "%.17g" % (r0 * (r1 / r0) ** (k / (n - 1))))
PY
)
direct_seconds=0
shares=()
for pick in "${picks[@]}"; do
  read -r k radius <<<"$pick"
  rm -f direct_0000_00_00.ppm
  a=$(now)
  "$bin" --one-shot --name direct --size "$size" --samples "$samples" --palette classic \
    --view "$re" "$im" "$radius" >>direct.out 2>>direct.log
  b=$(now)
  direct_seconds=$(echo "$direct_seconds + $b - $a" | bc)
  ffmpeg -v error -y -i video.mp4 -vf "select=eq(n\,$k)" -vframes 1 -f rawvideo -pix_fmt rgb24 frame.rgb
  share=$(python3 - <<'PY'
data = open("direct_0000_00_00.ppm", "rb").read()
fields, at = [], 0
while len(fields) < 4:
    while data[at:at + 1].isspace() or data[at:at + 1] == b"#":
        at = data.index(b"\n", at) + 1 if data[at:at + 1] == b"#" else at + 1
    end = at
    while not data[end:end + 1].isspace():
        end += 1
    fields.append(data[at:end]); at = end
direct = data[at + 1:]
frame = open("frame.rgb", "rb").read()
n = len(frame) // 3
good = sum(1 for i in range(n) if max(abs(frame[3*i+c] - direct[3*i+c]) for c in range(3)) <= 16)
print("%.4f" % (good / n))
PY
)
  shares+=("$k:$share")
done
estimate=$(echo "$direct_seconds / ${#picks[@]} * $frames" | bc -l)
printf 'video: %s s for %s frames (ffprobe: %s)\n' "$video_seconds" "$frames" "$probe"
printf 'one by one: %.1f s for %d sampled frames, %.0f s estimated for all %s\n' \
  "$direct_seconds" "${#picks[@]}" "$estimate" "$frames"
printf 'speed-up: %.1fx\n' "$(echo "$estimate / $video_seconds" | bc -l)"
# Where the video's time went: its keyframes' renders by method (from their "done in"
# lines), the slowest of them, and the rest (set-up, frames, encoding).
awk -v total="$video_seconds" '
  /^NOTICE\t(fp32|fp64|fpxx) rendering$/ { method = $2 }
  /^NOTICE\tview: / { for (i = 1; i < NF; i++) if ($i == "@") radius = $(i + 1) }
  /^INFO\tdone in / {
    t = $4; n[method]++; sum[method] += t; all += t
    if (t > slow_t) { slow_t = t; slow = method " at radius " radius }
  }
  END {
    for (m in n) printf "keyframes %s: %d in %.1f s\n", m, n[m], sum[m]
    printf "slowest keyframe: %.1f s (%s)\n", slow_t, slow
    printf "besides keyframe renders: %.1f s\n", total - all
  }' video.log
printf 'frames within 16 of direct renders (frame:share): %s\n' "${shares[*]}"
printf 'load average at the end: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
