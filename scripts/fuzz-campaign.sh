#!/usr/bin/env bash
# The long fuzz campaign: builds the fuzz targets and runs each for a long budget (default 10
# minutes), as many at once as there are cores, keeping the grown corpora in build/fuzz/corpus.
# Prints one line per fuzzer (inputs, inputs per second, coverage) and writes them to
# build/fuzz/campaign-<preset>.txt. FUZZ_PRESET=fuzz-fast runs builds without sanitizers (the
# decoders' speed). Usage: scripts/fuzz-campaign.sh [seconds] [fuzzer names...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
seconds="${1:-600}"
shift || true
preset="${FUZZ_PRESET:-fuzz}"  # fuzz-fast: no sanitizers, for speed figures of the decoders
export RF_SOURCE_DIR="$root"
# A small quarantine keeps the sanitizer builds light beside other work on the machine.
export ASAN_OPTIONS="${ASAN_OPTIONS:-quarantine_size_mb=16:malloc_context_size=8}"
parallel="${FUZZ_PARALLEL:-$(nproc)}"
names=("$@")
if ((${#names[@]} > 0)); then
  bash scripts/build.sh "$preset" "${names[@]}"
else
  bash scripts/build.sh "$preset" fuzz_all
  for bin in build/$preset/fuzz/fuzz_*; do [[ -x "$bin" && -f "$bin" ]] && names+=("$(basename "$bin")"); done
fi
mkdir -p build/fuzz
summary=build/fuzz/campaign-$preset.txt
: >"$summary"
run() {
  local name="$1" corpus="build/fuzz/corpus/$1" seeds=() log="build/fuzz/$1.$preset.log"
  mkdir -p "$corpus"
  [[ -d "fuzz/corpus/$name" ]] && seeds=("fuzz/corpus/$name")
  local status=ok
  "build/$preset/fuzz/$name" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=1536 -print_final_stats=1 \
    -artifact_prefix="build/fuzz/$name-" "$corpus" "${seeds[@]}" >"$log" 2>&1 || status=FAULT
  local runs rate cov ft
  runs=$(grep -a "stat::number_of_executed_units" "$log" | awk '{print $2}' || true)
  rate=$(grep -a "stat::average_exec_per_sec" "$log" | awk '{print $2}' || true)
  cov=$(grep -a -o "cov: [0-9]*" "$log" | tail -n 1 | awk '{print $2}' || true)
  ft=$(grep -a -o "ft: [0-9]*" "$log" | tail -n 1 | awk '{print $2}' || true)
  echo "$name: ${seconds}s, ${runs:-?} inputs, ${rate:-?} inputs/s, cov ${cov:-?} ft ${ft:-?}, $status" | tee -a "$summary"
  [[ $status == ok ]]
}
failed=0
for name in "${names[@]}"; do
  while (( $(jobs -rp | wc -l) >= parallel )); do wait -n || failed=1; done
  run "$name" &
done
while (( $(jobs -rp | wc -l) > 0 )); do wait -n || failed=1; done
((failed == 0)) || { echo "fuzz-campaign: a fuzzer found a fault (see build/fuzz/*-crash-*)"; exit 1; }
echo "fuzz-campaign: all fuzzers ran ${seconds}s without a fault"
