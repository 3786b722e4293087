#!/usr/bin/env bash
# Runs tests of the test build with the date and time set to each given UTC time (libfaketime,
# package faketime): every process the tests start shares one offset from the real clock, so
# the client, the relay and the API server agree on the time, and steady clocks stay real.
# Usage: scripts/any-day.sh "2027-02-01 12:00:00" ["2027-02-03 23:59:20" ...] [-- ctest args]
# (default ctest args: -L process). TZ and LC_ALL pass through to the tests.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
times=()
while (($# > 0)) && [[ "$1" != "--" ]]; do times+=("$1"); shift; done
[[ "${1:-}" == "--" ]] && shift
args=("$@")
((${#args[@]} > 0)) || args=(-L process)
lib=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
[[ -f "$lib" ]] || { echo "any-day: $lib is missing (scripts/setup.sh installs faketime)"; exit 2; }
status=0
for t in "${times[@]}"; do
  offset=$(($(date -u -d "$t UTC" +%s) - $(date -u +%s)))
  echo "any-day: $t UTC (offset ${offset}s), TZ=${TZ:-} LC_ALL=${LC_ALL:-}"
  # The sanitizers accept the preload when they are not asked to be the first library;
  # the tests keep it from redis-server, which does not start with it.
  if ! LD_PRELOAD="$lib" FAKETIME_DONT_FAKE_MONOTONIC=1 \
    ASAN_OPTIONS="verify_asan_link_order=0:detect_leaks=1" FAKETIME="$( ((offset >= 0)) && echo "+$offset" || echo "$offset")" \
    ctest --preset test -j "${JOBS:-4}" "${args[@]}"; then
    status=1
  fi
done
exit $status
