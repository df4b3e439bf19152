#pragma once
// Battle record: a player or server action (1010).
#include "net/messages/BattleRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace GameMsg {

// A player or server action (1010).
class MsgAction : public BattleRecord {
public:
    enum ActionType : std::int32_t {
        actionNone = 0,
        actionRetreat = 1,
        actionQueryBattleData = 2,
        actionSendBattleDataStart = 3,
        actionSendBattleDataOver = 4,
        actionMD5Check = 5,
        actionTalk = 6
    };
    const char* Name() const override { return "MsgAction"; }
    void Clear() override;
    bool Read(NetDriver::ProtoReader& reader) override;
    // A varint byte count, then that many bytes of fields (a record inside its parent).
    bool ReadDelimited(NetDriver::ProtoReader& reader);
    bool Write(NetDriver::ProtoWriter& writer) const override;
    std::size_t ByteSize() const override;
    NetDriver::JsonObject ToJson() const override;

    ActionType Action = actionNone;
    std::uint32_t FrameNum = 0;
    std::uint32_t IdData1 = 0;
    std::uint32_t IdData2 = 0;
    std::uint32_t IdData3 = 0;
    std::optional<std::string> StrData{""};

private:
    bool ReadUntil(NetDriver::ProtoReader& reader, int limit);
};

}  // namespace GameMsg
