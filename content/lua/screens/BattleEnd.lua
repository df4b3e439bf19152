-- The battle end screen: the result and the way back to the lobby.
local Screen = require("screens.Screen")

local BattleEnd = Screen.New("BattleEnd", "BattleEnd")

function BattleEnd:PressBack()
    self:Close()
    if self.guide then
        self.guide = false
        UI.UIGameClient.StartGuideUnloadBattle(0)
    else
        UI.UIGameClient.StartUnloadBattle()
    end
end

function BattleEnd:Bind()
    self:OnClick("backBtn", BattleEnd.PressBack)
end

function BattleEnd:Refresh()
    local view = self.root
    if not view then return end
    local result = view:GetController("result")
    if result then result:SetSelectedPage(self.won and "win" or "lose") end
    self:SetText("resultText", self.status or "")
    self:PlayResultEffect()
end

-- The result's animation crowns the panel, played once each time the screen shows a result.
function BattleEnd:PlayResultEffect()
    local clip = self.won and "win" or "lose"
    local holder = self:Child("resultEffect")
    if not self.visible or not holder or self.effectClip == clip then return end
    self.effectClip = clip
    UI.UIGameClient.Instance:PlaySpineEffect(holder, "fx_ui_result", clip, false)
end

function BattleEnd:Close()
    self.effectClip = nil
    Screen.Close(self)
end

return BattleEnd
