// The battle handler's intake: raw frames as the transport delivers them, into the byte ring and
// the receivers, then drained on the same thread (receivers processed, frames handed on) every few
// frames. Each input is a list of frames: 2 bytes of delivered length (up to 2100) and 2 of the
// reported id, then the frame's bytes (as many as the input still has).
#include "host/Debug.h"
#include "net/battle/BattleConnection.h"
#include "net/battle/BattleLogicLink.h"
#include "net/battle/BattleParts.h"
#include "net/battle/BattleSocketEventHandler.h"
#include "net/lobby/LobbyParts.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

struct Link {
    Link() {
        NetDriver::RegisterLobbyParts();
        NetDriver::RegisterBattleParts();
        connection.receiverFactory =
            NetDriver::ReceiverFactoryRegistry::Create("GameMsg.GameBattleSocketReceiverFactory");
        connection.eventHandler = std::make_unique<NetDriver::BattleSocketEventHandler>(&connection);
        NetDriver::BattleLogicLink::OnRcvMsg = [this](const std::uint8_t* frame, std::uint16_t length) {
            // The native logic gets whole frames whose head agrees with their length.
            if (length < 4 || (frame[0] | (frame[1] << 8)) != length) __builtin_trap();
            ++handedOn;
        };
        NetDriver::BattleLogicLink::OnDisconnect = [] {};
    }
    NetDriver::BattleConnection connection;
    std::size_t handedOn = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (Host::Debug::SetSink([](Host::LogType, std::string_view) {}), true);
    (void)quiet;
    static Link link;
    auto* handler = static_cast<NetDriver::BattleSocketEventHandler*>(link.connection.eventHandler.get());
    std::vector<std::uint8_t> frame;
    int delivered = 0;
    while (size >= 4) {
        const int length = (data[0] | (data[1] << 8)) % 2101;
        const auto type = static_cast<std::uint16_t>(data[2] | (data[3] << 8));
        data += 4;
        size -= 4;
        const std::size_t take = static_cast<std::size_t>(length) < size ? static_cast<std::size_t>(length) : size;
        frame.assign(data, data + take);
        frame.resize(static_cast<std::size_t>(length), 0);
        data += take;
        size -= take;
        handler->OnRead(frame.data(), length, type);
        if (++delivered % 3 == 0) handler->OnUpdate(0.0f);
    }
    handler->OnUpdate(0.0f);
    if (handler->RingSize() != 0 || handler->QueuedCount() != 0) __builtin_trap();
    return 0;
}
