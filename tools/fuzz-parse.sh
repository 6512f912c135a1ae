#!/usr/bin/env bash
# Fuzzes the parameter-file parsers: builds the libFuzzer target with clang, AddressSanitizer
# and UndefinedBehaviorSanitizer, seeds a corpus from the shared parameter-file fixtures
# plus a few small files of the formats the fixtures lack, and runs for the given number
# of seconds (default 60). Exits non-zero when the fuzzer finds a crash, a leak or a
# timeout; the offending input is kept under the build folder's fuzz-artifacts/.
#
#   tools/fuzz-parse.sh [seconds]
#   FUZZ_BUILD_DIR=/tmp/fz tools/fuzz-parse.sh 300
set -euo pipefail

seconds=${1:-60}
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$repo/build-fuzz}
fixtures=$(dirname "$repo")/shared/fixtures/params

CC=clang CXX=clang++ cmake -S "$repo" -B "$build" -G Ninja -DFATHOMLENS_FUZZ=ON \
  -DFATHOMLENS_GL=OFF -DFATHOMLENS_TESTS=OFF -DFATHOMLENS_SANITIZE=ON >/dev/null
ninja -C "$build" parse_fuzz

corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT

# The fixtures. Inputs are cut at -max_len, and Fractint keeps its extension at the end of
# the file, so a large GIF is also seeded as its header plus its last bytes.
for f in "$fixtures"/*/*; do
  [ -f "$f" ] || continue
  name=$(basename "$f")
  cp "$f" "$corpus/$name"
  if [ "${f##*.}" = gif ] && [ "$(stat -c %s "$f")" -gt 65536 ]; then
    { head -c 13 "$f"; tail -c 1024 "$f"; } >"$corpus/tail-$name"
  fi
done

# Formats with no fixture of their own.
printf 'P6\n# fathomlens -7.5e-01 + 1.0e-01 i @ 1.5e+00\n2 1\n255\n\0\377\0\377\0\377' >"$corpus/own.ppm"
printf '\x89PNG\r\n\x1a\n\0\0\0\x13tEXtSoftware\0fathomlens\1\2\3\4\0\0\0\x17tEXtTitle\0-0.75 + 0 i @ 1.5\1\2\3\4\0\0\0\0IEND\1\2\3\4' >"$corpus/own.png"
printf 'INFO\tview\n-0.75 +\n0.1 i\n1e-20 @\n' >"$corpus/listing.txt"
printf 'r=-0.75\ni=0.1\ns=1e-10\n' >"$corpus/view.sft"
printf '\xef\xbb\xbfRe: -0.75\r\nIm: 0.1\r\nZoom: 1e30\r\n' >"$corpus/bom.kfr"
printf 'corners=-2/1/-1.5/1.5\ncenter-mag=-0.75/0/2.5/0/1\n' >"$corpus/both.par"
printf 'precision 200\naspect 1.5\nxmin -2\nxmax 1\nymax 1\ncx 0\ncy 0\nsize 3\n' >"$corpus/both.mdz"

artifacts=$build/fuzz-artifacts
mkdir -p "$artifacts"
# The fuzzer's own progress goes to a log; on failure its end is shown.
log=$build/fuzz.log
if ! "$build/tests/fuzz/parse_fuzz" -max_total_time="$seconds" -max_len=65536 -timeout=5 \
  -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" >"$log" 2>&1; then
  tail -n 60 "$log"
  echo "fuzz: the parsers failed on an input; see $artifacts/" >&2
  exit 1
fi
grep -E '^Done [0-9]+ runs' "$log" || true
