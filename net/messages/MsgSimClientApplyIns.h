#pragma once
// Battle record: a direct test battle's request for a battle instance (1001).
#include "net/messages/BattleRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace GameMsg {

// A direct test battle's request for a battle instance (1001).
class MsgSimClientApplyIns : public BattleRecord {
public:
    const char* Name() const override { return "MsgSimClientApplyIns"; }
    void Clear() override;
    bool Read(NetDriver::ProtoReader& reader) override;
    // A varint byte count, then that many bytes of fields (a record inside its parent).
    bool ReadDelimited(NetDriver::ProtoReader& reader);
    bool Write(NetDriver::ProtoWriter& writer) const override;
    std::size_t ByteSize() const override;
    NetDriver::JsonObject ToJson() const override;

    std::uint32_t InsType = 0;
    std::vector<std::uint32_t> HeroType;

private:
    bool ReadUntil(NetDriver::ProtoReader& reader, int limit);
};

}  // namespace GameMsg
