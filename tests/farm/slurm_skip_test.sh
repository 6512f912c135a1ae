#!/usr/bin/env bash
# The Slurm farm test when the cluster cannot come up: with a slurmd that ends at once,
# it is skipped (status 77) at once, saying which daemon ended and what its log holds.
#
#   slurm_skip_test.sh BINARY
# Exit status 77 when the Slurm test cannot get that far here (Slurm or munge missing).
set -uo pipefail
binary=$1
here=$(cd "$(dirname "$0")" && pwd)
command -v slurmctld >/dev/null && command -v munged >/dev/null || {
  echo "skipped: Slurm and munge are not installed (tools/setup farm installs them)"
  exit 77
}
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT
printf '#!/bin/sh\necho "slurmd: fatal: this node cannot start" >&2\nexit 1\n' >"$fake/slurmd"
chmod +x "$fake/slurmd"
out=$(PATH="$fake:$PATH" "$here/farm_test.sh" slurm "$binary" 2>&1)
status=$?
echo "$out"
if [[ $out == *"munged did not start"* || $out == *"needs root"* ]]; then
  echo "skipped: the Slurm test stops before its daemons here"
  exit 77
fi
[[ $status -eq 77 ]] || { echo "FAILED: status $status, not 77"; exit 1; }
want="farm test (slurm) skipped: the Slurm cluster did not come up (slurmd ended): "
[[ $out == *"$want"*"slurmd: fatal: this node cannot start"* ]] ||
  { echo "FAILED: no reason naming the ended slurmd and its output"; exit 1; }
[[ $out != *"invalid context"* ]] || { echo "FAILED: the reason is tail's error"; exit 1; }
echo "ok"
