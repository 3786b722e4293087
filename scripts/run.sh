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
client_args=()
if [[ -x "$bin/rivetfall-api" ]]; then
  # The server's data (accounts, keys, log) lives apart from the player's data folder; the
  # client reads the shared envelope key from the server's key file.
  api_data="${XDG_STATE_HOME:-$HOME/.local/state}/rivetfall-api"
  mkdir -p -m 700 "$api_data"
  "$bin/rivetfall-api" --listen 127.0.0.1:8080 --db "$api_data/api.sqlite" --api-key-file "$api_data/api.key" \
    >"$api_data/api.log" 2>&1 & pids+=($!)
  for _ in $(seq 100); do
    grep -q "^listening on" "$api_data/api.log" 2>/dev/null && break
    if ! kill -0 "${pids[-1]}" 2>/dev/null; then break; fi
    sleep 0.1
  done
  if ! grep -q "^listening on" "$api_data/api.log" 2>/dev/null; then
    echo "run.sh: rivetfall-api did not come up; its log ($api_data/api.log) ends with:" >&2
    tail -n 20 "$api_data/api.log" >&2
    exit 1
  fi
  client_args+=(--set "api.key_file=$api_data/api.key")
fi
"$bin/rivetfall" --content-dir "$root/content" "${client_args[@]}" "$@"
