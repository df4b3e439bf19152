-- What every screen shares: a name, an open flag and its view, the component "Main" of the screen's
-- UI package, made on first show and kept on the root (hidden while closed). A screen whose package
-- cannot be loaded logs it and keeps working without a view.
local Log = require("core.Log")

local Screen = {}
Screen.__index = Screen

function Screen.New(name, package, builtin)
    local screen = setmetatable({ name = name, package = package, builtin = builtin, visible = false }, Screen)
    return screen
end

local function loadPackage(screen)
    if screen.builtin then
        return Gui.UIPackage.GetByName(screen.package) or Gui.UIPackage.AddPackage(screen.builtin) ~= nil
    end
    local client = UI.UIClient.Instance
    if client then client:AddPackageIfNot(screen.package) end
    return Gui.UIPackage.GetByName(screen.package)
end

-- The view, made when first asked for; nil when there is no UI (logged once).
function Screen:View()
    if self.root then
        -- A view disposed under the screen (a restart resets the root) is made again.
        local ok = pcall(self.root.GetId, self.root)
        if ok then return self.root end
        self.root = nil
    end
    if self.noView or not Gui then return nil end
    if not loadPackage(self) then
        self.noView = true
        Log.Error(self.name, "no UI package " .. self.package)
        return nil
    end
    local root = Gui.UIPackage.CreateObject(self.package, "Main")
    if not root then
        self.noView = true
        Log.Error(self.name, "no component Main in " .. self.package)
        return nil
    end
    root:MakeFullScreen()
    root:SetVisible(false)
    Gui.GRoot.inst:AddChild(root)
    self.root = root
    if self.Bind then self:Bind(root) end
    return root
end

-- The child of the view at that path, or nil.
function Screen:Child(path)
    local view = self:View()
    return view and view:GetChildByPath(path)
end

function Screen:SetText(path, text)
    local child = self:Child(path)
    if child then child:SetText(tostring(text)) end
end

function Screen:OnClick(path, fn)
    local child = self:Child(path)
    if child then Gui.OnClick(child, function() fn(self) end) end
end

function Screen:Open(what)
    self.visible = true
    Log.Info(self.name, "show " .. tostring(what or self.name))
    local view = self:View()
    if view then view:SetVisible(true) end
    self:Refresh()
end

function Screen:Close()
    if self.visible then Log.Info(self.name, "hide") end
    self.visible = false
    if self.root then pcall(self.root.SetVisible, self.root, false) end
end

function Screen:Show(what)
    Log.Info(self.name, "show " .. tostring(what))
    self.status = what
    self:Refresh()
end

-- Writes the screen's state into its view; screens override it.
function Screen:Refresh() end

return Screen
