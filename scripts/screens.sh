#!/usr/bin/env bash
# Takes the match screens under docs/screens with the game itself: a local relay, a client driven
# by scripts/screens/match.txt in a room two more players join, which takes the HUD,
# the death panel, the pause menu, a toast, an item dialog and the system messages.
#   bash scripts/screens.sh [OUT_DIR]   (default docs/screens; builds the release programs)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$(mkdir -p "${1:-$root/docs/screens}" && cd "${1:-$root/docs/screens}" && pwd)"
cd "$root"
bash scripts/build.sh release rivetfall rivetfall-relay >/dev/null
bin="$root/build/release/bin"
work="$(mktemp -d /tmp/rivetfall-screens-XXXXXX)"
pids=()
finish() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  if [[ -n "${KEEP_WORK:-}" ]]; then echo "screens.sh: kept $work" >&2; else rm -rf "$work"; fi
}
trap finish EXIT

"$bin/rivetfall-relay" --app-id rivetfall-screens --region eu=127.0.0.1:0 >"$work/relay.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do
  grep -q 'region eu listening on' "$work/relay.log" && break
  sleep 0.1
done
address=$(sed -n 's/^region eu listening on //p' "$work/relay.log" | head -1)
[[ -n "$address" ]] || { echo "screens.sh: the relay did not start" >&2; cat "$work/relay.log" >&2; exit 1; }
settings=(--set "net.regions.eu=$address" --set net.app_id=rivetfall-screens)

# The scripted client opens the room; two players join it once its tank is up.
mkdir -p "$work/shots"
(cd "$work/shots" && exec env SDL_VIDEODRIVER=offscreen "$bin/rivetfall" --headless --play eu --data-dir "$work/shots" \
  --events "$work/shots/events.jsonl" --script "$root/scripts/screens/match.txt" --set dev.cheats=true \
  "${settings[@]}" >"$work/shots/client.log" 2>&1) &
shots=$!
pids+=($shots)
wait_for_spawn() {
  for _ in $(seq 1 600); do
    grep -q '"tank_spawned"' "$1/events.jsonl" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "screens.sh: no tank in $1" >&2
  return 1
}
wait_for_spawn "$work/shots"
for name in Ruby Cobalt; do
  mkdir -p "$work/$name"
  "$bin/rivetfall" --headless --play eu --data-dir "$work/$name" --events "$work/$name/events.jsonl" \
    "${settings[@]}" >"$work/$name/client.log" 2>&1 &
  pids+=($!)
  wait_for_spawn "$work/$name"
done
wait "$shots" || {
  echo "screens.sh: the scripted client failed:" >&2
  grep -E "^rivetfall:" "$work/shots/client.log" >&2 || tail -20 "$work/shots/client.log" >&2
  grep -vE '"(shot|region_measured)"' "$work/shots/events.jsonl" | tail -25 >&2
  exit 1
}
for f in "$work/shots"/*.png; do
  cp "$f" "$out/"
  echo "screens.sh: $out/$(basename "$f")"
done
