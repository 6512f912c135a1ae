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
# video and the direct renders, default 1), BENCH_KEYFRAME_SCALE (the video's
# --keyframe-scale, default the program's), BENCH_BIN (the program to time, default the
# one built here), BENCH_OUT (folder, default new). Both are coloured in the default look
# (the kfr file's own colouring left aside).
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
bin=${BENCH_BIN:-}
if [[ -z $bin ]]; then
  "$root/tools/build"
  bin="$root/build/fathomlens"
fi
scale_args=()
[[ -z ${BENCH_KEYFRAME_SCALE:-} ]] || scale_args=(--keyframe-scale "$BENCH_KEYFRAME_SCALE")
export MESA_SHADER_CACHE_DISABLE=true
unset DISPLAY
cd "$out"
rm -f video.mp4

now() { date +%s.%N; }
t0=$(now)
# Both in the default look: the direct renders have no kfr file to take a colouring from.
# The video's messages (debug, for the GPU dispatches) each with the seconds since the
# start, to tell where the time went.
"$bin" --video video.mp4 --size "$size" --fps "$fps" --seconds "$seconds" --samples "$samples" \
  "${scale_args[@]}" --palette classic "$kfr" --verbose debug 2>&1 >video.out |
  python3 -c '
import sys, time
start = time.monotonic()
for line in sys.stdin:
    sys.stdout.write("%.4f\t%s" % (time.monotonic() - start, line))
' >video.log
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
# Where the video's time went, from the timed messages: each keyframe from its render's
# start to its "done in" line, split into its set-up (to its first GPU dispatch: the
# reference orbit, the table and the first pass made ready), its GPU dispatches and the
# rest of its render (readbacks, glitch passes' set-up), by method; the slowest keyframe;
# the frames between "done in" and the next keyframe's start (reprojection, colouring,
# handing frames to the encoder); and everything else (start, end, the last encoding).
awk -F '\t' -v total="$video_seconds" '
  $3 == "render_start()" && !running { start = $1; first = -1; gpu = 0; running = 1
    if (done_at) { frames += $1 - done_at; done_at = 0 } }
  $2 == "NOTICE" && $3 ~ /^(fp32|fp64|fpxx) rendering$/ { split($3, w, " "); method = w[1] }
  $2 == "NOTICE" && $3 ~ /^view: / { n_w = split($3, w, " "); for (i = 1; i < n_w; i++) if (w[i] == "@") radius = w[i + 1] }
  $2 == "DEBUG" && $3 ~ /^dispatch: / && running {
    n_w = split($3, w, " "); d = w[n_w - 1]; gpu += d; if (first < 0) first = $1 - d }
  $2 == "INFO" && $3 ~ /^done in / && running {
    t = $1 - start; setup = (first < 0 ? t : first - start)
    n[method]++; sum[method] += t; set[method] += setup; dev[method] += gpu; all += t
    if (t > slow_t) { slow_t = t; slow = method " at radius " radius; slow_setup = setup }
    running = 0; done_at = $1 }
  END {
    for (m in n) printf "keyframes %s: %d in %.1f s (set-up %.1f s, GPU dispatches %.1f s, rest %.1f s)\n", m, n[m], sum[m], set[m], dev[m], sum[m] - set[m] - dev[m]
    printf "slowest keyframe: %.1f s (%s; set-up %.1f s)\n", slow_t, slow, slow_setup
    printf "frames between keyframes: %.1f s\n", frames
    printf "besides keyframe renders and frames: %.1f s\n", total - all - frames
  }' video.log
printf 'frames within 16 of direct renders (frame:share): %s\n' "${shares[*]}"
printf 'load average at the end: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
