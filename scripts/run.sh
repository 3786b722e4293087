#!/usr/bin/env bash
# The run command: installs what is missing, builds the release build, starts a local
# relay and game API server on their embedded default ports and runs the game client.
# Arguments go to the client (for example --headless --frames 600); a leading "--bots N" sets the
# number of bot players waiting on each region (4; 0 for none).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bots=4
if [[ "${1:-}" == "--bots" ]]; then
  [[ "${2:-}" =~ ^[0-9]+$ ]] || { echo "run.sh: --bots needs a number of bot players (0 for none)" >&2; exit 2; }
  bots="$2"; shift 2
fi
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

# Bot players, and how friends join.
source scripts/bot_players.sh
sleep 0.5  # the relay and API server come up
start_bot_players "$bots" "$bin" "$data" "$root/content"
echo "friends:    to play together, run the game against this relay and press play in the same region;"
echo "            guests share the bots' room of the map of the day, signed-in players get rooms of their own."
"$bin/rivetfall" --content-dir "$root/content" "$@"
