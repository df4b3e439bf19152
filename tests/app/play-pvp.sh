#!/usr/bin/env bash
# Two players on one machine, end to end: the lobby server peer (play mode) and two headless
# quor_client programs, each driven by a --play script as a player would: log in through the login
# screen, press the lobby's PvP button, get a battle test server started by the lobby, press the
# HUD's buy button and merge two heroes (the scripted player's merge step sends the merge operation),
# a surrender ends the battle with the same winner on both, the battle end's back button brings both
# to the lobby; then a kick from the lobby restarts the second client to its login screen, connected to
# the same lobby, where it logs in again when the player presses start.
# Screenshots and the clients' logs stay in the output folder.
#   play-pvp.sh QUOR_CLIENT BATTLE_TEST_SERVER PEERS_DIR OUTPUT_DIR
set -uo pipefail
client="$1"
battle_server="$2"
peers="$3"
out="$4"
source "$(dirname "${BASH_SOURCE[0]}")/peers.sh"
peers_begin
mkdir -p "$out"
rm -f "$out"/*.png
fail() {
    echo "FAIL: $*"
    for name in a b; do peers_show "client $name, last lines" "$work/$name.log" 30; done
    peers_show lobby "$work/lobby.out" 30
    cp "$work"/*.log "$out/" 2>/dev/null
    exit 1
}

peers_need_npm "$peers" || exit 1
# The lobby, its commands through a pipe kept open by this script.
peers_start_lobby "$peers" "$battle_server" || fail "the lobby server did not start"

# What both players do up to the battle's end and back in the lobby. The first line points the
# login screen at this lobby; the start button connects when the automatic start did not.
common() {
    cat <<EOF
lua LoginController.serverValues = { { name = "test lobby", host = "127.0.0.1", port = $lobby_port } }
wait 40 UIManager.current == "Login"
sleep 0.5
lua local login = UIManager.screens.Login if not login.handshaken then login:PressStart() end
wait 20 UIManager.current == "Lobby" and UserDataMgr.data.chief ~= nil
lua UI.UIInterface.Log("Play: logged in as " .. tostring(UserDataMgr.data.chief.uid))
click 540 500
wait 5 UIManager.screens.Lobby.matching == "pvp" or UI.UIGameClient.IsInBattleScene()
wait 40 UI.UIGameClient.IsInBattle()
EOF
    # The HUD's buy button, pressed as a player would.
    for _ in $(seq 8); do
        printf 'click 520 1780\nsleep 1\n'
    done
    cat <<EOF
merge 30
sleep 0.5
screenshot $out/$1-battle.png
EOF
}

# The second player marks its merge in a file; the first surrenders only after it, since a slow second
# client could still be buying when the battle ends.
merged="$work/b-merged"
{
    common a
    # The first player gives up: the battle ends for both.
    cat <<EOF
wait 60 (function() local f = io.open("$merged") if f then f:close() end return f ~= nil end)()
sleep 2
lua UI.UIGameClient.SurrenderBattle()
wait 30 UIManager.current == "BattleEnd"
click 540 1115
wait 30 UIManager.current == "Lobby"
log back in the lobby
screenshot $out/a-lobby.png
quit
EOF
} >"$work/a.play"
{
    common b
    cat <<EOF
lua io.open("$merged", "w"):close()
wait 40 UIManager.current == "BattleEnd"
click 540 1115
wait 30 UIManager.current == "Lobby"
log back in the lobby
lua UI.UIInterface.Log("Play: kick me " .. tostring(UserDataMgr.data.chief.uid))
wait 40 UIManager.current == "Login" and UIManager.screens.Login.kicked
log restarted to the login screen
screenshot $out/b-kicked.png
wait 20 UIManager.screens.Login.handshaken
log reconnected to the lobby after the kick
sleep 0.5
lua assert(UIManager.current == "Login" and not UIManager.screens.Login.loggedIn, "logged in again by itself")
lua UIManager.screens.Login:PressStart()
wait 20 UIManager.current == "Lobby" and UserDataMgr.data.chief ~= nil
log logged in again after the kick
quit
EOF
} >"$work/b.play"

for name in a b; do
    timeout 110 "$client" --data "$work/data-$name" --headless --play "$work/$name.play" >"$work/$name.log" 2>&1 &
    peers_track $!
    eval "pid_$name=$!"
done

# The kick, once the second player is back in the lobby.
for _ in $(seq 1100); do
    uid=$(grep -o "Play: kick me [0-9][0-9]*" "$work/b.log" | head -n 1 | sed 's/.* //')
    [ -n "$uid" ] && break
    kill -0 "$pid_b" 2>/dev/null || break
    sleep 0.1
done
[ -n "${uid:-}" ] || fail "the second player never came back to the lobby"
echo "{\"cmd\":\"kick\",\"uid\":$uid,\"reason\":\"duplicate\"}" >&9

wait "$pid_a"
status_a=$?
wait "$pid_b"
status_b=$?
cp "$work"/a.log "$work"/b.log "$out/"
[ "$status_a" -eq 0 ] || fail "the first client ended with $status_a"
[ "$status_b" -eq 0 ] || fail "the second client ended with $status_b"

for name in a b; do
    grep -q "Play: merged hero [0-9]* to star 2" "$work/$name.log" || fail "client $name merged no heroes"
    grep -q "Play: back in the lobby" "$work/$name.log" || fail "client $name did not come back to the lobby"
    [ -s "$out/$name-battle.png" ] || fail "client $name wrote no battle screenshot"
done
grep -q "Play: restarted to the login screen" "$work/b.log" || fail "the kick did not restart the second client"
grep -q "Play: logged in again after the kick" "$work/b.log" || fail "the restarted client did not log in again"
[ "$(grep -o "StartWorld: [^ ]*" "$work/b.log" | tail -n 1)" = "StartWorld: 127.0.0.1:$lobby_port" ] ||
    fail "the restarted client did not go back to the lobby it was using"
[ "$(grep -c "\"ev\":\"login\",\"uid\":$uid," "$work/lobby.out")" -eq 2 ] ||
    fail "the lobby did not see the second client log in again"
grep -q '"ev":"match","mode":"pvp"' "$work/lobby.out" || fail "the lobby matched nobody"
win_a=$(grep -o "Battle end, win camp [0-9-]*" "$work/a.log" | head -n 1)
win_b=$(grep -o "Battle end, win camp [0-9-]*" "$work/b.log" | head -n 1)
[ -n "$win_a" ] || fail "the first client logged no winner"
[ "$win_a" = "$win_b" ] || fail "the winners differ: '$win_a' and '$win_b'"
echo "both: $win_a; merges:"
grep -h "Play: merged hero" "$work/a.log" "$work/b.log"
exit 0
