#!/usr/bin/env bash
# Soak run over the real relay: autopilot clients started one after another fill rooms of six
# on one region and play for a while. Checks that kills happen in every room, that the relay's
# resident memory stays flat, and that the relay is empty once the clients have quit.
#   bash scripts/soak.sh [--bin DIR] [SECONDS] [CLIENTS]      (defaults: release build, 120, 12)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="$root/build/release/bin"
if [[ "${1:-}" == "--bin" ]]; then bin="$2"; shift 2; fi
seconds="${1:-120}"
clients="${2:-12}"
early=$((seconds < 60 ? seconds / 3 : 20))  # the first memory sample, seconds into the run
work="$(mktemp -d)"
pids=()
relay=""
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  [[ -n "$relay" ]] && kill "$relay" 2>/dev/null
  wait 2>/dev/null || true
}
trap cleanup EXIT
fail() { echo "soak: $*" >&2; exit 1; }

free_port() { python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
free_tcp_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
rss_kib() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }

port=$(free_port)
relay_args=(--region "eu=127.0.0.1:$port")
admin=""
if "$bin/rivetfall-relay" --help | grep -q -- '--admin'; then
  admin="127.0.0.1:$(free_tcp_port)"
  relay_args+=(--admin "$admin")
fi
"$bin/rivetfall-relay" "${relay_args[@]}" >"$work/relay.log" 2>&1 &
relay=$!
sleep 0.5
kill -0 "$relay" 2>/dev/null || { cat "$work/relay.log"; fail "the relay did not start"; }

start=$(date +%s)
for ((i = 0; i < clients; i++)); do
  mkdir -p "$work/c$i"
  "$bin/rivetfall" --headless --play eu --autopilot --data-dir "$work/c$i" --events "$work/c$i/events.jsonl" \
    --set "net.regions.eu=127.0.0.1:$port" --content-dir "$root/content" >"$work/c$i/out.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 300); do
    grep -q '"joined_room"' "$work/c$i/events.jsonl" 2>/dev/null && break
    sleep 0.1
  done
  grep -q '"joined_room"' "$work/c$i/events.jsonl" 2>/dev/null || { tail "$work/c$i/out.log"; fail "client $i did not join a room"; }
done

sleep_until() { local now; now=$(( $(date +%s) - start )); (( $1 > now )) && sleep $(( $1 - now )); return 0; }
sleep_until "$early"
rss_early=$(rss_kib "$relay")
sleep_until "$seconds"
rss_late=$(rss_kib "$relay")

# Kills per room, as the first client of each room saw them.
report=$(python3 - "$work" "$clients" <<'PY'
import json, sys
work, n = sys.argv[1], int(sys.argv[2])
rooms = {}
for i in range(n):
    events = [json.loads(l) for l in open(f"{work}/c{i}/events.jsonl") if l.strip()]
    joined = [e for e in events if e["event"] == "joined_room"]
    if not joined:
        continue
    room = joined[-1].get("room", "?")
    kills = sum(1 for e in events if e["event"] == "kill")
    rooms.setdefault(room, []).append(kills)
for room, kills in sorted(rooms.items()):
    print(f"{room} {len(kills)} {max(kills)}")
PY
)
echo "soak: rooms (name, clients, kills seen): $(echo "$report" | paste -sd ';')"
echo "soak: relay resident memory ${rss_early} KiB at ${early} s, ${rss_late} KiB at ${seconds} s"

for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
pids=()

status=0
rooms_needed=$(( (clients + 5) / 6 ))
[[ $(echo "$report" | wc -l) -eq $rooms_needed ]] || { echo "soak: expected $rooms_needed rooms" >&2; status=1; }
while read -r room members kills; do
  [[ -z "$room" ]] && continue
  ((kills > 0)) || { echo "soak: no kill in room $room" >&2; status=1; }
done <<<"$report"
(( rss_late - rss_early <= 2048 )) || { echo "soak: the relay grew by $((rss_late - rss_early)) KiB" >&2; status=1; }
if [[ -n "$admin" ]]; then
  metrics=""
  for _ in $(seq 1 100); do
    metrics=$(curl -fsS "http://$admin/metrics" || true)
    grep -q '^rivetfall_relay_peers 0$' <<<"$metrics" && grep -q '^rivetfall_relay_rooms 0$' <<<"$metrics" && break
    sleep 0.1
  done
  echo "soak: after the clients quit: $(grep -E '^rivetfall_relay_(rooms|peers) ' <<<"$metrics" | paste -sd ' ')"
  grep -q '^rivetfall_relay_rooms 0$' <<<"$metrics" || { echo "soak: rooms left on the relay" >&2; status=1; }
  grep -q '^rivetfall_relay_peers 0$' <<<"$metrics" || { echo "soak: peers left on the relay" >&2; status=1; }
else
  echo "soak: this relay has no --admin endpoint; rooms and peers after quitting not checked"
fi
((status == 0)) && echo "soak: passed"
exit "$status"
