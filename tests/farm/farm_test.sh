#!/usr/bin/env bash
# tools/farm for real: a split --tile 3x2 run, a split --zoom 6 run and a video split by
# its keyframes (encoded here afterwards), through GNU
# parallel on this machine or through a private single-node Slurm cluster that this
# script starts (munged, slurmctld and slurmd with a generated slurm.conf in a
# temporary folder) and stops again; the tile run once more as PNG files. The files the
# parts render equal those of the same run on one machine byte for byte, with the chosen
# stem in place of the time stamp; a lost file is rendered again by re-running the
# command, and only its part runs; failed tasks leave the farm reporting what is missing.
#
#   farm_test.sh parallel|slurm BINARY
#
# Exit status 77 (skipped) only when the scheduler is not installed or cannot start.
set -uo pipefail
scheduler=$1
binary=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
life=280  # seconds: daemons and farm runs end by then whatever happens to this script
failures=0
pids=()
tmp=""

cleanup() {
  if [[ -n ${SLURM_CONF:-} && -f ${SLURM_CONF:-} ]]; then
    timeout 10 scancel --user="$(id -un)" >/dev/null 2>&1
  fi
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  [[ -n $tmp ]] && rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

fails() { ! "$@"; }
skip() {
  echo "farm test ($scheduler) skipped: $*"
  exit 77
}
check() {  # description, then the command that must succeed
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

tmp=$(mktemp -d /tmp/fathomlens-farm.XXXXXX) || exit 1
chmod 711 "$tmp"  # munged wants every folder above its socket open to all

# A free local TCP port from a random start: nothing answers on it.
free_port() {
  local port
  for _ in $(seq 50); do
    port=$((20000 + RANDOM % 40000))
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || { echo "$port"; return 0; }
  done
  return 1
}

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
  local seconds=$1
  shift
  for _ in $(seq $((seconds * 5))); do
    "$@" && return 0
    sleep 0.2
  done
  return 1
}

start_slurm() {
  local tool
  for tool in munged slurmctld slurmd sbatch sinfo scancel; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (tools/setup farm installs Slurm and munge)"
  done
  [[ $(id -u) -eq 0 ]] || skip "slurmd needs root to start jobs as their user"
  local c=$tmp/cluster host ctld_port node_port
  mkdir -p "$c/state" "$c/spool" "$c/key" && mkdir -m 755 "$c/socket" && chmod 700 "$c/key"
  head -c 1024 /dev/urandom >"$c/key/munge.key" && chmod 400 "$c/key/munge.key"
  timeout $life munged -F --socket="$c/socket/munge" --key-file="$c/key/munge.key" \
    --pid-file="$c/munged.pid" --log-file="$c/munged.log" --seed-file="$c/munged.seed" \
    >"$c/munged.out" 2>&1 &
  pids+=($!)
  wait_for 10 test -S "$c/socket/munge" || skip "munged did not start: $(tail -n 3 "$c/munged.out")"

  host=$(hostname -s)
  ctld_port=$(free_port) && node_port=$(free_port) && [[ $ctld_port != "$node_port" ]] ||
    skip "no free TCP ports for Slurm"
  cat >"$c/slurm.conf" <<EOF
ClusterName=fathomlens
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$node_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$c/socket/munge
CredType=cred/munge
StateSaveLocation=$c/state
SlurmdSpoolDir=$c/spool
SlurmctldPidFile=$c/slurmctld.pid
SlurmdPidFile=$c/slurmd.pid
SlurmctldLogFile=$c/slurmctld.log
SlurmdLogFile=$c/slurmd.log
MailProg=/bin/true
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
SwitchType=switch/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
SchedulerType=sched/builtin
ReturnToService=2
NodeName=$host NodeAddr=127.0.0.1 CPUs=4 RealMemory=100 State=UNKNOWN
PartitionName=farm Nodes=$host Default=YES MaxTime=INFINITE State=UP
EOF
  export SLURM_CONF=$c/slurm.conf
  local daemon
  declare -A daemon_pid=()
  for daemon in slurmctld slurmd; do
    timeout $life "$daemon" -D -f "$SLURM_CONF" >"$c/$daemon.out" 2>&1 &
    pids+=($!)
    daemon_pid[$daemon]=$!
  done
  # Waiting ends early when a daemon has ended: the cluster cannot come up then.
  node_idle() { [[ $(timeout 5 sinfo -h -o %t 2>/dev/null) == idle ]]; }
  # A daemon that ended leaves its process unreaped (state Z), or gone.
  running() { [[ $(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null) =~ ^[^Z]$ ]]; }
  ended_daemon() {
    for daemon in slurmctld slurmd; do
      running "${daemon_pid[$daemon]}" || { echo "$daemon"; return 0; }
    done
    return 1
  }
  idle_or_ended() { node_idle || ended_daemon >/dev/null; }
  wait_for 30 idle_or_ended
  if ! node_idle; then
    local ended why
    ended=$(ended_daemon) && why="$ended ended" || why="its node stayed down for 30 s"
    skip "the Slurm cluster did not come up ($why): $(tail -q -n 3 "$c/slurmctld.log" \
      "$c/slurmd.log" "$c/${ended:-slurmd}.out" 2>/dev/null | tr '\n' ' ')"
  fi
  echo "a single-node Slurm cluster runs on ports $ctld_port and $node_port"
}

case "$scheduler" in
  parallel)
    command -v parallel >/dev/null || skip "GNU parallel is not installed (tools/setup farm installs it)"
    farm_options=(--local)
    spread=(--sshlogin 2/:) ;;  # this machine as a host of two job slots
  slurm)
    start_slurm
    farm_options=()
    spread=(--jobs 2) ;;  # two array tasks at a time
  *) echo "usage: farm_test.sh parallel|slurm BINARY" >&2; exit 2 ;;
