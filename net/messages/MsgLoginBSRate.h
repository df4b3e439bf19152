#pragma once
// Battle record: the loading and start exchange of a battle (1004).
#include "net/messages/BattleRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace GameMsg {

// The loading and start exchange of a battle (1004).
class MsgLoginBSRate : public BattleRecord {
public:
    enum ACTIONTYPE : std::int32_t { ACTION_ALL_USER = 1, ACTION_RATE_DONE = 2, ACTION_INS_START_BAT = 3 };
    // One player of the battle.
    class USERINFO : public BattleRecord {
    public:
        const char* Name() const override { return "USERINFO"; }
        void Clear() override;
        bool Read(NetDriver::ProtoReader& reader) override;
        // A varint byte count, then that many bytes of fields (a record inside its parent).
        bool ReadDelimited(NetDriver::ProtoReader& reader);
        bool Write(NetDriver::ProtoWriter& writer) const override;
        std::size_t ByteSize() const override;
        NetDriver::JsonObject ToJson() const override;

        std::uint32_t Iduser = 0;
        std::uint32_t CampType = 0;
        std::optional<std::string> PsId;

    private:
        bool ReadUntil(NetDriver::ProtoReader& reader, int limit);
    };

    const char* Name() const override { return "MsgLoginBSRate"; }
    void Clear() override;
    bool Read(NetDriver::ProtoReader& reader) override;
    // A varint byte count, then that many bytes of fields (a record inside its parent).
    bool ReadDelimited(NetDriver::ProtoReader& reader);
    bool Write(NetDriver::ProtoWriter& writer) const override;
    std::size_t ByteSize() const override;
    NetDriver::JsonObject ToJson() const override;

    std::uint32_t Iduser = 0;
    ACTIONTYPE Action = static_cast<ACTIONTYPE>(0);
    std::uint32_t BattleTime = 0;
    std::uint32_t IsClientReconnect = 0;
    std::vector<USERINFO> Camp;

private:
    bool ReadUntil(NetDriver::ProtoReader& reader, int limit);
};

}  // namespace GameMsg
