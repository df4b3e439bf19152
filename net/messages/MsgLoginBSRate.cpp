/*
 * Converts the battle loading record between members, protobuf bytes and JSON, with a nested list
 * of players in Camp. A read walks the keys in ReadUntil, and key 0x2A starts a nested read that
 * ends at the limit of that player's bytes. A write sends the four scalars first, then each player
 * as key, length and content, the length being taken from ByteSize. Write and ByteSize therefore
 * have to cover the same fields under the same conditions.
 */
#include "net/messages/MsgLoginBSRate.h"

namespace GameMsg {

void MsgLoginBSRate::USERINFO::Clear() {
    Iduser = 0;
    CampType = 0;
    // Goes back to absent, not to empty text, which matches kAbsent in the Fields table and keeps
    // field 3 out of the output.
    PsId.reset();
}

bool MsgLoginBSRate::USERINFO::Read(NetDriver::ProtoReader& reader) { return ReadUntil(reader, -1); }

// Used for one entry of Camp. The limit from BeginNested keeps the player's fields apart from the
// outer fields that follow.
bool MsgLoginBSRate::USERINFO::ReadDelimited(NetDriver::ProtoReader& reader) {
    int limit;
    return reader.BeginNested(limit) && ReadUntil(reader, limit);
}

bool MsgLoginBSRate::USERINFO::ReadUntil(NetDriver::ProtoReader& reader, int limit) {
    return ReadFields(reader, limit, [&](std::uint8_t keyByte) -> int {
        switch (keyByte) {
            case 0x08: {
                return Done(reader.ReadUInt32(Iduser));
            }
            case 0x10: {
                return Done(reader.ReadUInt32(CampType));
            }
            case 0x1A: {
                return Done(reader.ReadText(PsId));
            }
            default: return 0;
        }
    });
}

bool MsgLoginBSRate::USERINFO::Write(NetDriver::ProtoWriter& writer) const {
    writer.WriteKey(1, 0);
    writer.WriteUInt32(Iduser);
    writer.WriteKey(2, 0);
    writer.WriteUInt32(CampType);
    // PsId may be missing: the field is then skipped and the write still succeeds. ByteSize tests
    // the same condition, so the length sent ahead of this entry stays right.
    if (PsId) {
        writer.WriteKey(3, 2);
        writer.WriteText(*PsId);
    }
    return true;
}

std::size_t MsgLoginBSRate::USERINFO::ByteSize() const {
    using W = NetDriver::ProtoWriter;
    std::size_t size = 0;
    size += W::KeySize + W::UInt32Size(Iduser);
    size += W::KeySize + W::UInt32Size(CampType);
    if (PsId) size += W::KeySize + W::TextSize(*PsId);
    return size;
}

NetDriver::JsonObject MsgLoginBSRate::USERINFO::ToJson() const {
    NetDriver::JsonObject json = NetDriver::JsonObject::object();
    json["Iduser"] = Iduser;
    json["CampType"] = CampType;
    json["PsId"] = PsId ? NetDriver::JsonObject(*PsId) : NetDriver::JsonObject();
    return json;
}

void MsgLoginBSRate::Clear() {
    Iduser = 0;
    // Clear selects the declared default, 1, whereas a newly constructed record holds 0 here. The
    // two states therefore write different bytes for field 2.
    Action = ACTION_ALL_USER;
    BattleTime = 0;
    IsClientReconnect = 0;
    Camp.clear();
}

// Passes -1 where a nested read passes its limit, as a top-level record has no length in front of
// it.
bool MsgLoginBSRate::Read(NetDriver::ProtoReader& reader) { return ReadUntil(reader, -1); }

bool MsgLoginBSRate::ReadDelimited(NetDriver::ProtoReader& reader) {
    int limit;
    return reader.BeginNested(limit) && ReadUntil(reader, limit);
}

bool MsgLoginBSRate::ReadUntil(NetDriver::ProtoReader& reader, int limit) {
    // The key is handled as a single byte, which is enough for field numbers up to 15. Field 16
    // would give 16 * 8 = 128, which takes two varint bytes and could not be matched by a case
    // here.
    return ReadFields(reader, limit, [&](std::uint8_t keyByte) -> int {
        switch (keyByte) {
            case 0x08: {
                return Done(reader.ReadUInt32(Iduser));
            }
            case 0x10: {
                // ReadEnumField's result is handed on as the handler's code directly, without
                // Done.
                return ReadEnumField(reader, Action);
            }
            case 0x18: {
                return Done(reader.ReadUInt32(BattleTime));
            }
            case 0x20: {
                return Done(reader.ReadUInt32(IsClientReconnect));
            }
            case 0x2A: {
                return Done(Camp.emplace_back().ReadDelimited(reader));
            }
            default: return 0;
        }
    });
}

bool MsgLoginBSRate::Write(NetDriver::ProtoWriter& writer) const {
    writer.WriteKey(1, 0);
    writer.WriteUInt32(Iduser);
    writer.WriteKey(2, 0);
    writer.WriteEnum(Action);
    writer.WriteKey(3, 0);
    writer.WriteUInt32(BattleTime);
    writer.WriteKey(4, 0);
    writer.WriteUInt32(IsClientReconnect);
    for (const auto& value : Camp) {
        writer.WriteKey(5, 2);
        writer.WriteLength(value.ByteSize());
        // A failed entry ends the whole write at once, with the earlier fields already in the
        // writer.
        if (!value.Write(writer)) return false;
    }
    return true;
}

std::size_t MsgLoginBSRate::ByteSize() const {
    using W = NetDriver::ProtoWriter;
    std::size_t size = 0;
    size += W::KeySize + W::UInt32Size(Iduser);
    size += W::KeySize + W::EnumSize(Action);
    size += W::KeySize + W::UInt32Size(BattleTime);
    size += W::KeySize + W::UInt32Size(IsClientReconnect);
    for (const auto& value : Camp) {
        const std::size_t inner = value.ByteSize();
        // The length prefix is itself a varint and grows with the entry: 6 inner bytes add 1 + 1 +
        // 6 = 8 to the sum.
        size += W::KeySize + W::UInt32Size(static_cast<std::uint32_t>(inner)) + inner;
    }
    return size;
}

NetDriver::JsonObject MsgLoginBSRate::ToJson() const {
    NetDriver::JsonObject json = NetDriver::JsonObject::object();
    json["Iduser"] = Iduser;
    // The cast puts the number in the JSON, so ACTION_RATE_DONE shows as 2.
    json["Action"] = static_cast<std::int32_t>(Action);
    json["BattleTime"] = BattleTime;
    json["IsClientReconnect"] = IsClientReconnect;
    json["Camp"] = NetDriver::JsonObject::array();
    for (const auto& value : Camp) json["Camp"].push_back(value.ToJson());
    return json;
}

}  // namespace GameMsg
