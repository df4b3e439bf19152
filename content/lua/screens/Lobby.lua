-- The lobby: the player's name, the match buttons with the matching state, and the tutorials.
local Screen = require("screens.Screen")
local json = require("json")
local Log = require("core.Log")

local Lobby = Screen.New("Lobby", "Lobby")
Lobby.routeMatch = 201
Lobby.routeCancel = 202
-- The lobby's push once a battle is found: its room, battle server and battle type.
Lobby.routeMatchFound = 3001

function Lobby:OnMatchAnswer(msg)
    if msg.matching == false or (msg.code ~= nil and msg.code ~= 200) then
        self.matching = nil
        self:Show(msg.code ~= nil and msg.code ~= 200 and ("match refused " .. tostring(msg.code)) or "idle")
    end
end

function Lobby:OnMatchFound(msg)
    if msg.roomId == nil or type(msg.battleHost) ~= "string" or msg.battlePort == nil then
        Log.Error("Lobby", "match push without room or battle server")
        return
    end
    self.matching = nil
    RoomDataMgr.SetRoom(msg.roomId)
    self:Show("battle found, room " .. tostring(msg.roomId))
    UI.UIGameClient.StartConnectBattle(msg.battleHost, math.tointeger(tonumber(msg.battlePort)) or 0,
                                       math.tointeger(tonumber(msg.battleType)) or 0)
end

function Lobby:RequestMatch(mode)
    self.matching = mode
    self:Show("matching " .. mode)
    UI.UIGameClient.LobbyNetSend(self.routeMatch, json.encode({ mode = mode }))
end

function Lobby:CancelMatch()
    if not self.matching then return end
    UI.UIGameClient.LobbyNetSend(self.routeCancel, json.encode({ mode = self.matching }))
    self.matching = nil
    self:Show("idle")
end

function Lobby:Bind()
    for _, mode in ipairs({ "pvp", "pve", "melee" }) do
        self:OnClick(mode .. "Btn", function() self:RequestMatch(mode) end)
    end
    self:OnClick("cancelBtn", Lobby.CancelMatch)
    -- The three tutorials are battle types 4, 5 and 7.
    for i, battleType in ipairs({ 4, 5, 7 }) do
        self:OnClick("guide" .. i .. "Btn", function() UI.UIGameClient.StartGuideBattle(battleType) end)
    end
end

function Lobby:Refresh()
    local view = self.root
    if not view then return end
    local chief = UserDataMgr.data.chief
    self:SetText("nameText", chief and (chief.name or chief.uid) or "")
    local state = view:GetController("state")
    if state then state:SetSelectedPage(self.matching and "matching" or "idle") end
    self:SetText("matchText", self.matching and ("matching " .. self.matching .. " ...") or "")
end

return Lobby
