-- Log lines through the program's logger, tagged with the screen that writes them.
local Log = {}

local function write(fn, tag, text)
    local line = "[" .. tag .. "] " .. text
    if UI and UI.UIInterface and UI.UIInterface[fn] then
        UI.UIInterface[fn](line)
    else
        print(line)
    end
end

function Log.Info(tag, text) write("Log", tag, text) end
function Log.Warning(tag, text) write("LogWarning", tag, text) end
function Log.Error(tag, text) write("LogError", tag, text) end

return Log
