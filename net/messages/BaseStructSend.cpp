/*
 * Turns the written message into bytes in buffer, either as a battle frame behind a 4-byte head or
 * as an encoded lobby message wrapped in a package.
 */
#include "net/messages/BaseStructSend.h"

#include "net/codec/LobbyMessageProtocol.h"
#include "net/codec/PackageProtocol.h"

#include <cstring>

namespace NetDriver {

void BaseStructSend::package() {
    buffer.resize(static_cast<std::size_t>(BattleFrame::HEAD_SIZE + mPosition));
    BattleFrame::WriteHead(buffer.data(), mPosition, iSubCommand);
    if (mPosition > 0)
        std::memcpy(buffer.data() + BattleFrame::HEAD_SIZE, mByte.data(), static_cast<std::size_t>(mPosition));
}

bool BaseStructSend::lobbyPackage(LobbyMessageProtocol& protocol, const std::optional<JsonObject>& context) {
    // Emptied first, so a refusal by Encode does not leave the previous package behind.
    buffer.clear();
    // Used when the message has no mObj, so that it is encoded as {}.
    static const JsonObject empty = JsonObject::object();
    const auto body = protocol.Encode(iSubCommand, mObj ? *mObj : empty, context);
    if (!body) return false;
    buffer = PackageProtocol::encode(PackageProtocol::TypeOfRoute(iSubCommand), *body);
    if (buffer.empty()) {
        // Refused by the package layer: the request it would have been is forgotten.
        if (const auto id = LobbyMessageProtocol::RequestIdOf(body->data(), body->size())) protocol.Forget(*id);
        return false;
    }
    return true;
}

}  // namespace NetDriver
