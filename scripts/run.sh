#!/usr/bin/env bash
# The run command: installs what is missing, builds the three programs (release), starts a local
# relay and game API server on their default addresses, says where they listen and what the
# controls are, then runs the game client. Its own options come before "--", the client's after:
#   bash scripts/run.sh [--no-servers] [--bots N] [--data-dir DIR] [--bin-dir DIR] [-- CLIENT OPTIONS]
# An offline game (the client's --offline) needs no server, so none is started.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

usage() {
  cat <<'EOF'
Usage: bash scripts/run.sh [OPTIONS] [-- CLIENT OPTIONS]
Builds rivetfall, rivetfall-relay and rivetfall-api, starts the relay and the API server, then
runs the game. Everything after "--" goes to the client (see: bash scripts/run.sh -- --help).
  --no-servers     run only the client (servers started elsewhere keep serving it)
  --bots N         bot players waiting on every region of the local relay (default 4; 0 for none)
  --data-dir DIR   folder of the client's and servers' files (default: ~/.local/share/rivetfall)
  --bin-dir DIR    run the programs already built in DIR (no set-up, no build)
  -h, --help       this text
An offline game (-- --offline) starts no server: it plays against bots on this machine.
Examples:
  bash scripts/run.sh
  bash scripts/run.sh -- --headless --scene 2 --frames 600
  bash scripts/run.sh -- --offline
EOF
}

servers=1
bots=4
data="${XDG_DATA_HOME:-$HOME/.local/share}/rivetfall"
bin=""
client_args=()
while (($# > 0)); do
  case "$1" in
    --) shift; client_args=("$@"); break ;;
    --no-servers) servers=0; shift ;;
    --bots)
      [[ "${2:-}" =~ ^[0-9]+$ ]] || { echo "run.sh: --bots needs a number of bot players (0 for none)" >&2; exit 2; }
      bots="$2"; shift 2 ;;
    --data-dir)
      (($# >= 2)) || { echo "run.sh: --data-dir needs a folder" >&2; exit 2; }
      data="$2"; shift 2 ;;
    --bin-dir)
      [[ -x "${2:-}/rivetfall" ]] || { echo "run.sh: --bin-dir needs a folder holding a built rivetfall" >&2; exit 2; }
      bin="$(cd "$2" && pwd)"; shift 2 ;;
    -h|--help) usage; exit 0 ;;
    *)
      echo "run.sh: unknown option $1; the client's options go after --, for example:" >&2
      echo "  bash scripts/run.sh -- $*" >&2
      exit 2 ;;
  esac
done

# Offline the client plays against bots on this machine: no relay, API server or bot players.
offline=0
for a in "${client_args[@]}"; do [[ "$a" == "--offline" ]] && offline=1; done
if ((offline)); then servers=0; fi

if [[ -z "$bin" ]]; then
  bash scripts/setup.sh
  # Only the programs this run starts: the benchmarks and tests are not needed to play.
  if ((servers)); then
    bash scripts/build.sh release rivetfall rivetfall-relay rivetfall-api
  else
    bash scripts/build.sh release rivetfall
  fi
  bin="$root/build/release/bin"
fi
mkdir -p "$data"

pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT

# Starts a server with its output in a log file, and waits until it prints that it listens.
# On failure it says so, shows the end of the log and stops the run.
start_server() {
  local name="$1" log="$2" ready="$3"; shift 3
  "$@" >"$log" 2>&1 &
  local pid=$!
  pids+=("$pid")
  for _ in $(seq 1 100); do
    if grep -q "$ready" "$log" 2>/dev/null; then return 0; fi
    if ! kill -0 "$pid" 2>/dev/null; then break; fi
    sleep 0.1
  done
  echo "run.sh: $name did not come up. The end of $log:" >&2
  tail -n 5 "$log" >&2 || true
  echo "run.sh: is another copy already running (a port in use)? Or run with --no-servers." >&2
  exit 1
}

if ((servers)); then
  start_server rivetfall-relay "$data/relay.log" "listening on" "$bin/rivetfall-relay"
  # The API server's data (accounts, keys, log) lives apart from the player's data folder; the
  # client reads the shared envelope key and the identity provider's key from the server's files.
  api_data="${XDG_STATE_HOME:-$HOME/.local/state}/rivetfall-api"
  mkdir -p -m 700 "$api_data"
  start_server rivetfall-api "$api_data/api.log" "^listening on" \
    "$bin/rivetfall-api" --listen 127.0.0.1:8080 --db "$api_data/api.sqlite" --api-key-file "$api_data/api.key" \
    --identity-key-file "$api_data/identity.key"
  client_args=(--set "api.key_file=$api_data/api.key" --set "identity.key_file=$api_data/identity.key"
    "${client_args[@]}")
  echo "relay:      $(grep -o 'region [a-z]* listening on [^ ]*' "$data/relay.log" |
    sed 's/region \(.*\) listening on \(.*\)/\1 at \2/' | paste -sd ',' | sed 's/,/, /g')"
  echo "API server: http://$(grep -m1 -o '^listening on .*' "$api_data/api.log" | sed 's/listening on //')/"
  echo "logs:       $data/relay.log, $api_data/api.log, $data/client.log"
  # Bot players, and how friends join.
  source scripts/bot_players.sh
  start_bot_players "$bots" "$bin" "$data" "$root/content"
  echo "friends:    to play together, run the game against this relay and press play in the same region;"
  echo "            guests share the bots' room of the map of the day, signed-in players get rooms of their own."
fi
if ((offline)); then
  echo "offline:    a match against bots on this machine; no relay, API server or bot players are started"
fi
cat <<'EOF'
controls:   WASD or the arrow keys drive (relative to the camera), the mouse aims the turret,
            the left button or Space fires, 1/2/3 use the shield, bouncing and power bullets;
            the on-screen sticks work with a mouse drag too. F11 toggles full screen.
EOF
"$bin/rivetfall" --content-dir "$root/content" --data-dir "$data" "${client_args[@]}"
