#pragma once
// Battle record: the server's frame tick (1006).
#include "net/messages/BattleRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace GameMsg {

// The server's frame tick (1006).
class MsgSycFrameNum : public BattleRecord {
public:
    const char* Name() const override { return "MsgSycFrameNum"; }
    void Clear() override;
    bool Read(NetDriver::ProtoReader& reader) override;
    // A varint byte count, then that many bytes of fields (a record inside its parent).
    bool ReadDelimited(NetDriver::ProtoReader& reader);
    bool Write(NetDriver::ProtoWriter& writer) const override;
    std::size_t ByteSize() const override;
    NetDriver::JsonObject ToJson() const override;

    std::uint32_t FrameNum = 0;

private:
    bool ReadUntil(NetDriver::ProtoReader& reader, int limit);
};

}  // namespace GameMsg
