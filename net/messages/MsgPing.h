#pragma once
// Battle record: the ping record (2000); nobody sends it.
#include "net/messages/BattleRecord.h"

#include <cstdint>
#include <tuple>

namespace GameMsg {

class MsgPing : public BattleRecordOf<MsgPing> {
public:
    static constexpr const char* kName = "MsgPing";

    std::uint32_t Time = 0;

    static constexpr auto Fields() { return std::tuple{Field{1, &MsgPing::Time, "Time"}}; }
};

}  // namespace GameMsg
