-- The entry module: the program requires it, calls Main.Init at the Lua start and Main.Start when
-- the UI client starts.
Main = Main or {}

local Log = require("core.Log")

function Main.Init()
    require("core.UIManager")
    require("core.LoginController")
    require("core.UserDataMgr")
    require("core.RoomDataMgr")
    require("core.GuideMgr")
    Log.Info("Main", "init")
end

function Main.Start()
    UIManager.Start()
    Log.Info("Main", "start")
end

function Main.OnApplicationPause(paused)
    Main.paused = paused
    Log.Info("Main", paused and "paused" or "resumed")
end

return Main
