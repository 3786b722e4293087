#!/usr/bin/env bash
# The test command: installs what is missing, builds the sanitizer test build and
# runs every test, then builds the fuzz targets with clang and runs each one for a
# bounded time. Usage: scripts/test.sh [--no-fuzz] [ctest args...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
fuzz=1
if [[ "${1:-}" == "--no-fuzz" ]]; then fuzz=0; shift; fi

bash scripts/setup.sh
jobs=$(nproc)

bash scripts/build.sh test
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --preset test -j "$jobs" "$@"

if ((fuzz)); then
  bash scripts/build.sh fuzz fuzz_all
  seconds="${FUZZ_SECONDS:-20}"
  shopt -s nullglob
  for bin in build/fuzz/fuzz/fuzz_*; do
    [[ -x "$bin" && -f "$bin" ]] || continue
    name=$(basename "$bin")
    corpus="build/fuzz/corpus/$name"
    mkdir -p "$corpus"
    seeds=()
    [[ -d "fuzz/corpus/$name" ]] && seeds=("fuzz/corpus/$name")
    echo "fuzz: $name for ${seconds}s"
    "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
      "$corpus" "${seeds[@]}" >"build/fuzz/$name.log" 2>&1 || {
        tail -n 60 "build/fuzz/$name.log"; echo "fuzz: $name found a fault"; exit 1; }
    tail -n 1 "build/fuzz/$name.log"
  done
fi
echo "test.sh: all stages passed"
