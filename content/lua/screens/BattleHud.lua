-- The battle HUD panel: lives, energy, the buy and talent buttons with their costs, the boss timer,
-- the pause overlay and the tutorial hints.
local Screen = require("screens.Screen")

local BattleHud = Screen.New("BattleHud", "Battle")

function BattleHud:Reset(mode)
    self.mode = mode
    self.life, self.heroes, self.talentCd, self.kills, self.expressions = {}, {}, {}, {}, {}
    self.superEffects = { [true] = 0, [false] = 0 }
    self.energy, self.buyCost, self.talentCosts, self.bossTime, self.paused = nil, nil, nil, nil, nil
    -- A tutorial step belongs to its battle: the next one starts without it.
    self.guideStep, self.guideHint = nil, nil
end
BattleHud:Reset(nil)

local function side(own) return own and "self" or "enemy" end
BattleHud.side = side

function BattleHud:Bind()
    self:OnClick("buyBtn", function() UI.UIGameClient.BuyBattleHero() end)
    for i = 0, 2 do
        self:OnClick("talent" .. i, function() UI.UIGameClient.LaunchTalentSkill(i) end)
    end
    self:OnClick("pauseBtn", function()
        self.paused = not self.paused
        self:Refresh()
    end)
end

-- The announced boss's head icon beside the boss timer; nothing when the boss has none.
function BattleHud:ShowBossIcon()
    local loader = self:Child("bossIcon")
    if not loader then return end
    local icon = self.bossId and UI.UIGameClient.GetBossIconTexture(self.bossId)
    if icon then
        loader:SetTexture(icon)
    else
        loader:SetURL("")
    end
end

-- A tutorial step on screen: its row's hint, shown while the step holds the battle.
function BattleHud:ShowGuideStep(step, positions)
    self.guideStep = { step = step, positions = positions }
    self.guideHint = GuideMgr and GuideMgr:hintOf(step) or nil
end

-- The step is done (the battle plays on): its hint goes.
function BattleHud:HideGuideHint() self.guideHint = nil end

local function text(value) return value == nil and "-" or tostring(value) end

function BattleHud:Refresh()
    local view = self.root
    if not view then return end
    self:SetText("energyText", "energy " .. text(self.energy))
    self:SetText("selfLifeText", "life " .. text(self.life.self))
    self:SetText("enemyLifeText", "enemy " .. text(self.life.enemy))
    self:SetText("bossTimeText", self.bossTime and ("boss " .. text(self.bossTime[1])) or "")
    self:SetText("buyBtn", "buy " .. text(self.buyCost))
    local costs = self.talentCosts or {}
    for i = 0, 2 do self:SetText("talent" .. i, text(costs[i + 1])) end
    local pause = view:GetController("pause")
    if pause then pause:SetSelectedPage(self.paused and "on" or "off") end
    self:SetText("guideText", self.guideHint or "")
end

return BattleHud
