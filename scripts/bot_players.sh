# Sourced by the run command: bot players that wait as guests in the room of the map of the day
# on each region of the local relay, so a newcomer's first match is never empty.
#   start_bot_players COUNT BIN_DIR DATA_DIR CONTENT_DIR   (adds their process ids to "pids")

# The regions the local relay serves, from its log ("region eu listening on ..."); the relay's
# default regions when the log names none.
bot_regions() {
  local log="$1" found
  found=$(grep -o 'region [a-z]* listening' "$log" 2>/dev/null | awk '{print $2}' | sort -u | paste -sd ' ')
  echo "${found:-eu asia us}"
}

start_bot_players() {
  local count="$1" bin="$2" data="$3" content="$4"
  ((count > 0)) || return 0
  if ! "$bin/rivetfall" --help 2>/dev/null | grep -q -- '--play'; then
    echo "run.sh: this build cannot start matches from the command line yet; no bot players" >&2
    return 0
  fi
  # The game-mode panel's map of the day: the UTC day of the month modulo the three maps.
  local map=$(( 10#$(date -u +%d) % 3 )) region i dir
  mkdir -p "$data/bots"
  for region in $(bot_regions "$data/relay.log"); do
    for ((i = 0; i < count; i++)); do
      dir="$data/bots/$region-$i"
      mkdir -p "$dir"
      rm -f "$dir/events.jsonl"
      "$bin/rivetfall" --headless --play "$region" --map "$map" --autopilot --content-dir "$content" \
        --data-dir "$dir" --events "$dir/events.jsonl" >"$dir/client.log" 2>&1 &
      pids+=($!)
      # One after another, so they meet in one room instead of each opening its own.
      for _ in $(seq 1 100); do
        grep -q '"joined_room"' "$dir/events.jsonl" 2>/dev/null && break
        sleep 0.1
      done
    done
  done
  echo "bots:       $count bot players wait in the room of map $map in each of: $(bot_regions "$data/relay.log")"
}
