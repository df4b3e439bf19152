-- Where the program's commands and lobby messages arrive: UIManager.Command(name, ...) runs the
-- handler of that name; an unknown name is logged.
local Log = require("core.Log")
local json = require("json")

UIManager = UIManager or {}

local Login = require("screens.Login")
local Lobby = require("screens.Lobby")
local Hud = require("screens.BattleHud")
local BattleEnd = require("screens.BattleEnd")
local Dialog = require("screens.ReconnectDialog")
local Loading = require("screens.Loading")

UIManager.screens = { Login = Login, Lobby = Lobby, BattleHud = Hud, BattleEnd = BattleEnd,
                      ReconnectDialog = Dialog, Loading = Loading }
UIManager.pmLines = {}
-- Whether the hints of the second real battle are on (asked by "CmdInSecondBattle").
UIManager.secondBattleHints = false

local function open(screen, what)
    for _, other in pairs(UIManager.screens) do
        if other ~= screen and other ~= Dialog then other:Close() end
    end
    UIManager.current = screen.name
    screen:Open(what)
end

local H = {}
UIManager.handlers = H

function H.CmdDestroyUI(tag)
    for _, screen in pairs(UIManager.screens) do screen:Close() end
    UIManager.current = nil
    UIManager.destroyedTag = tag or ""
