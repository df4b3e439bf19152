-- The login screen: the server list, the SDK state and the login request after the handshake.
local Screen = require("screens.Screen")
local json = require("json")

local Login = Screen.New("Login", "Login")
Login.routeLogin = 101
Login.handshaken = false
Login.sdkReady = false

function Login:OnHandshake()
    self.handshaken = true
    self:Show("logging in")
    local request = { deviceId = UI.UIGameClient.getDeviceId() }
    UI.UIGameClient.LobbyNetSend(self.routeLogin, json.encode(request))
end

return Login
