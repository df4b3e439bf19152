/*
 * Drives the lobby link's reconnect policy and its outgoing messages on top of Connection. A send
 * runs from the sender's Build and Send into a borrowed frame, is packed through messageProtocol
 * and then goes to the socket. Trouble on the way out feeds back into reconnecting: a missing
 * socket offers a retry through the UI, an unconnected one reaches Reconnect through the event
 * handler. Lua follows the link through CmdReconnect, with true during a counted attempt and false
 * once the link is up or down.
 */
#include "net/lobby/LobbyConnection.h"

#include "app/UIHelper.h"
#include "engine/EngineLogger.h"
#include "engine/world/World.h"
#include "net/codec/PackageProtocol.h"

namespace NetDriver {
LobbyConnection::LobbyConnection() : messageProtocol(std::make_unique<LobbyMessageProtocol>()) { reconnectMax = 5; }

Connection::Parts LobbyConnection::PartsFor(const Engine::WorldContext& context) const {
    const Engine::WorldSettings& s = context.settings;
    return {
        s.lobbySocketType, s.lobbyEventHandlerType, s.lobbySocketReceiverType, s.lobbySocketSenderType, true, false};
}

// Only switches the state; the attempt itself is made in ReconnectInner.
void LobbyConnection::Reconnect() { SetState(ConnectionState::Reconnect); }

void LobbyConnection::ReconnectInner() {
    StopHeartbeat();
    timeToReconnect = 5.0f;
    const auto worldType = CurrentWorldType();
    // The attempt is counted before Connect. With a maximum of 5, the calls that find 0 to 4 run
    // as attempts 1 to 5, and the next one finds 5 < 5 false and gives up below.
    if (reconnectCount.load() < reconnectMax) {
        Engine::EngineLogger::LogWarning("Lobby connection reconnect.");
        const int count = reconnectCount.fetch_add(1) + 1;
        Connect();
        if (worldType == Engine::WorldType::Lobby) UI::UIHelper::CallLuaFunc("CmdReconnect", {0, true, count});
        return;
    }
    Engine::EngineLogger::LogWarning("Lobby connection reconnect fail.");
    Disconnect();
    DisconnectInner();
    // After giving up, a lobby world leaves the next try to the RetryConnect callback, while a
    // battle world connects again at once without asking. Other world types stay disconnected.
    if (worldType == Engine::WorldType::Lobby)
        UI::UIHelper::ReconnectFail(0, Act<>(static_cast<Connection*>(this), &Connection::RetryConnect));
    else if (worldType == Engine::WorldType::Battle)
        Connect();
}

void LobbyConnection::Disconnect() {
    Connection::Disconnect();
    Engine::EngineLogger::LogWarning("Lobby Disconnect.");
}

void LobbyConnection::DisconnectInner() {
    Connection::DisconnectInner();
    Engine::EngineLogger::Log("LobbyServer Disconnected!!");
    UI::UIHelper::CallLuaFunc("CmdReconnect", {0, false});
}

void LobbyConnection::OnConnected() {
    Connection::OnConnected();
    Engine::EngineLogger::Log("LobbyServer Connected!!");
    UI::UIHelper::CallLuaFunc("CmdReconnect", {0, false});
}

void LobbyConnection::InitProtocol(const JsonObject& serverProtos, const JsonObject& clientProtos) {
    if (messageProtocol) messageProtocol->InitProtocol(serverProtos, clientProtos);
}

bool LobbyConnection::_SendMessage(ISender& sender, const std::any& data) { return SendMessageEx(&sender, data, {}); }

bool LobbyConnection::SendMessageEx(ISender* sender, const std::any& data, const std::optional<JsonObject>& context) {
    if (!sender) {
        Engine::EngineLogger::LogError("Sender is NULL!!");
        return false;
    }
    const int id = sender->MsgID();
    if (!sender->Build(data)) {
        Engine::EngineLogger::LogErrorFormat("Build msg error id = {0}", id);
        return false;
    }
    // Taken only after Build succeeded, so a refused payload costs no frame. Where a path below
    // leaves without ReturnFrame, the unique_ptr frees the frame.
    std::unique_ptr<BaseStructSend> frame = TakeFrame(id);
    if (!sender->Send(*frame)) {
        Engine::EngineLogger::LogErrorFormat("Send msg error id = {0}", id);
        return false;
    }
    if (!socket) {
        Engine::EngineLogger::LogWarning("Send msg error, socket is null!!");
        UI::UIHelper::ReconnectFail(0, Act<>(static_cast<Connection*>(this), &Connection::RetryConnect));
        return false;
    }
    // The lobby handler's OnConnectFail clears messageProtocol and calls Reconnect, so sending on
    // a dead link is enough to start reconnecting.
    if (!socket->Isconnected(false)) {
        Engine::EngineLogger::LogWarningFormat("Send msg error id = {0}, Lobby NOT connected", id);
        ReturnFrame(std::move(frame));
        if (eventHandler) eventHandler->OnConnectFail(SocketErrorType::ConnectionNotConnected);
        return false;
    }
    if (!frame->lobbyPackage(*messageProtocol, context)) {
        Engine::EngineLogger::LogErrorFormat("Send msg error id = {0}", id);
        ReturnFrame(std::move(frame));
        return false;
    }
    const int length = static_cast<int>(frame->buffer.size());
    socket->Send(frame->buffer.data(), length, PacketReliability::RELIABLE_ORDERED);
    // A frame of exactly bufferLength still counts as sent; one byte more makes the call return
    // false. The request id lies behind the package header, hence the HEADER_LENGTH offset.
    if (length > Socket::bufferLength) {
        // The transport refuses it (logged there): the request it carried is not pending.
        if (const auto reqId = LobbyMessageProtocol::RequestIdOf(frame->buffer.data() + PackageProtocol::HEADER_LENGTH,
                                                                 frame->buffer.size() - PackageProtocol::HEADER_LENGTH))
            messageProtocol->Forget(*reqId);
        ReturnFrame(std::move(frame));
        return false;
    }
    ReturnFrame(std::move(frame));
    return true;
}

}  // namespace NetDriver
