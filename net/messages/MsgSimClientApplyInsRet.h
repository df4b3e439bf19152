#pragma once
// Battle record: the answer to 1001 (1002): the platform user ids of the instance; the client plays as the last one.
#include "net/messages/BattleRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace GameMsg {

// The answer to 1001 (1002): the platform user ids of the instance; the client plays as the last one.
class MsgSimClientApplyInsRet : public BattleRecord {
public:
    const char* Name() const override { return "MsgSimClientApplyInsRet"; }
    void Clear() override;
    bool Read(NetDriver::ProtoReader& reader) override;
    // A varint byte count, then that many bytes of fields (a record inside its parent).
    bool ReadDelimited(NetDriver::ProtoReader& reader);
    bool Write(NetDriver::ProtoWriter& writer) const override;
    std::size_t ByteSize() const override;
    NetDriver::JsonObject ToJson() const override;

    bool Result = false;
    std::vector<std::string> UserPsId;

private:
    bool ReadUntil(NetDriver::ProtoReader& reader, int limit);
};

}  // namespace GameMsg
