-- The battle HUD panel: lives, energy, heroes, cooldowns, the boss timer and the tutorial hints.
local Screen = require("screens.Screen")

local BattleHud = Screen.New("BattleHud", "Battle")

function BattleHud:Reset(mode)
    self.mode = mode
    self.life, self.heroes, self.talentCd, self.kills, self.expressions = {}, {}, {}, {}, {}
    self.superEffects = { [true] = 0, [false] = 0 }
end
BattleHud:Reset(nil)

local function side(own) return own and "self" or "enemy" end
BattleHud.side = side

return BattleHud
