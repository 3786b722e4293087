#!/usr/bin/env bash
# A throw-away PostgreSQL server for the tests: scripts/test-postgres.sh start DIR prints its URL
# (postgresql://rf@127.0.0.1:PORT/, trust authentication on loopback only) and
# scripts/test-postgres.sh stop DIR stops it and removes DIR. initdb and the server refuse to run
# as root, so as root they run as the system user postgres (or nobody).
# Exit status 3 from start: the server programs are not installed.
set -euo pipefail
cmd="$1"; dir="$2"
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
if [[ -z "$bin" || ! -x "$bin/initdb" || ! -x "$bin/pg_ctl" ]]; then exit 3; fi
as_user=()
if [[ $(id -u) -eq 0 ]]; then
  user=postgres
  id -u "$user" >/dev/null 2>&1 || user=nobody
  as_user=(runuser -u "$user" --)
fi
case "$cmd" in
  start)
    mkdir -p "$dir/data"
    [[ ${#as_user[@]} -gt 0 ]] && chown -R "$user" "$dir"
    chmod 700 "$dir"
    (cd "$dir" && "${as_user[@]}" "$bin/initdb" -D "$dir/data" -U rf --auth=trust -E UTF8 --no-sync >"$dir/initdb.log" 2>&1) || {
      cat "$dir/initdb.log" >&2; exit 1; }
    # A random free port: one where something listens is skipped, and a start that loses a race
    # for its port is tried again on another.
    started=0
    for _ in $(seq 1 10); do
      port=$((20000 + RANDOM % 40000))
      if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then continue; fi
      if (cd "$dir" && "${as_user[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
        -o "-p $port -k $dir -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=500" \
        start >"$dir/pg_ctl.log" 2>&1); then
        started=1
        break
      fi
    done
    ((started)) || { cat "$dir/pg_ctl.log" "$dir/server.log" >&2; exit 1; }
    echo "postgresql://rf@127.0.0.1:$port/"
    ;;
  stop)
    if [[ -f "$dir/data/postmaster.pid" ]]; then
      (cd "$dir" && "${as_user[@]}" "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1) || true
    fi
    rm -rf "$dir"
    ;;
esac
