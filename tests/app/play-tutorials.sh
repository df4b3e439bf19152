#!/usr/bin/env bash
# The three tutorials end to end in the program: the lobby server peer (login needs it) and one headless
# quor_client driven by a --play script as a player would: log in, press each tutorial button of the
# lobby, read every step and tap it on (buying a hero where the step asks, and while a step waits for
# the lane to be cleared), take a screenshot of the first step paused on screen, and come back to the
# lobby; the last tutorial ends on the battle end screen, whose back button leads to the lobby.
# Screenshots and the client's log stay in the output folder.
#   play-tutorials.sh QUOR_CLIENT BATTLE_TEST_SERVER PEERS_DIR OUTPUT_DIR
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
    peers_show "client, last lines" "$work/client.log" 40
    peers_show lobby "$work/lobby.out" 20
    cp "$work"/client.log "$out/" 2>/dev/null
    exit 1
}

peers_need_npm "$peers" || exit 1
# The lobby in play mode for its login route; no tutorial asks it for a battle.
peers_start_lobby "$peers" "$battle_server" || fail "the lobby server did not start"

# The player, ticked by a wait line every frame until the lobby is back. A new step on screen is read
# and tapped on; a notice over no numbered step is tapped too, which reports the last step again and
# resumes the battle; steps that ask for a hero get one bought first.
player() {
    local buys="$1" waits="$2"
    tr '\n' ' ' <<EOF
lua local Hud = UIManager.screens.BattleHud
Tutor = { before = Hud.guideStep, seen = Hud.guideStep, pending = nil, notice = false, done = nil, ticks = 0,
          buys = { $buys }, waits = { $waits }, started = false }
function Tutor.Has(list, step) for _, s in ipairs(list) do if s == step then return true end end return false end
function Tutor.Tap(step)
    UI.UIInterface.Log("Play: tutorial step " .. tostring(step) .. " done")
    UI.UIGameClient.BattleGuideStepComplete(step)
    Tutor.done = step
end
function Tutor.Tick()
    local g = Hud.guideStep
    if g ~= Tutor.seen and g ~= nil then
        Tutor.seen = g
        Tutor.started = true
        if g.step >= 0 then Tutor.pending = g.step elseif Tutor.pending == nil then Tutor.notice = true end
    end
    if not Tutor.started then return false end
    if UIManager.current == "Lobby" then return true end
    if UIManager.current == "BattleEnd" then return true end
    Tutor.ticks = Tutor.ticks + 1
    if Tutor.notice and Tutor.pending == nil then
        Tutor.notice = false
        Tutor.Tap(Tutor.done)
        return false
    end
    if Tutor.pending == nil then
        if not Hud.paused and Tutor.done and Tutor.Has(Tutor.waits, Tutor.done) and Tutor.ticks % 40 == 0 then
            UI.UIGameClient.BuyBattleHero()
        end
        return false
    end
    local step = Tutor.pending
    Tutor.pending = nil
    if Tutor.Has(Tutor.buys, step) then UI.UIGameClient.BuyBattleHero() end
    Tutor.Tap(step)
    return false
end
EOF
    echo
}

# One tutorial: the player is set up, the lobby's button for it pressed, the first step shown paused
# and shot, then every step played to the lobby (or to the battle end screen and its back button).
tutorial() {
    local n="$1" x="$2" first="$3" buys="$4" waits="$5" endscreen="$6"
    player "$buys" "$waits"
    cat <<EOF
log tutorial $n
click $x 1220
wait 30 UI.UIGameClient.IsInBattleScene()
wait 40 UIManager.screens.BattleHud.guideStep ~= Tutor.before and UIManager.screens.BattleHud.guideStep.step == $first and UIManager.screens.BattleHud.paused == true
sleep 0.5
screenshot $out/tutorial$n-step$first.png
wait 100 Tutor.Tick()
EOF
    if [ "$endscreen" = yes ]; then
        cat <<EOF
wait 20 UIManager.current == "BattleEnd" and UIManager.screens.BattleEnd.guide == true
sleep 2
lua assert(UIManager.current == "BattleEnd" and UIManager.screens.BattleEnd.status == "Tutorial complete")
screenshot $out/tutorial$n-end.png
click 540 1115
EOF
    fi
    cat <<EOF
wait 30 UIManager.current == "Lobby" and not UI.UIGameClient.IsInBattleScene()
sleep 2
lua assert(UIManager.current == "Lobby", "the lobby gave way to " .. tostring(UIManager.current))
log tutorial $n back in the lobby
screenshot $out/tutorial$n-lobby.png
EOF
}

{
    cat <<EOF
lua LoginController.serverValues = { { name = "test lobby", host = "127.0.0.1", port = $lobby_port } }
wait 40 UIManager.current == "Login"
sleep 0.5
lua local login = UIManager.screens.Login if not login.handshaken then login:PressStart() end
wait 20 UIManager.current == "Lobby" and UserDataMgr.data.chief ~= nil
log logged in
EOF
    tutorial 1 230 1 "2, 3, 7" "13" no
    tutorial 2 540 15 "16, 17, 18" "34" no
    tutorial 3 850 36 "37, 38, 53, 54, 55" "59, 66" yes
    echo quit
} >"$work/tutorials.play"
cp "$work/tutorials.play" "$out/"

timeout 330 "$client" --data "$work/data" --headless --play "$work/tutorials.play" >"$work/client.log" 2>&1 &
peers_track $!
wait "$!"
status=$?
cp "$work"/client.log "$out/"
[ "$status" -eq 0 ] || fail "the client ended with $status"

# Every step of each tutorial was tapped on, in order (a notice repeats the step before it).
check_steps() {
    local n="$1" first="$2" last="$3"
    local got want
    got=$(sed -n "/Play: tutorial $n\$/,/Play: tutorial $n back in the lobby/p" "$work/client.log" |
        grep -o "Play: tutorial step [0-9]* done" | awk '{print $4}' | uniq | tr '\n' ' ')
    want=$(seq "$first" "$last" | tr '\n' ' ')
    [ "$got" = "$want" ] || fail "tutorial $n: steps '$got', expected '$want'"
    grep -q "Play: tutorial $n back in the lobby" "$work/client.log" || fail "tutorial $n did not end in the lobby"
    [ -s "$out/tutorial$n-step$first.png" ] || fail "tutorial $n wrote no screenshot"
}
check_steps 1 1 14
check_steps 2 15 35
check_steps 3 36 67
if grep -q "process cmd error\|InitBattleWorld failed" "$work/client.log"; then
    fail "the log has battle errors"
fi
echo "all three tutorials played to the lobby"
exit 0
