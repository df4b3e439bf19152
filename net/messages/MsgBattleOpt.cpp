/*
 * Encodes, decodes, sizes and dumps an operation record of one enumeration and five uint32
 * numbers. Read and ReadDelimited share ReadUntil and differ only in the limit they pass. A new
 * field needs a matching step in Clear, ReadUntil, Write, ByteSize and ToJson.
 */
#include "net/messages/MsgBattleOpt.h"

namespace GameMsg {

// A field missing from the input keeps what is set here, so an earlier operation's data cannot
// leak into the next read.
void MsgBattleOpt::Clear() {
    Action = actionNone;
    FrameNum = 0;
    IdUser = 0;
    Data1 = 0;
    Data2 = 0;
    Data3 = 0;
}

bool MsgBattleOpt::Read(NetDriver::ProtoReader& reader) { return ReadUntil(reader, -1); }

// If the count cannot be read, the && stops before any field is touched.
bool MsgBattleOpt::ReadDelimited(NetDriver::ProtoReader& reader) {
    int limit;
    return reader.BeginNested(limit) && ReadUntil(reader, limit);
}

// Fields may arrive in any order, since each key byte selects its own member; a repeated number
// simply overwrites the earlier one.
bool MsgBattleOpt::ReadUntil(NetDriver::ProtoReader& reader, int limit) {
    return ReadFields(reader, limit, [&](std::uint8_t keyByte) -> int {
        switch (keyByte) {
            case 0x08: {
                return ReadEnumField(reader, Action);
            }
            case 0x10: {
                return Done(reader.ReadUInt32(FrameNum));
            }
            case 0x18: {
                return Done(reader.ReadUInt32(IdUser));
            }
            case 0x20: {
                return Done(reader.ReadUInt32(Data1));
            }
            case 0x28: {
                return Done(reader.ReadUInt32(Data2));
            }
            case 0x30: {
                return Done(reader.ReadUInt32(Data3));
            }
            default: return 0;
        }
    });
}

// Numbers are written even at zero, so a cleared record encodes to 12 bytes and the result is
// always true.
bool MsgBattleOpt::Write(NetDriver::ProtoWriter& writer) const {
    writer.WriteKey(1, 0);
    writer.WriteEnum(Action);
    writer.WriteKey(2, 0);
    writer.WriteUInt32(FrameNum);
    writer.WriteKey(3, 0);
    writer.WriteUInt32(IdUser);
    writer.WriteKey(4, 0);
    writer.WriteUInt32(Data1);
    writer.WriteKey(5, 0);
    writer.WriteUInt32(Data2);
    writer.WriteKey(6, 0);
    writer.WriteUInt32(Data3);
    return true;
}

std::size_t MsgBattleOpt::ByteSize() const {
    using W = NetDriver::ProtoWriter;
    std::size_t size = 0;
    // The enumeration is sized apart from the uint32 fields because a negative value takes ten
    // varint bytes, not five.
    size += W::KeySize + W::EnumSize(Action);
    size += W::KeySize + W::UInt32Size(FrameNum);
    size += W::KeySize + W::UInt32Size(IdUser);
    size += W::KeySize + W::UInt32Size(Data1);
    size += W::KeySize + W::UInt32Size(Data2);
    size += W::KeySize + W::UInt32Size(Data3);
    return size;
}

NetDriver::JsonObject MsgBattleOpt::ToJson() const {
    NetDriver::JsonObject json = NetDriver::JsonObject::object();
    // The cast logs the plain number, so values without an enumerator still show.
    json["Action"] = static_cast<std::int32_t>(Action);
    json["FrameNum"] = FrameNum;
    json["IdUser"] = IdUser;
    json["Data1"] = Data1;
    json["Data2"] = Data2;
    json["Data3"] = Data3;
    return json;
}

}  // namespace GameMsg
