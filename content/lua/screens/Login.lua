-- The login screen: the server list, the start button (the login request once the lobby handshake is
-- done; otherwise a connection to the chosen server) and the three offline tutorials.
local Screen = require("screens.Screen")
local json = require("json")

local Login = Screen.New("Login", "Login")
Login.routeLogin = 101
Login.handshaken = false
Login.sdkReady = false
Login.selected = 1

function Login:SendLogin()
    local request = { deviceId = UI.UIGameClient.getDeviceId() }
    UI.UIGameClient.LobbyNetSend(self.routeLogin, json.encode(request))
end

-- The lobby's answer to the login: the player's data, then the lobby scene.
function Login:OnLoginAnswer(msg)
    if type(msg.chief) ~= "table" or msg.chief.uid == nil then
        self:Show("login refused " .. tostring(msg.code or ""))
        return
    end
    UserDataMgr.SetChief(msg.chief)
    self.loggedIn = true
    self:Show("logged in as " .. tostring(msg.chief.name or msg.chief.uid))
    local server = LoginController.Current()
    UI.UIGameClient.StartLobby(server and server.host or "", math.tointeger(tonumber(server and server.port)) or 0)
end

function Login:OnHandshake()
    self.handshaken = true
    -- Kicked for a login elsewhere: logging in again by itself would kick that one in turn, so the
    -- player presses start.
    if self.kicked and not self.loggedIn then
        self:Show("logged in elsewhere")
        return
    end
    self:Show("logging in")
    self:SendLogin()
end

function Login:Server()
    return LoginController.serverValues[self.selected]
end

function Login:PressStart()
    if self.handshaken then
        self:Show("logging in")
        self:SendLogin()
        return
    end
    local server = self:Server()
    if not server then return end
    self:Show("connecting to " .. server.name)
    LoginController.current = server
    UI.UIGameClient.LobbyConnectionSwitch(server.host, math.tointeger(tonumber(server.port)) or 0)
end

function Login:PressGuide(index)
    self:Show("tutorial " .. index)
    UI.UIGameClient.StartGuideBattle(index)
end

function Login:Bind(view)
    local list = view:GetChild("serverList")
    if list then
        Gui.OnRenderItem(list, function(index, item)
            local server = LoginController.serverValues[index + 1]
            item:SetText(server and server.name or "")
            item:SetSelected(index + 1 == self.selected)
        end)
        Gui.OnClickItem(list, function(item)
            for i = 0, list:NumChildren() - 1 do
                if list:GetChildAt(i):GetId() == item:GetId() then self.selected = i + 1 end
            end
            self:Refresh()
        end)
    end
    self:OnClick("startBtn", Login.PressStart)
    for i = 1, 3 do
        self:OnClick("guide" .. i .. "Btn", function() self:PressGuide(i) end)
    end
end

function Login:Refresh()
    local view = self.root
    if not view then return end
    local list = view:GetChild("serverList")
    if list then list:SetNumItems(#LoginController.serverValues) end
    local server = self:Server()
    self:SetText("serverText", self.status or (server and (server.host .. ":" .. tostring(server.port)) or "no server"))
end

return Login
