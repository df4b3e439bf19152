#pragma once
// Battle record: the client's login to the battle server and the server's answer (1003).
#include "net/messages/BattleRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace GameMsg {

// The client's login to the battle server and the server's answer (1003).
class MsgUserToken : public BattleRecord {
public:
    enum ACTIONTYPE : std::int32_t { ACTION_REQUEST = 1, ACTION_OK = 2, ACTION_FAILED = 3 };
    const char* Name() const override { return "MsgUserToken"; }
    void Clear() override;
    bool Read(NetDriver::ProtoReader& reader) override;
    // A varint byte count, then that many bytes of fields (a record inside its parent).
    bool ReadDelimited(NetDriver::ProtoReader& reader);
    bool Write(NetDriver::ProtoWriter& writer) const override;
    std::size_t ByteSize() const override;
    NetDriver::JsonObject ToJson() const override;

    ACTIONTYPE Action = static_cast<ACTIONTYPE>(0);
    std::optional<std::string> PsUser;
    std::optional<std::string> Token;

private:
    bool ReadUntil(NetDriver::ProtoReader& reader, int limit);
};

}  // namespace GameMsg
