#pragma once
// Battle record: the end of a battle instance (1009).
#include "net/messages/BattleRecord.h"

#include <cstdint>
#include <tuple>

namespace GameMsg {

class MsgPvpInsEnd : public BattleRecordOf<MsgPvpInsEnd> {
public:
    static constexpr const char* kName = "MsgPvpInsEnd";

    std::uint32_t FrameNum = 0;
    std::uint32_t WinCamp = 0;

    static constexpr auto Fields() {
        return std::tuple{Field{1, &MsgPvpInsEnd::FrameNum, "FrameNum"}, Field{2, &MsgPvpInsEnd::WinCamp, "WinCamp"}};
    }
};

}  // namespace GameMsg
