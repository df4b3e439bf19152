-- The battle end screen: the result and the way back to the lobby.
local Screen = require("screens.Screen")

local BattleEnd = Screen.New("BattleEnd", "BattleEnd")

function BattleEnd:PressBack()
    self:Close()
    UI.UIGameClient.StartUnloadBattle()
end

return BattleEnd
