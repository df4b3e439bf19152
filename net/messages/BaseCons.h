#pragma once
// The outgoing buffer of both links: the body being written, and the packed output of the last
// packing (a battle frame or a whole lobby package).
#include "net/codec/JsonObject.h"
#include "net/messages/BattleFrame.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace NetDriver {

class BaseCons {
public:
    BaseCons();
    virtual ~BaseCons() = default;

    // Copies `length` bytes of `value` to the body at mPosition. A body that would pass 1024 bytes
    // (or a negative length) is refused with an error and false; nothing is written then.
    bool WriteFixedData(const std::uint8_t* value, int length);
    void Reset(int subCommand);

    int iSubCommand = 0;                                      // the message id (lobby: the route id)
    std::vector<std::uint8_t> buffer;                         // packed output, replaced by each packing
    std::array<std::uint8_t, BattleFrame::MAX_BODY> mByte{};  // the body being written
    std::optional<JsonObject> mObj;                           // a lobby message's JSON object
    int mPosition = 0;                                        // body bytes written so far
};

}  // namespace NetDriver
