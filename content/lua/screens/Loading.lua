-- The loading screen of battles and of the way back from them, over the program's built-in
-- loading package.
local Screen = require("screens.Screen")

local Loading = Screen.New("Loading", "LoadingResource", "UI/LoadingResource")
Loading.progress = 0

function Loading:Bind(view)
    local confirm = view:GetChild("ViewConfirm")
    if confirm then confirm:SetVisible(false) end
end

function Loading:Open(what)
    self.what = what
    Screen.Open(self, what)
end

function Loading:Refresh()
    if not self.root then return end
    self:SetText("title", self.what or "")
    local percent = tonumber(self.progress) or 0
    self:SetText("textProgress", string.format("%d%%", math.floor(percent + 0.5)))
    local bar = self:Child("progressBar")
    if bar then bar:SetValue(percent) end
end

return Loading
