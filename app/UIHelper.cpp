#include "app/UIHelper.h"

#include "app/UIGameClient.h"

namespace UI {

void UIHelper::CallLuaFunc(std::string_view cmdName, std::span<const LuaBind::LuaValue> args) {
    if (auto* client = dynamic_cast<UIGameClient*>(UIClient::Instance)) client->SendCommand(cmdName, args);
}

void UIHelper::ReconnectFail(int socketType, Act<> retry) {
    retry_ = retry;
    CallLuaFunc("CmdReconnectFail", {LuaBind::LuaValue(socketType)});
}

void UIHelper::Retry() {
    Act<> retry = retry_;
    retry_ = nullptr;
    if (retry) retry();
}

}  // namespace UI
