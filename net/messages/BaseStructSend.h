#pragma once
// The outgoing frame: a pooled BaseCons that packs itself as a battle frame or as a lobby package.
#include "net/codec/JsonObject.h"
#include "net/messages/BaseCons.h"

#include <optional>

namespace NetDriver {

class LobbyMessageProtocol;

class BaseStructSend : public BaseCons {
public:
    BaseStructSend() = default;

    // buffer = head (mPosition + 4, iSubCommand) followed by the body's first mPosition bytes.
    void package();

    // buffer = the lobby package of iSubCommand's route carrying mObj. False (buffer emptied, no
    // request id kept) when the protocol refuses the message.
    bool lobbyPackage(LobbyMessageProtocol& protocol, const std::optional<JsonObject>& context);
};

}  // namespace NetDriver
