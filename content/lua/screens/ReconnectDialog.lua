-- The reconnect dialog: reconnecting progress, give-up with a retry button, and the kick notice.
local Screen = require("screens.Screen")

local ReconnectDialog = Screen.New("ReconnectDialog", "Reconnect")

function ReconnectDialog:PressRetry()
    local retry = self.retry
    self.retry = nil
    self:Close()
    if retry then retry() end
end

function ReconnectDialog:PressQuit()
    self:Close()
    UI.UIGameClient.ReStartUp()
end

function ReconnectDialog:Open(what)
    self.tip = what
    Screen.Open(self, what)
end

function ReconnectDialog:Bind()
    self:OnClick("retryBtn", ReconnectDialog.PressRetry)
    self:OnClick("quitBtn", ReconnectDialog.PressQuit)
end

function ReconnectDialog:Refresh()
    if not self.root then return end
    self:SetText("tipText", self.tip or "")
    local retry = self:Child("retryBtn")
    if retry then retry:SetVisible(self.kind == "failed") end
end

return ReconnectDialog
