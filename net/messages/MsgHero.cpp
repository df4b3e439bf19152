/*
 * Turns a battle roster into protobuf bytes and back, and into JSON, as an outer record holding a
 * list of nested ones. Reading goes through ReadUntil, where a switch on the key byte picks the
 * member to fill, and the outer key 0x1A hands the reader to a new list entry. Writing needs
 * ByteSize of an entry before its Write, because the length stands ahead of the content. The key
 * bytes, the WriteKey numbers, the sums in ByteSize and the Fields tables describe one layout and
 * have to change together.
 */
#include "net/messages/MsgHero.h"

namespace GameMsg {

// Puts back the defaults that Fields declares, so IduserPs becomes absent, not empty text. A
// cleared entry can't be written until IduserPs is set, because Write rejects an absent one.
void MsgHero::HEROINFO::Clear() {
    Iduser = 0;
    IduserPs.reset();
    Camp = 0;
    Life = 0;
    Money = 0;
    HeroTypeId.clear();
    HeroLev.clear();
    InitiativeTalentId.clear();
    PassiveTalentId.clear();
    CriteBase = 1000;
    CriteBaseEx = 1000;
}

bool MsgHero::HEROINFO::Read(NetDriver::ProtoReader& reader) { return ReadUntil(reader, -1); }

// BeginNested supplies the limit at which the entry ends. The order around && matters: limit holds
// no value until that call succeeds, so ReadUntil must not run after a failure.
bool MsgHero::HEROINFO::ReadDelimited(NetDriver::ProtoReader& reader) {
    int limit;
    return reader.BeginNested(limit) && ReadUntil(reader, limit);
}

bool MsgHero::HEROINFO::ReadUntil(NetDriver::ProtoReader& reader, int limit) {
    // A key byte is the field number times 8 plus the wire type: 0x12 is 2 * 8 + 2, field 2 with a
    // length, and 0x58 is 11 * 8 + 0, field 11 as a varint. The handler answers 1 for a stored
    // value, -1 for a failed read and 0 for a key it has no case for.
    return ReadFields(reader, limit, [&](std::uint8_t keyByte) -> int {
        switch (keyByte) {
            case 0x08: {
                return Done(reader.ReadUInt32(Iduser));
            }
            case 0x12: {
                return Done(reader.ReadText(IduserPs));
            }
            case 0x18: {
                return Done(reader.ReadUInt32(Camp));
            }
            case 0x20: {
                return Done(reader.ReadUInt32(Life));
            }
            case 0x28: {
                return Done(reader.ReadUInt32(Money));
            }
            case 0x30: {
                // One number comes with each key, so three numbers arrive as three 0x30 fields and
                // are appended in that order. Reading into a local first means a failed read adds
                // nothing to the list.
                std::uint32_t value;
                if (!reader.ReadUInt32(value)) return -1;
                HeroTypeId.push_back(value);
                return 1;
            }
            case 0x38: {
                std::uint32_t value;
                if (!reader.ReadUInt32(value)) return -1;
                HeroLev.push_back(value);
                return 1;
            }
            case 0x40: {
                std::uint32_t value;
                if (!reader.ReadUInt32(value)) return -1;
                InitiativeTalentId.push_back(value);
                return 1;
            }
            case 0x48: {
                std::uint32_t value;
                if (!reader.ReadUInt32(value)) return -1;
                PassiveTalentId.push_back(value);
                return 1;
            }
            case 0x50: {
                return Done(reader.ReadUInt32(CriteBase));
            }
            case 0x58: {
                return Done(reader.ReadUInt32(CriteBaseEx));
            }
            default: return 0;
        }
    });
}

bool MsgHero::HEROINFO::Write(NetDriver::ProtoWriter& writer) const {
    writer.WriteKey(1, 0);
    writer.WriteUInt32(Iduser);
    // An absent IduserPs stops the write. Field 1 has already gone to the writer by then, so a
    // false result leaves a partial record behind.
    if (!IduserPs) return writer.Fail("Required by proto specification. (Parameter 'IduserPs')");
    if (IduserPs) {
        writer.WriteKey(2, 2);
        writer.WriteText(*IduserPs);
    }
    writer.WriteKey(3, 0);
    writer.WriteUInt32(Camp);
    writer.WriteKey(4, 0);
    writer.WriteUInt32(Life);
    writer.WriteKey(5, 0);
    writer.WriteUInt32(Money);
    // The list is written unpacked, with its key repeated: {5, 7} becomes 30 05 30 07 in hex. An
    // empty list writes nothing.
    for (const auto& value : HeroTypeId) {
        writer.WriteKey(6, 0);
        writer.WriteUInt32(value);
    }
    for (const auto& value : HeroLev) {
        writer.WriteKey(7, 0);
        writer.WriteUInt32(value);
    }
    for (const auto& value : InitiativeTalentId) {
        writer.WriteKey(8, 0);
        writer.WriteUInt32(value);
    }
    for (const auto& value : PassiveTalentId) {
        writer.WriteKey(9, 0);
        writer.WriteUInt32(value);
    }
    writer.WriteKey(10, 0);
    writer.WriteUInt32(CriteBase);
    writer.WriteKey(11, 0);
    writer.WriteUInt32(CriteBaseEx);
    return true;
}

std::size_t MsgHero::HEROINFO::ByteSize() const {
    using W = NetDriver::ProtoWriter;
    std::size_t size = 0;
    // Scalars are counted even at zero, because Write sends them regardless. After Clear the sum
    // is 14: four zeros at 2 bytes each, and two values of 1000 at 3 each, since 1000 needs two
    // varint bytes.
    size += W::KeySize + W::UInt32Size(Iduser);
    if (IduserPs) size += W::KeySize + W::TextSize(*IduserPs);
    size += W::KeySize + W::UInt32Size(Camp);
    size += W::KeySize + W::UInt32Size(Life);
    size += W::KeySize + W::UInt32Size(Money);
    for (const auto& value : HeroTypeId) {
        size += W::KeySize + W::UInt32Size(value);
    }
    for (const auto& value : HeroLev) {
        size += W::KeySize + W::UInt32Size(value);
    }
    for (const auto& value : InitiativeTalentId) {
        size += W::KeySize + W::UInt32Size(value);
    }
    for (const auto& value : PassiveTalentId) {
        size += W::KeySize + W::UInt32Size(value);
    }
    size += W::KeySize + W::UInt32Size(CriteBase);
    size += W::KeySize + W::UInt32Size(CriteBaseEx);
    return size;
}

NetDriver::JsonObject MsgHero::HEROINFO::ToJson() const {
    NetDriver::JsonObject json = NetDriver::JsonObject::object();
    json["Iduser"] = Iduser;
    // The JSON key is set even without a value; a default-built JsonObject then takes its place.
    json["IduserPs"] = IduserPs ? NetDriver::JsonObject(*IduserPs) : NetDriver::JsonObject();
    json["Camp"] = Camp;
    json["Life"] = Life;
    json["Money"] = Money;
    json["HeroTypeId"] = HeroTypeId;
    json["HeroLev"] = HeroLev;
    json["InitiativeTalentId"] = InitiativeTalentId;
    json["PassiveTalentId"] = PassiveTalentId;
    json["CriteBase"] = CriteBase;
    json["CriteBaseEx"] = CriteBaseEx;
    return json;
}

void MsgHero::Clear() {
    FrameNum = 0;
    RndSeed = 0;
    Infolist.clear();
}

bool MsgHero::Read(NetDriver::ProtoReader& reader) { return ReadUntil(reader, -1); }

bool MsgHero::ReadDelimited(NetDriver::ProtoReader& reader) {
    int limit;
    return reader.BeginNested(limit) && ReadUntil(reader, limit);
}

bool MsgHero::ReadUntil(NetDriver::ProtoReader& reader, int limit) {
    return ReadFields(reader, limit, [&](std::uint8_t keyByte) -> int {
        switch (keyByte) {
            case 0x08: {
                return Done(reader.ReadUInt32(FrameNum));
            }
            case 0x10: {
                return Done(reader.ReadUInt32(RndSeed));
            }
            case 0x1A: {
                // The entry is appended before it is read, so a failed read leaves a partly filled
                // entry at the end of Infolist.
                return Done(Infolist.emplace_back().ReadDelimited(reader));
            }
            default: return 0;
        }
    });
}

bool MsgHero::Write(NetDriver::ProtoWriter& writer) const {
    writer.WriteKey(1, 0);
    writer.WriteUInt32(FrameNum);
    writer.WriteKey(2, 0);
    writer.WriteUInt32(RndSeed);
    for (const auto& value : Infolist) {
        writer.WriteKey(3, 2);
        // The length must equal the bytes that the next Write produces, or a reader would look for
        // the following field in the wrong place.
        writer.WriteLength(value.ByteSize());
        if (!value.Write(writer)) return false;
    }
    return true;
}

std::size_t MsgHero::ByteSize() const {
    using W = NetDriver::ProtoWriter;
    std::size_t size = 0;
    size += W::KeySize + W::UInt32Size(FrameNum);
    size += W::KeySize + W::UInt32Size(RndSeed);
    for (const auto& value : Infolist) {
        const std::size_t inner = value.ByteSize();
        // An entry costs its key, its length and its content: 130 inner bytes need a two-byte
        // length, so 1 + 2 + 130 = 133 are added.
        size += W::KeySize + W::UInt32Size(static_cast<std::uint32_t>(inner)) + inner;
    }
    return size;
}

NetDriver::JsonObject MsgHero::ToJson() const {
    NetDriver::JsonObject json = NetDriver::JsonObject::object();
    json["FrameNum"] = FrameNum;
    json["RndSeed"] = RndSeed;
    // Created as an array up front, so an empty roster still appears as a list.
    json["Infolist"] = NetDriver::JsonObject::array();
    for (const auto& value : Infolist) json["Infolist"].push_back(value.ToJson());
    return json;
}

}  // namespace GameMsg
