#!/usr/bin/env bash
# The run command: installs what is missing, builds the release build, starts a local
# relay and game API server on their embedded default ports and runs the game client.
# Arguments go to the client (for example --headless --frames 600).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/setup.sh
bash scripts/build.sh release
bin="$root/build/release/bin"
data="${XDG_DATA_HOME:-$HOME/.local/share}/rivetfall"
mkdir -p "$data"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; }
trap cleanup EXIT
if [[ -x "$bin/rivetfall-relay" ]]; then
  "$bin/rivetfall-relay" >"$data/relay.log" 2>&1 & pids+=($!)
fi
if [[ -x "$bin/rivetfall-api" ]]; then
  "$bin/rivetfall-api" --listen 127.0.0.1:8080 --db "$data/api.sqlite" --api-key-file "$data/api.key" >"$data/api.log" 2>&1 & pids+=($!)
fi
"$bin/rivetfall" --content-dir "$root/content" "$@"
