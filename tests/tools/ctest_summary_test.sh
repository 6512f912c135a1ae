#!/usr/bin/env bash
# tools/ctest-summary on a real ctest run of a small project: a skipped test is counted
# apart from the passed ones, with the reason it printed; failures are counted.
#
#   ctest_summary_test.sh SUMMARY_SCRIPT
set -uo pipefail
summary=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cat >"$tmp/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(counted NONE)
enable_testing()
add_test(NAME passes COMMAND sh -c "echo fine")
add_test(NAME also_passes COMMAND sh -c "true")
add_test(NAME skips COMMAND sh -c "echo working; echo 'no scheduler here'; exit 77")
add_test(NAME skips_silently COMMAND sh -c "exit 77")
set_tests_properties(skips skips_silently PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME fails COMMAND sh -c "exit 1")
CMAKE
cmake -S "$tmp" -B "$tmp/b" -G Ninja >/dev/null || { echo "cmake failed"; exit 1; }
ctest --test-dir "$tmp/b" -j 4 >"$tmp/out" 2>&1
got=$("$summary" "$tmp/out" "$tmp/b")
want="skipped: skips: no scheduler here
skipped: skips_silently: (it printed no reason)
2 passed, 1 failed, 2 skipped"
if [[ $got != "$want" ]]; then
  echo "expected:"
  echo "$want"
  echo "got:"
  echo "$got"
  exit 1
fi
echo "ok"
