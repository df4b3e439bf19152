#include "app/UIHelper.h"

#include "app/UIGameClient.h"

namespace UI {

void UIHelper::CallLuaFunc(std::string_view cmdName, std::span<const LuaBind::LuaValue> args) {
    if (auto* client = dynamic_cast<UIGameClient*>(UIClient::Instance)) client->SendCommand(cmdName, args);
}

bool UIHelper::CallLuaFunc(std::string_view cmdName, const LuaBind::ResultReader& funcResult,
                           std::span<const LuaBind::LuaValue> args) {
    auto* client = dynamic_cast<UIGameClient*>(UIClient::Instance);
    return client && client->SendCommand(cmdName, args, funcResult);
}

void UIHelper::ReconnectFail(int socketType, Act<> retry) {
    retry_ = retry;
    // The script's retry button calls this; a retry offered again later replaces the one it runs.
    CallLuaFunc(CmdReconnectFail, {LuaBind::LuaValue(socketType), LuaBind::LuaValue::OfCallback(&UIHelper::Retry)});
}

void UIHelper::Retry() {
    Act<> retry = retry_;
    retry_ = nullptr;
    if (retry) retry();
}

}  // namespace UI
