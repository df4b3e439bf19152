#pragma once
// Battle record: one operation replayed to a reconnecting client (inside 1011).
#include "net/messages/BattleRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace GameMsg {

// One operation replayed to a reconnecting client (inside 1011).
class BattleOpt : public BattleRecord {
public:
    const char* Name() const override { return "BattleOpt"; }
    void Clear() override;
    bool Read(NetDriver::ProtoReader& reader) override;
    // A varint byte count, then that many bytes of fields (a record inside its parent).
    bool ReadDelimited(NetDriver::ProtoReader& reader);
    bool Write(NetDriver::ProtoWriter& writer) const override;
    std::size_t ByteSize() const override;
    NetDriver::JsonObject ToJson() const override;

    std::uint32_t Action = 0;
    std::uint32_t FrameNum = 0;
    std::uint32_t IdUser = 0;
    std::uint32_t Data1 = 0;
    std::uint32_t Data2 = 0;
    std::uint32_t Data3 = 0;
    std::uint32_t Data4 = 0;

private:
    bool ReadUntil(NetDriver::ProtoReader& reader, int limit);
};

}  // namespace GameMsg
