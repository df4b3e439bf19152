-- The loading screen of battles and of the way back from them.
local Screen = require("screens.Screen")

local Loading = Screen.New("Loading", "Loading")
Loading.progress = 0

return Loading
