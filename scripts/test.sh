#!/usr/bin/env bash
# The test command: installs what is missing, checks the formatting and the layer order, builds
# the sanitizer test build (warnings are errors) and runs every test, then builds the fuzz targets
# with clang and runs each one for a bounded time; at the end it prints each stage's time.
# Usage: scripts/test.sh [--fast | --no-fuzz] [ctest args...]
#   --fast     the edit loop: the in-process tests without the slow ones (ctest -L fast -LE slow),
#              no format check and no fuzzing
#   --no-fuzz  everything but the fuzzers
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
fuzz=1
fast=0
if [[ "${1:-}" == "--no-fuzz" ]]; then fuzz=0; shift; fi
if [[ "${1:-}" == "--fast" ]]; then fast=1; fuzz=0; shift; fi

# Each stage's time, printed when the command ends (also when a stage fails).
stages=()
began=$SECONDS
stage_start=$SECONDS
stage() {
  stages+=("$(printf '%-11s %5ds' "$1" $((SECONDS - stage_start)))")
  stage_start=$SECONDS
}
report_times() {
  echo "test.sh: stage times:"
  for s in "${stages[@]}"; do echo "  $s"; done
  printf '  %-11s %5ds\n' total $((SECONDS - began))
}
pg_dir=""
finish() {
  local status=$?
  [[ -n "$pg_dir" ]] && bash scripts/test-postgres.sh stop "$pg_dir"
  report_times
  exit $status
}
trap finish EXIT

bash scripts/setup.sh
jobs=$(nproc)
stage setup

if ((!fast)); then
  # Every tracked C++ file is formatted by the repository's .clang-format.
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
  else
    find src servers tests bench fuzz \( -name '*.cpp' -o -name '*.h' \) -print0 |
      xargs -0 clang-format --dry-run --Werror
  fi
  echo "test.sh: the formatting is the repository's own"
  stage format
fi

# The layer order (docs/architecture.md): prints the folder graph, fails on a new include that
# runs up or across.
if ((!fast)); then
  python3 scripts/check-layers.py
  stage layers
fi

bash scripts/build.sh test
stage build
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
if ((fast)); then
  ctest --preset test -j "$jobs" -L fast -LE slow "$@"
  stage tests
  echo "test.sh: the fast tests passed"
  exit 0
fi
# The PostgreSQL variants of the game API tests run against a throw-away local server.
pg_dir=$(mktemp -d /tmp/rf-test-pg-XXXXXX)
pg_status=0
pg_url=$(bash scripts/test-postgres.sh start "$pg_dir") || pg_status=$?
if ((pg_status == 0)); then
  export RF_PG_URL="$pg_url"
  echo "test.sh: PostgreSQL for the tests at $pg_url"
elif ((pg_status == 3)); then
  echo "test.sh: the PostgreSQL server programs are not installed: the PostgreSQL variants are skipped"
else
  echo "test.sh: the test PostgreSQL server did not start"; exit 1
fi
ctest --preset test -j "$jobs" "$@"
bash scripts/test-postgres.sh stop "$pg_dir"  # not needed by the fuzzers
pg_dir=""
stage tests

if ((fuzz)); then
  # Each fuzzer gets a short budget, two at a time (about 3 minutes on 2 cores); the long run is
  # scripts/fuzz-campaign.sh.
  bash scripts/build.sh fuzz fuzz_all
  stage fuzz-build
  seconds="${FUZZ_SECONDS:-25}"
  parallel="${FUZZ_PARALLEL:-2}"
  export RF_SOURCE_DIR="$root"
  run_fuzzer() {
    local bin="$1" name corpus seeds=()
    name=$(basename "$bin")
    corpus="build/fuzz/corpus/$name"
    mkdir -p "$corpus"
    [[ -d "fuzz/corpus/$name" ]] && seeds=("fuzz/corpus/$name")
    if ! "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      "$corpus" "${seeds[@]}" >"build/fuzz/$name.log" 2>&1; then
      tail -n 60 "build/fuzz/$name.log"; echo "fuzz: $name found a fault"; return 1
    fi
    local done_line rate
    done_line=$(grep -a "DONE" "build/fuzz/$name.log" | tail -n 1 || true)
    rate=$(grep -a "stat::average_exec_per_sec" "build/fuzz/$name.log" | awk '{print $2}' || true)
    echo "fuzz: $name ${seconds}s: ${done_line#*DONE } (${rate:-?} inputs/s)"
  }
  shopt -s nullglob
  failed=0
  for bin in build/fuzz/fuzz/fuzz_*; do
    [[ -x "$bin" && -f "$bin" ]] || continue
    while (( $(jobs -rp | wc -l) >= parallel )); do wait -n || failed=1; done
    run_fuzzer "$bin" &
  done
  while (( $(jobs -rp | wc -l) > 0 )); do wait -n || failed=1; done
  ((failed == 0)) || { echo "fuzz: a fuzzer found a fault"; exit 1; }
  stage fuzz-runs
fi
echo "test.sh: all stages passed"
