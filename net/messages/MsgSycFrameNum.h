/*
 * Declares the tick record: one frame number, listed as field 1 in its table, which the read code
 * matches as key 0x08.
 */
#pragma once
// Battle record: the server's frame tick (1006).
#include "net/messages/BattleRecord.h"

#include <cstdint>
#include <tuple>

namespace GameMsg {

class MsgSycFrameNum : public BattleRecordOf<MsgSycFrameNum> {
public:
    static constexpr const char* kName = "MsgSycFrameNum";

    std::uint32_t FrameNum = 0;

    static constexpr auto Fields() { return std::tuple{Field{1, &MsgSycFrameNum::FrameNum, "FrameNum"}}; }
};

}  // namespace GameMsg
