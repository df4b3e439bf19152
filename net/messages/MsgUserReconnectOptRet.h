#pragma once
// Battle record: the operations of a battle replayed to a reconnecting client (1011).
#include "net/messages/BattleOpt.h"
#include "net/messages/BattleRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace GameMsg {

// The operations of a battle replayed to a reconnecting client (1011).
class MsgUserReconnectOptRet : public BattleRecord {
public:
    const char* Name() const override { return "MsgUserReconnectOptRet"; }
    void Clear() override;
    bool Read(NetDriver::ProtoReader& reader) override;
    // A varint byte count, then that many bytes of fields (a record inside its parent).
    bool ReadDelimited(NetDriver::ProtoReader& reader);
    bool Write(NetDriver::ProtoWriter& writer) const override;
    std::size_t ByteSize() const override;
    NetDriver::JsonObject ToJson() const override;

    std::vector<::GameMsg::BattleOpt> BattleOpt;

private:
    bool ReadUntil(NetDriver::ProtoReader& reader, int limit);
};

}  // namespace GameMsg
