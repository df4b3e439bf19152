#!/usr/bin/env bash
# The program itself plays a direct battle headless against the battle test server on loopback, the
# server's second seat idle, to its end, and logs the winner.
#   direct-battle.sh QUOR_CLIENT BATTLE_TEST_SERVER
set -uo pipefail
client="$1"
server="$2"
source "$(dirname "${BASH_SOURCE[0]}")/peers.sh"
peers_begin

# The direct battle logs in with the development token.
if ! peers_start_battle_server "$server" --tokens 805917 --players 2 --idle 1 --time-limit 170; then
    echo "the battle test server did not start"
    exit 1
fi

timeout 160 "$client" --data "$work/data" --headless --frames 100000 --direct-battle "127.0.0.1:$battle_port" \
    >"$work/client.log" 2>&1
status=$?
if ! grep -q "Battle end, win camp [0-9]" "$work/client.log" || ! grep -q "Direct battle over" "$work/client.log"; then
    echo "no winner logged (exit $status); the program's log ends:"
    tail -n 40 "$work/client.log"
    echo "server:"
    cat "$work/server.err"
    exit 1
fi
grep "Battle end, win camp" "$work/client.log"
exit "$status"
