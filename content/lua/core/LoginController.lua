-- The servers the login scene can start with; the preference "serverIndex" picks one.
LoginController = LoginController or {}

LoginController.serverValues = {
    { name = "Local lobby", host = "127.0.0.1", port = 9100 },
    { name = "Local lobby (second port)", host = "127.0.0.1", port = "9101" },
}

return LoginController
