-- The reconnect dialog: reconnecting progress, give-up with a retry button, and the kick notice.
local Screen = require("screens.Screen")

local ReconnectDialog = Screen.New("ReconnectDialog", "Public")

function ReconnectDialog:PressRetry()
    local retry = self.retry
    self.retry = nil
    self:Close()
    if retry then retry() end
end

return ReconnectDialog
