#!/usr/bin/env bash
# The program with projectiles in flight: a headless direct battle of one player against the battle test
# server on loopback (with an idle second seat the idle board loses before monsters reach the heroes),
# driven by a --play script as a player would: the HUD's buy button pressed until heroes stand on the
# board, then, once monsters come and the heroes shoot at them, the frame in which projectiles fly is
# written out. The run fails when no projectile flies in that frame.
# The screenshot and the program's log stay in the output folder.
#   play-projectiles.sh QUOR_CLIENT BATTLE_TEST_SERVER OUTPUT_DIR
set -uo pipefail
client="$1"
server="$2"
out="$3"
source "$(dirname "${BASH_SOURCE[0]}")/peers.sh"
peers_begin
mkdir -p "$out"
rm -f "$out"/*.png "$out"/client.log
fail() {
    echo "FAIL: $*"
    peers_show "client" "$work/client.log" 40
    peers_show "server" "$work/server.err" 20
    cp "$work/client.log" "$out/" 2>/dev/null
    exit 1
}

# The direct battle logs in with the development token.
peers_start_battle_server "$server" --tokens 805917 --players 1 --time-limit 170 ||
    fail "the battle test server did not start"

{
    echo "wait 60 UI.UIGameClient.IsInBattle() and UIManager.current == \"BattleHud\""
    # The HUD's buy button, pressed as a player would, a second apart while energy comes in.
    for _ in $(seq 10); do
        printf 'click 520 1780\nsleep 1\n'
    done
    echo "projectiles 60 $out/projectiles.png"
    echo "sleep 0.5"
    echo "quit"
} >"$work/projectiles.play"

timeout 120 "$client" --data "$work/data" --headless --direct-battle "127.0.0.1:$battle_port" \
    --play "$work/projectiles.play" >"$work/client.log" 2>&1
status=$?
cp "$work/client.log" "$out/"
[ "$status" -eq 0 ] || fail "the client ended with $status"
grep -q "Play: [1-9][0-9]* projectiles in flight" "$work/client.log" || fail "no projectile was in flight"
grep -q "Screenshot $out/projectiles.png" "$work/client.log" || fail "the frame with projectiles was not written"
[ -s "$out/projectiles.png" ] || fail "no screenshot of the projectiles"
grep "Play: [0-9]* projectiles in flight" "$work/client.log"
exit 0