esac

farm() {  # folder, then the farm's arguments; output in folder.out
  local dir=$1
  shift
  mkdir -p "$dir"
  (cd "$dir" && timeout 60 "$root/tools/farm" "${farm_options[@]}" "$@" >"$dir.out" 2>&1)
}

# Every file of the one-machine run in whole (fathomlens_<time stamp>_TAIL) is the
# file stem_TAIL in dir, and dir has no other file of that stem.
same_files() {
  local whole=$1 dir=$2 stem=$3 count=0 name
  for name in "$whole"/fathomlens_*; do
    cmp -s "$name" "$dir/$stem${name: -15}" || { echo "differs or missing: $stem${name: -15}"; return 1; }
    count=$((count + 1))
  done
  [[ $count -gt 0 && $(ls "$dir" | grep -c "^${stem}_") -eq $count ]]
}

# The run on this machine as it comes: in a window when there is a display (as under
# tools/test), while the farm's tasks render headless.
one_machine() {  # folder, then the program's arguments
  mkdir -p "$1" && (cd "$1" && shift && timeout $life "$root/tools/launch" "$binary" "$@" >/dev/null 2>&1)
}

tile_run=(--tile 3x2 --size 32x18 --view -0.75 0.1 1.5)
zoom_run=(--zoom 6 --size 32x18 --view 0.25 0.5 1e-3)
check "one-machine tile run" one_machine "$tmp/whole_tile" "${tile_run[@]}"
check "one-machine zoom run" one_machine "$tmp/whole_zoom" "${zoom_run[@]}"

check "farm of a 3x2 tile run in 3 parts" farm "$tmp/tile" --parts 3 --binary "$binary" -- "${tile_run[@]}" --name print
check "its report" grep -qx "farm: all 6 files of print are here" "$tmp/tile.out"
check "its assembly command" grep -qx "montage print_0000_\*.ppm -tile 3x2 -geometry +0+0 print.png" "$tmp/tile.out"
check "its tiles equal the one-machine run's" same_files "$tmp/whole_tile" "$tmp/tile" print

