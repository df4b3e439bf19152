/*
 * Turns three named platform messages into Lua commands, passing the text on, reducing it to a
 * flag, or dropping it, and sends them through one exit that a sink can replace.
 */
#include "app/SDKMono.h"

#include "app/UIHelper.h"
#include "host/Debug.h"
#include "util/StringFormat.h"

#include <array>

namespace Engine {

void SDKMono::OnMessage(std::string_view method, const std::string& payload) {
    if (method == "LoginCallback") {
        const std::array<LuaBind::LuaValue, 1> args{LuaBind::LuaValue(payload)};
        Send("CmdSDKLoginSuccess", args);
    } else if (method == "QGInitCallback") {
        // "0" is the one failure answer of the login service's start.
        const std::array<LuaBind::LuaValue, 1> args{LuaBind::LuaValue(payload != "0")};
        // The text "0" sends false; any other text, even an empty one, sends true.
        Send("CmdSDKInitSuccess", args);
    } else if (method == "LogoutCallback") {
        Send("CmdSDKLogoutSuccess", {});
    } else {
        Host::Debug::LogWarning(Util::Format("SDKMono: unknown message {0}", method));
    }
}

// The span points into the caller's local array, so a sink must copy whatever it keeps.
void SDKMono::Send(std::string_view cmdName, std::span<const LuaBind::LuaValue> args) {
    if (sink_) {
        sink_(cmdName, args);
    } else {
        UI::UIHelper::CallLuaFunc(cmdName, args);
    }
}

}  // namespace Engine
