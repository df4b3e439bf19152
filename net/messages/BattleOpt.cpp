/*
 * Encodes, decodes, sizes and dumps a record of seven uint32 fields, tags 1 to 7. Read and
 * ReadDelimited differ only in where they stop, and both hand over to ReadUntil, which picks the
 * member by key byte. Write and ByteSize walk the same fields in the same order and must be
 * changed together.
 */
#include "net/messages/BattleOpt.h"

namespace GameMsg {

// Needed before a record is reused: reading touches only the fields present in the input, so a
// missing one would keep its earlier value.
void BattleOpt::Clear() {
    Action = 0;
    FrameNum = 0;
    IdUser = 0;
    Data1 = 0;
    Data2 = 0;
    Data3 = 0;
    Data4 = 0;
}

// A limit of -1 means no enclosing record, so fields are read to the reader's end.
bool BattleOpt::Read(NetDriver::ProtoReader& reader) { return ReadUntil(reader, -1); }

// For a record embedded in another: BeginNested takes the byte count first and sets the limit
// where this record stops.
bool BattleOpt::ReadDelimited(NetDriver::ProtoReader& reader) {
    int limit;
    return reader.BeginNested(limit) && ReadUntil(reader, limit);
}

// Case labels are whole key bytes, tag << 3 | wire type; Data4 has tag 7 and wire type 0, giving
// 0x38.
bool BattleOpt::ReadUntil(NetDriver::ProtoReader& reader, int limit) {
    return ReadFields(reader, limit, [&](std::uint8_t keyByte) -> int {
        switch (keyByte) {
            case 0x08: {
                return Done(reader.ReadUInt32(Action));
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
            case 0x38: {
                return Done(reader.ReadUInt32(Data4));
            }
            // Zero reports the key as not handled here, which differs from a failed read.
            default: return 0;
        }
    });
}

bool BattleOpt::Write(NetDriver::ProtoWriter& writer) const {
    writer.WriteKey(1, 0);
    writer.WriteUInt32(Action);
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
    writer.WriteKey(7, 0);
    writer.WriteUInt32(Data4);
    return true;
}

// A cleared record takes 14 bytes: seven one-byte keys, each with a one-byte zero.
std::size_t BattleOpt::ByteSize() const {
    using W = NetDriver::ProtoWriter;
    std::size_t size = 0;
    size += W::KeySize + W::UInt32Size(Action);
    size += W::KeySize + W::UInt32Size(FrameNum);
    size += W::KeySize + W::UInt32Size(IdUser);
    size += W::KeySize + W::UInt32Size(Data1);
    size += W::KeySize + W::UInt32Size(Data2);
    size += W::KeySize + W::UInt32Size(Data3);
    size += W::KeySize + W::UInt32Size(Data4);
    return size;
}

NetDriver::JsonObject BattleOpt::ToJson() const {
    NetDriver::JsonObject json = NetDriver::JsonObject::object();
    json["Action"] = Action;
    json["FrameNum"] = FrameNum;
    json["IdUser"] = IdUser;
    json["Data1"] = Data1;
    json["Data2"] = Data2;
    json["Data3"] = Data3;
    json["Data4"] = Data4;
    return json;
}

}  // namespace GameMsg
