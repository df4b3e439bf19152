#!/usr/bin/env bash
# A 50-player melee played headless by the program as a player would: the battle test server with 49
# idle seats, the direct battle, a tap on an opponent's cell of the melee board through the window's
# pointer path, and the marker on that cell when the server's answer comes back; the board's switches as
# the idle players fall. Then the first tutorial from the login screen: its steps show their hints and
# a step done takes its hint away. Screenshots and logs stay in the output folder.
#   play-melee.sh QUOR_CLIENT BATTLE_TEST_SERVER OUTPUT_DIR
set -uo pipefail
client="$1"
server="$2"
out="$3"
source "$(dirname "${BASH_SOURCE[0]}")/peers.sh"
peers_begin
mkdir -p "$out"
rm -f "$out"/*.png "$out"/*.log
fail() {
    echo "FAIL: $*"
    cp "$work"/*.log "$work"/*.err "$out/" 2>/dev/null
    for log in "$work"/*.log "$work"/*.err; do
        [ -e "$log" ] && peers_show "$(basename "$log"), last lines" "$log" 30
    done
    exit 1
}

# The direct battle logs in with the development token; the idle seats take camps 0 to 48, the
# program camp 49, and the cells list the opponents in that order.
peers_start_battle_server "$server" --tokens 805917 --players 50 --idle 49 --time-limit 170 ||
    fail "the battle test server did not start"

# Cell 12 (third column, second row of ten) of the Hide1 board at the design size, in window pixels
# from the top left.
cat >"$work/melee.play" <<EOF
wait 60 UI.UIGameClient.IsInBattleScene() and UIManager.screens.BattleHud.energy ~= nil
sleep 2
screenshot $out/melee-start.png
log tap on cell 12
click 280 323
sleep 1.5
screenshot $out/melee-target.png
log tapped cell 12
lua for _ = 1, 6 do UI.UIGameClient.BuyBattleHero() end
EOF
timeout 160 "$client" --data "$work/data" --headless --frames 100000 --direct-battle "127.0.0.1:$battle_port" \
    --play "$work/melee.play" >"$work/melee.log" 2>&1
status=$?
[ "$status" -eq 0 ] || fail "the melee run ended with $status"
grep -q "Direct battle over" "$work/melee.log" || fail "the melee did not end"
expect() {
    grep -q -- "$1" "$work/melee.log" || fail "the melee's log lacks: $1"
}
expect "Melee board Hide1: 50 alive, 49 opponents"
expect "Melee target camp 0, cell 0"
# The tap's choice goes to the server and comes back as the marker's move, after the tap.
line_of() { grep -n -- "$1" "$work/melee.log" | head -n 1 | cut -d: -f1; }
before=$(line_of "tap on cell 12")
marked=$(line_of "Melee target camp 12, cell 12")
after=$(line_of "tapped cell 12")
[ -n "$marked" ] || fail "the tap on cell 12 did not move the marker there"
[ -n "$before" ] && [ -n "$after" ] && [ "$before" -lt "$marked" ] && [ "$marked" -lt "$after" ] ||
    fail "the marker did not move between the tap and 1.5 s later"
[ -s "$out/melee-target.png" ] || fail "no screenshot of the marker"
expect "Melee board Mini: 26 alive"
expect "Melee board Normal: 2 alive"
cp "$work/melee.log" "$out/"

# 26 players from the start: the small boards, each with the map picture and its opponent's monsters on
# their lane.
peers_stop "$battle_pid"
mv "$work/server.err" "$work/server50.err"
peers_start_battle_server "$server" --tokens 805917 --players 26 --idle 25 --time-limit 60 ||
    fail "the second battle test server did not start"
cat >"$work/mini.play" <<EOF
wait 60 UI.UIGameClient.IsInBattleScene() and UIManager.screens.BattleHud.energy ~= nil
sleep 8
screenshot $out/melee-mini.png
quit
EOF
timeout 100 "$client" --data "$work/data26" --headless --frames 100000 --direct-battle "127.0.0.1:$battle_port" \
    --play "$work/mini.play" >"$work/mini.log" 2>&1
grep -q "Melee board Mini: 26 alive, 25 opponents" "$work/mini.log" || fail "26 players do not start on the small boards"
[ -s "$out/melee-mini.png" ] || fail "no screenshot of the small boards"
cp "$work/mini.log" "$out/"

# The first tutorial, started from the login screen: step 1 on screen with its hint; done, step 2's
# hint; steps 2 and 3 done lead to step 4, and step 4 done lets the battle play on with no hint.
cat >"$work/tutorial.play" <<'EOF'
wait 40 UIManager.current == "Login"
lua UI.UIGameClient.StartGuideBattle(4)
wait 40 UIManager.screens.BattleHud.guideStep ~= nil and UIManager.screens.BattleHud.guideStep.step == 1 and UIManager.screens.BattleHud.paused == true
sleep 0.5
EOF
cat >>"$work/tutorial.play" <<EOF
screenshot $out/tutorial-step1.png
EOF
cat >>"$work/tutorial.play" <<'EOF'
lua assert(UIManager.screens.BattleHud.guideHint == "欢迎来到战场！点击继续", tostring(UIManager.screens.BattleHud.guideHint))
lua UI.UIGameClient.BattleGuideStepComplete(1)
wait 10 UIManager.screens.BattleHud.guideStep.step == 2 and UIManager.screens.BattleHud.paused == true
lua assert(UIManager.screens.BattleHud.guideHint == "点击购买英雄", tostring(UIManager.screens.BattleHud.guideHint))
sleep 0.5
EOF
cat >>"$work/tutorial.play" <<EOF
screenshot $out/tutorial-step2.png
EOF
cat >>"$work/tutorial.play" <<'EOF'
lua UI.UIGameClient.BattleGuideStepComplete(2)
wait 10 UIManager.screens.BattleHud.guideStep.step == 3
lua UI.UIGameClient.BattleGuideStepComplete(3)
wait 10 UIManager.screens.BattleHud.guideStep.step == 4 and UIManager.screens.BattleHud.paused == true
lua UI.UIGameClient.BattleGuideStepComplete(4)
wait 10 UIManager.screens.BattleHud.paused == false
lua assert(UIManager.screens.BattleHud.guideHint == nil, tostring(UIManager.screens.BattleHud.guideHint))
log tutorial hints shown and hidden
quit
EOF
timeout 120 "$client" --data "$work/data-tutorial" --headless --frames 100000 --play "$work/tutorial.play" \
    >"$work/tutorial.log" 2>&1
status=$?
grep -q "tutorial hints shown and hidden" "$work/tutorial.log" || fail "the tutorial's hints (exit $status)"
[ -s "$out/tutorial-step1.png" ] || fail "no screenshot of the tutorial's first step"
cp "$work/tutorial.log" "$out/"
echo "melee: Hide1 with 49 cells, the tap on cell 12 marked it, Mini at 26, Normal at 2; 26 players start on Mini;"
echo "tutorial hints shown and hidden"
exit 0
