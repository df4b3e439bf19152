-- What every screen shares: a name, an open flag and a view layer. The view layer is the only part
-- that touches widgets; until the screen's UI package is there it logs what it would show.
local Log = require("core.Log")

local Screen = {}
Screen.__index = Screen

function Screen.New(name, package)
    local screen = setmetatable({ name = name, package = package, visible = false }, Screen)
    screen.view = {
        Show = function(what) Log.Info(name, "show " .. what) end,
        Hide = function() Log.Info(name, "hide") end,
    }
    return screen
end

function Screen:Open(what)
    self.visible = true
    self.view.Show(what or self.name)
end

function Screen:Close()
    if self.visible then self.view.Hide() end
    self.visible = false
end

function Screen:Show(what)
    self.view.Show(what)
end

return Screen
