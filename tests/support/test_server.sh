#!/usr/bin/env bash
# A private PostgreSQL server for the tests: start DIR makes a cluster in DIR, starts it on a free
# port of 127.0.0.1 (written to DIR/port) with the superuser "sorinel" and no password (trust),
# fsync off (only a crash of the machine could lose data, and the tests never reach it);
# stop DIR stops it at once and removes DIR; freeze DIR and thaw DIR stop and continue every
# process of it. The system's own cluster is never touched. Run as
# root, the server runs as the system user postgres, since PostgreSQL refuses to run as root.
set -euo pipefail
action=$1
dir=$2
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [ -z "$bin" ] || [ ! -x "$bin/initdb" ]; then
    echo "test_server.sh: PostgreSQL's server programs are missing (apt-get install postgresql)" >&2
    exit 1
fi
as=()
[ "$(id -u)" -eq 0 ] && as=(runuser -u postgres --)

case "$action" in
start)
    mkdir -p "$dir"
    [ ${#as[@]} -gt 0 ] && chown postgres "$dir"
    "${as[@]}" "$bin/initdb" -D "$dir/data" -A trust -U sorinel -E UTF8 --locale=C --no-sync \
        >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
    # Below the system's ephemeral ports, which every client connection (and a test's relay)
    # takes: none may hold the port of a halted server when it starts again. Nor may another test
    # server, halted or not (its folder names its port). Another test run may take a port
    # between the choice and the start: try a few.
    low=$(cut -f1 /proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || echo 32768)
    first=10000 count=$((low - 10000))
    [ "$count" -ge 1000 ] || first=20000 count=40000
    for attempt in 1 2 3 4 5 6 7 8; do
        port=$((first + (RANDOM * 32768 + RANDOM) % count))
        if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
            continue # in use
        fi
        if grep -qsx "$port" /tmp/sorinel-pg-*/port; then
            continue # another test server's
        fi
        if "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/log" -w -t 60 start \
            -o "-k $dir -p $port -h 127.0.0.1 -c fsync=off -c full_page_writes=off -c max_connections=100" \
            >/dev/null 2>&1; then
            echo "$port" >"$dir/port"
            exit 0
        fi
    done
    cat "$dir/log" >&2 || true
    echo "test_server.sh: the server did not start" >&2
    exit 1
    ;;
stop)
    if [ -f "$dir/data/postmaster.pid" ]; then
        # A server left frozen by a failed test must be able to stop.
        pid=$(head -n 1 "$dir/data/postmaster.pid")
        kill -CONT "$pid" $(ps -o pid= --ppid "$pid" || true) 2>/dev/null || true
    fi
    if [ -d "$dir/data" ]; then
        "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    rm -rf "$dir"
    ;;
halt)
    # Stops the server and keeps its files, for a test of a server gone in the middle of work.
    "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1
    ;;
resume)
    port=$(cat "$dir/port")
    "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/log" -w -t 60 start \
        -o "-k $dir -p $port -h 127.0.0.1 -c fsync=off -c full_page_writes=off" \
        >/dev/null 2>&1
    ;;
freeze | thaw)
    # SIGSTOP of the postmaster and every backend: a server that still takes connections and
    # acknowledges what is sent (the kernel does) but answers nothing. The postmaster stops first,
    # so that no backend starts meanwhile, and goes on last.
    pid=$(head -n 1 "$dir/data/postmaster.pid")
    if [ "$action" = freeze ]; then
        kill -STOP "$pid"
        children=$(ps -o pid= --ppid "$pid" || true)
        [ -z "$children" ] || kill -STOP $children
    else
        children=$(ps -o pid= --ppid "$pid" || true)
        [ -z "$children" ] || kill -CONT $children
        kill -CONT "$pid"
    fi
    ;;
*)
    echo "usage: test_server.sh start|stop|halt|resume|freeze|thaw DIR" >&2
    exit 2
    ;;
esac
