#pragma once
// Battle record: the rosters of all players and the battle's random seed (1005).
#include "net/messages/BattleRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace GameMsg {

// The rosters of all players and the battle's random seed (1005).
class MsgHero : public BattleRecord {
public:
    // One player's roster.
    class HEROINFO : public BattleRecord {
    public:
        const char* Name() const override { return "HEROINFO"; }
        void Clear() override;
        bool Read(NetDriver::ProtoReader& reader) override;
        // A varint byte count, then that many bytes of fields (a record inside its parent).
        bool ReadDelimited(NetDriver::ProtoReader& reader);
        bool Write(NetDriver::ProtoWriter& writer) const override;
        std::size_t ByteSize() const override;
        NetDriver::JsonObject ToJson() const override;

        std::uint32_t Iduser = 0;
        std::optional<std::string> IduserPs;  // required
        std::uint32_t Camp = 0;
        std::uint32_t Life = 0;
        std::uint32_t Money = 0;
        std::vector<std::uint32_t> HeroTypeId;
        std::vector<std::uint32_t> HeroLev;
        std::vector<std::uint32_t> InitiativeTalentId;
        std::vector<std::uint32_t> PassiveTalentId;
        std::uint32_t CriteBase = 1000;
        std::uint32_t CriteBaseEx = 1000;

    private:
        bool ReadUntil(NetDriver::ProtoReader& reader, int limit);
    };

    const char* Name() const override { return "MsgHero"; }
    void Clear() override;
    bool Read(NetDriver::ProtoReader& reader) override;
    // A varint byte count, then that many bytes of fields (a record inside its parent).
    bool ReadDelimited(NetDriver::ProtoReader& reader);
    bool Write(NetDriver::ProtoWriter& writer) const override;
    std::size_t ByteSize() const override;
    NetDriver::JsonObject ToJson() const override;

    std::uint32_t FrameNum = 0;
    std::uint32_t RndSeed = 0;
    std::vector<HEROINFO> Infolist;

private:
    bool ReadUntil(NetDriver::ProtoReader& reader, int limit);
};

}  // namespace GameMsg
