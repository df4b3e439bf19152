-- The lobby: the player's name and the match buttons.
local Screen = require("screens.Screen")
local json = require("json")

local Lobby = Screen.New("Lobby", "Lobby")
Lobby.routeMatch = 201

function Lobby:RequestMatch(mode)
    self.matching = mode
    self:Show("matching " .. mode)
    UI.UIGameClient.LobbyNetSend(self.routeMatch, json.encode({ mode = mode }))
end

return Lobby