check "farm of a 6-frame zoom run in 4 parts" farm "$tmp/zoom" --parts 4 "${spread[@]}" --binary "$binary" -- "${zoom_run[@]}" --name zoom
check "its assembly command" grep -q "^ffmpeg .* -i zoom_%04d_00_00.ppm .* zoom.mp4$" "$tmp/zoom.out"
check "its frames equal the one-machine run's" same_files "$tmp/whole_zoom" "$tmp/zoom" zoom

check "one-machine tile run as PNG" one_machine "$tmp/whole_png" "${tile_run[@]}" --png
check "farm of it in 2 parts" farm "$tmp/png" --parts 2 --binary "$binary" -- "${tile_run[@]}" --png --name png
check "its assembly command" grep -qx "montage png_0000_\*.png -tile 3x2 -geometry +0+0 png.png" "$tmp/png.out"
check "its tiles equal the one-machine run's" same_files "$tmp/whole_png" "$tmp/png" png

# A lost tile (tile 4, in the last of the parts 0-1, 2-3, 4-5): only that part runs again.
rm -f "$tmp/tile/print_0000_01_01.ppm"
check "re-run after a lost tile" farm "$tmp/tile" --parts 3 --binary "$binary" -- "${tile_run[@]}" --name print
check "only the lost tile's part ran" grep -qx "farm: rendering 1 of 3 parts of print: 2" "$tmp/tile.out"
check "the tiles equal the one-machine run's again" same_files "$tmp/whole_tile" "$tmp/tile" print
check "a complete run submits nothing" farm "$tmp/tile" --parts 3 --binary "$binary" -- "${tile_run[@]}" --name print
check "and says so" grep -qx "farm: all 6 files of print are here" "$tmp/tile.out"
check "without rendering" fails grep -q "farm: rendering" "$tmp/tile.out"

# A video split by its keyframes: the keyframes' EXR files, then the video made here from
# them, the same file as the one-machine run's; a lost keyframe is rendered again alone.
video_run=(--video v.mp4 --size 32x18 --view 0.25 0.5 1e-3 --fps 10 --seconds 1)
check "one-machine video" one_machine "$tmp/whole_video" "${video_run[@]}"
check "farm of a video in 3 parts" farm "$tmp/video" --parts 3 "${spread[@]}" --binary "$binary" -- "${video_run[@]}" --name dive
check "its keyframes" grep -qx "farm: all 12 files of dive are here" "$tmp/video.out"
check "its video equals the one-machine run's" cmp "$tmp/whole_video/v.mp4" "$tmp/video/v.mp4"
check "a complete video is not made again" farm "$tmp/video" --parts 3 --binary "$binary" -- "${video_run[@]}" --name dive
check "and says so" grep -qx "farm: the video v.mp4 is here" "$tmp/video.out"
rm -f "$tmp/video/dive_0005_00_00.exr" "$tmp/video/v.mp4"
check "re-run after a lost keyframe" farm "$tmp/video" --parts 3 --binary "$binary" -- "${video_run[@]}" --name dive
check "only its part ran" grep -qx "farm: rendering 1 of 3 parts of dive: 1" "$tmp/video.out"
check "the video equals the one-machine run's again" cmp "$tmp/whole_video/v.mp4" "$tmp/video/v.mp4"

# Stand-ins for a program whose tasks go wrong: each passes the farm's check of the run's
# arguments (a start-up with --overhead, handed to the real program) and then renders as
# the given shell lines say.
stand_in() {  # file, shell lines
  printf '#!/bin/sh\ncase " $* " in *" --overhead "*) exec %q "$@" ;; esac\n%s\n' "$binary" "$2" >"$1" &&
    chmod +x "$1"
}
stand_in "$tmp/lost" "exit 1"
stand_in "$tmp/cut-short" "$(printf '%q "$@"' "$binary")"$'\nexit 2'

# Tasks that fail: the farm lists what is missing and fails.
check "failed tasks fail the farm" fails farm "$tmp/failed" --parts 2 --binary "$tmp/lost" -- "${tile_run[@]}" --name lost
check "and name the missing files" grep -qx "farm: 6 of 6 files missing; run the same command again to render only those" "$tmp/failed.out"

