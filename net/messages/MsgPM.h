#pragma once
// Battle record: a debug text command and its echo (1012).
#include "net/messages/BattleRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace GameMsg {

// A debug text command and its echo (1012).
class MsgPM : public BattleRecord {
public:
    const char* Name() const override { return "MsgPM"; }
    void Clear() override;
    bool Read(NetDriver::ProtoReader& reader) override;
    // A varint byte count, then that many bytes of fields (a record inside its parent).
    bool ReadDelimited(NetDriver::ProtoReader& reader);
    bool Write(NetDriver::ProtoWriter& writer) const override;
    std::size_t ByteSize() const override;
    NetDriver::JsonObject ToJson() const override;

    std::optional<std::string> Words;

private:
    bool ReadUntil(NetDriver::ProtoReader& reader, int limit);
};

}  // namespace GameMsg
