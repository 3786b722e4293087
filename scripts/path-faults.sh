#!/usr/bin/env bash
# The long run of the bad-path tests: a room of six through 10 % loss and 100 +- 30 ms of jitter
# for 60 s (the test command runs 10 s), and the master cut off past the peer time-out.
# Usage: scripts/path-faults.sh [seconds]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/build.sh test net_path_fault_tests rivetfall-relay
RF_PATH_FAULT_SECONDS="${1:-60}" RF_BIN_DIR="$root/build/test/bin" build/test/bin/net_path_fault_tests
