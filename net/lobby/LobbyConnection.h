#pragma once
// The lobby link: TCP with the package protocol; five reconnect attempts five seconds apart.
#include "net/Connection.h"
#include "net/codec/JsonObject.h"
#include "net/codec/LobbyMessageProtocol.h"

#include <memory>

namespace NetDriver {

class LobbyConnection : public Connection {
public:
    LobbyConnection();

    void Reconnect() override;
    void ReconnectInner() override;
    void Disconnect() override;
    void DisconnectInner() override;
    void OnConnected() override;
    bool _SendMessage(ISender& sender, const std::any& data) override;
    // Packs the sender's frame as a lobby package with `context` and sends it.
    bool SendMessageEx(ISender* sender, const std::any& data, const std::optional<JsonObject>& context);

    // The handshake's schema tables; request ids restart.
    void InitProtocol(const JsonObject& serverProtos, const JsonObject& clientProtos);

    std::unique_ptr<LobbyMessageProtocol> messageProtocol;

protected:
    Parts PartsFor(const Engine::WorldContext& context) const override;
};

}  // namespace NetDriver