# Tasks that save every file but end with an error, as when the tile cap cut a tile short.
exits_3() { farm "$@"; [[ $? -eq 3 ]]; }
check "tasks that end with an error fail the farm" exits_3 "$tmp/cut" --parts 2 --binary "$tmp/cut-short" -- "${tile_run[@]}" --name cut
check "which says so" grep -q "^farm: some tasks ended with an error although their files are here" "$tmp/cut.out"
check "after its report" grep -qx "farm: all 6 files of cut are here" "$tmp/cut.out"

# Runs the farm cannot split stop before anything is submitted.
farm_refuses() {  # message, then the farm's arguments
  local message=$1 out
  shift
  out=$(cd "$tmp" && timeout 60 "$root/tools/farm" "$@" 2>&1)
  [[ $? -eq 2 && $out == "farm: $message" ]] || { echo "$out"; return 1; }
}
refused() {  # message, then the program's arguments
  local message=$1
  shift
  farm_refuses "$message" "${farm_options[@]}" --binary /bin/false -- "$@"
}
check "a run without --name is refused" refused "the run needs --name STEM: the parts' files are named by it" --tile 2
check "an unsafe stem is refused" refused "unsafe --name stem: ../x" --tile 2 --name ../x
check "a one-shot run is refused" refused "the run needs --tile, --zoom or --video" --one-shot --name x
check "a video's keyframe range of one's own is refused" refused "--keyframes is for the parts: leave it to the farm" --video v.mp4 --name x --keyframes 0
check "a range of one's own is refused" refused "--tiles is for the parts: leave it to the farm" --tile 2 --name x --tiles 0
check "an option without its value is refused" farm_refuses "--parts needs a value" "${farm_options[@]}" --parts
check "a run that renders nothing is refused" refused "--help: the parts would render nothing" --tile 2 --name x --help

# Runs the program itself refuses stop before anything is submitted: the farm shows the
# program's messages, and no task script was written, no part ran, nothing was saved.
program_refuses() {  # a line of the program's, then its arguments
  local line=$1 dir out
  shift
  dir=$(mktemp -d "$tmp/refused.XXXXXX")
  out=$(cd "$dir" && timeout 60 "$root/tools/farm" "${farm_options[@]}" --binary "$binary" -- "$@" 2>&1)
  local status=$?
  [[ $status -eq 2 && $out == "farm: the program refuses the run's arguments, so nothing was submitted:"$'\n'* &&
     $'\n'$out$'\n' == *$'\n'$line$'\n'* && -z $(ls -A "$dir") ]] || { echo "status $status: $out"; return 1; }
}
check "a size the program refuses is not submitted" program_refuses \
  $'FATAL\t--size: dimensions must be positive: 0x18' --tile 2 --size 0x18 --name x
check "nor a tile grid it cannot read" program_refuses \
  $'FATAL\t--tile: invalid dimensions: 2x1x' --tile 2x1x --size 32x18 --name x
check "nor an unknown option" program_refuses \
  $'FATAL\tunknown option --bogus (see --help)' --tile 2 --size 32x18 --name x --bogus
check "nor a parameter file that does not load" program_refuses \
  $'FATAL\tfailed to load parameters: missing.kfr' --zoom 3 --size 32x18 --name x missing.kfr
check "nor modes that do not combine" program_refuses \
  $'FATAL\tincompatible argument combination' --zoom 2 --one-shot --size 32x18 --name x

if [[ $failures -gt 0 ]]; then
  for out in "$tmp"/*.out; do echo "== $out"; cat "$out"; done
  for log in "$tmp"/*/.farm-*/part-*.log; do [[ -f $log ]] && { echo "== $log"; tail -5 "$log"; }; done
  echo "farm test ($scheduler): $failures checks failed"
  exit 1
fi
echo "farm test ($scheduler): all checks passed"