end
function H.CmdStartLobby() open(Lobby) end
function H.CmdStartLogin() open(Login, "servers") end
function H.CmdStartUnloadBattle() open(Loading, "returning to the lobby") end
function H.CmdLoginHandShakeComplete() Login:OnHandshake() end
function H.CmdPMCommand(line) UIManager.pmLines[#UIManager.pmLines + 1] = line end
function H.CmdPushBeKicked()
    Login.kicked = true
    Dialog.kind = "kicked"
    Dialog:Open("logged in elsewhere")
end
-- The way back from a battle has released its resources: on to the lobby scene (its lobby link stays
-- with the server it has).
function H.CmdRunLobby()
    local server = LoginController.Current()
    UI.UIGameClient.StartLobby(server and server.host or "", math.tointeger(tonumber(server and server.port)) or 0)
end
function H.CmdStartPvpBattle()
    Hud:Reset("pvp")
    open(Hud)
end
function H.CmdStartMeleeBattle()
    Hud:Reset("melee")
    open(Hud)
end
function H.CmdStartLoading()
    Loading.progress = 0
    Loading:Open("battle loading")
end
function H.CmdBattleHeros(heroIds, talentIds, own)
    Hud.heroes[Hud.side(own)] = { heroes = heroIds, talents = talentIds }
end
function H.CmdBossSpriteText(image, text) Hud.bossObjects = { image = image, text = text } end
function H.CmdSetBossInfo(bossId)
    Hud.bossId = bossId
    Hud:ShowBossIcon()
end
function H.CmdShowBossGenerateTime(time, second) Hud.bossTime = { time, second } end
function H.CmdDisplayBossCd() Hud.bossCdShown = true end
function H.CmdShowBattleLife(life, own) Hud.life[Hud.side(own)] = life end
function H.CmdBattleEnd(battleType)
    -- A tutorial's end screen holds: the battle's own end follows it after the camera's zoom-out.
    if BattleEnd.guide then return end
    BattleEnd.battleType = battleType
    BattleEnd.won = (Hud.life.self or 0) > (Hud.life.enemy or 0)
    open(BattleEnd, BattleEnd.won and "victory" or "defeat")
    BattleEnd.status = BattleEnd.won and "Victory" or "Defeat"
end
function H.CmdEndLoading() Loading:Close() end
function H.CmdShowBattleLoadingProgress(percent) Loading.progress = percent end
function H.CmdShowRandomBoss(waveId, bossId) Hud.randomBoss = { wave = waveId, boss = bossId } end
function H.CmdPveWave(waveId) Hud.wave = waveId end
function H.CmdMeleeMonsterEnergy(energy, trigger) Hud.meleeEnergy = { energy = energy, trigger = trigger } end
function H.CmdMeleeSwitchStyle(alive) Hud.alive = alive end
function H.CmdMeleeKill(camp) Hud.kills[#Hud.kills + 1] = camp end
function H.CmdTargetTypeChange(pattern) Hud.pattern = pattern end
function H.CmdRefreshTalentCdTime(index, elapsed, cd) Hud.talentCd[index] = { elapsed = elapsed, cd = cd } end
function H.CmdRefreshHeroCount(counts) Hud.heroCount = counts end
function H.CmdRefreshPublicCdTime(elapsed, cd) Hud.publicCd = { elapsed = elapsed, cd = cd } end
function H.CmdRefreshBuyHeroEnergy(energy, cost)
    Hud.energy = energy
    Hud.buyCost = cost
end
function H.CmdRefreshLaunchTalentEnergy(energy, costs)
    Hud.energy = energy
    Hud.talentCosts = costs
end
function H.CmdGetSuperSkillEffect(own) Hud.superEffects[own == true] = Hud.superEffects[own == true] + 1 end
function H.CmdBattleGuideStep(step, positions) Hud:ShowGuideStep(step, positions) end
function H.CmdSecondBattleGuide(step) Hud.secondGuide = step end
function H.CmdBattlePause(paused)
    Hud.paused = paused
    if not paused then Hud:HideGuideHint() end
end
-- With the winner: the last tutorial's battle ended (its end screen leads back through the tutorial's
-- unload). Without: that unload is done, and the lobby follows.
function H.CmdBattleGuideComplete(camp)
    if camp == nil then
        H.CmdRunLobby()
        return
    end
    BattleEnd.guideWinner = camp
    BattleEnd.guide = true
    BattleEnd.won = true
    BattleEnd.status = "Tutorial complete"
    open(BattleEnd, "tutorial complete")
end
function H.CmdReceiveExpression(own, expressionId)
    Hud.expressions[#Hud.expressions + 1] = { own = own, id = expressionId }
end
function H.CmdInSecondBattle() return UIManager.secondBattleHints == true end
function H.CmdReconnect(socketType, reconnecting, attempt, maximum)
    Dialog.kind = "reconnecting"
    Dialog.socketType, Dialog.attempt, Dialog.maximum = socketType, attempt, maximum
    if reconnecting then
        -- The lobby link tells only the attempt; the battle link also its limit.
        local progress = tostring(attempt or "")
        if maximum then progress = progress .. "/" .. tostring(maximum) end
        Dialog:Open("reconnecting " .. progress)
    else
        Dialog:Close()
    end
end
function H.CmdReconnectFail(socketType, retry)
    Dialog.kind = "failed"
    Dialog.socketType = socketType
    Dialog.retry = retry
    Dialog:Open("connection lost: retry")
end
function H.CmdSpineAnimationComplete(name) UIManager.lastAnimation = name end
function H.CmdSDKInitSuccess(ok) Login.sdkReady = ok end
function H.CmdSDKLoginSuccess(loginJson) Login.sdkLogin = loginJson or "" end
function H.CmdSDKLogoutSuccess() Login.sdkLogin = nil end

function UIManager.Start()
    UIManager.started = true
end

function UIManager.Command(name, ...)
    local handler = H[name]
    if not handler then
        Log.Error("UIManager", "unknown command " .. tostring(name))
        return nil
    end
    local results = table.pack(handler(...))
    -- What the handler changed shows on the open screens.
    for _, screen in pairs(UIManager.screens) do
        if screen.visible then screen:Refresh() end
    end
    return table.unpack(results, 1, results.n)
end

-- Lobby messages: the player's data at login, the room and battle server of a match.
function UIManager.OnNetMsg(route, text)
    local ok, msg = pcall(json.decode, text)
    if not ok or type(msg) ~= "table" then
        Log.Error("UIManager", "lobby message " .. tostring(route) .. " is no JSON object")
        return
    end
    UIManager.lastNetRoute = route
    if route == Login.routeLogin then
        Login:OnLoginAnswer(msg)
    elseif route == Lobby.routeMatch or route == Lobby.routeCancel then
        Lobby:OnMatchAnswer(msg)
    elseif route == Lobby.routeMatchFound then
        Lobby:OnMatchFound(msg)
    end
end

return UIManager
