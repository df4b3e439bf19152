#pragma once
// Battle record: one player operation (1007).
#include "net/messages/BattleRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace GameMsg {

// One player operation (1007).
class MsgBattleOpt : public BattleRecord {
public:
    enum ActionType : std::int32_t {
        actionNone = 0,
        actionBuyCard = 1,
        actionComposeCard = 2,
        actionComposeCard_un = 3,
        actionComposeCard_upStar = 4,
        actionCopy = 5,
        actionChangeCardPos = 6,
        actionPreCastSupperSkill = 7,
        actionCastSupperSkill = 8,
        actionSelectTargetType = 9
    };
    const char* Name() const override { return "MsgBattleOpt"; }
    void Clear() override;
    bool Read(NetDriver::ProtoReader& reader) override;
    // A varint byte count, then that many bytes of fields (a record inside its parent).
    bool ReadDelimited(NetDriver::ProtoReader& reader);
    bool Write(NetDriver::ProtoWriter& writer) const override;
    std::size_t ByteSize() const override;
    NetDriver::JsonObject ToJson() const override;

    ActionType Action = actionNone;
    std::uint32_t FrameNum = 0;
    std::uint32_t IdUser = 0;
    std::uint32_t Data1 = 0;
    std::uint32_t Data2 = 0;
    std::uint32_t Data3 = 0;

private:
    bool ReadUntil(NetDriver::ProtoReader& reader, int limit);
};

}  // namespace GameMsg
