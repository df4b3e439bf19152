-- The servers the login scene can start with; the preference "serverIndex" picks one, the login
-- screen another.
LoginController = LoginController or {}

LoginController.serverValues = {
    { name = "Local lobby", host = "127.0.0.1", port = 9100 },
    { name = "Local lobby (second port)", host = "127.0.0.1", port = "9101" },
}

-- The server the lobby link was last pointed at (nil: the one the login scene started with).
function LoginController.Current()
    return LoginController.current or LoginController.serverValues[1]
end

return LoginController
