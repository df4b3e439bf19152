#pragma once
// The receiver of the platform's asynchronous SDK answers: each message (a method name and at
// most one text) becomes a Lua UI command. Lives on the scene object "SDKMono". Main thread.
#include "host/Behaviour.h"
#include "lua/LuaValue.h"

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace Engine {

class SDKMono final : public Host::Behaviour {
public:
    using CommandSink = std::function<void(std::string_view cmdName, std::span<const LuaBind::LuaValue> args)>;

    // "LoginCallback", "QGInitCallback" or "LogoutCallback"; other methods are logged and dropped.
    void OnMessage(std::string_view method, const std::string& payload);

    // Where commands go; by default the Lua UI. Tests record them here.
    void SetCommandSink(CommandSink sink) { sink_ = std::move(sink); }

private:
    void Send(std::string_view cmdName, std::span<const LuaBind::LuaValue> args);
    CommandSink sink_;
};

}  // namespace Engine
