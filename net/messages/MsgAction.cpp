/*
 * Encodes, decodes, sizes and dumps an action record: an enumeration, four uint32 numbers and a
 * text that may be absent. Both read entries go through ReadUntil, which matches whole key bytes.
 * Write and ByteSize have to agree on when the text is left out, as they test StrData separately.
 */
#include "net/messages/MsgAction.h"

namespace GameMsg {

void MsgAction::Clear() {
    Action = actionNone;
    FrameNum = 0;
    IdData1 = 0;
    IdData2 = 0;
    IdData3 = 0;
    // Leaves the text present but empty, so a cleared record still writes field 6; reset() would
    // drop it from the output.
    StrData.emplace();
}

bool MsgAction::Read(NetDriver::ProtoReader& reader) { return ReadUntil(reader, -1); }

// Reads a count first, then only the fields inside that many bytes, leaving the reader at whatever
// follows this record.
bool MsgAction::ReadDelimited(NetDriver::ProtoReader& reader) {
    int limit;
    return reader.BeginNested(limit) && ReadUntil(reader, limit);
}

bool MsgAction::ReadUntil(NetDriver::ProtoReader& reader, int limit) {
    return ReadFields(reader, limit, [&](std::uint8_t keyByte) -> int {
        switch (keyByte) {
            case 0x08: {
                return ReadEnumField(reader, Action);
            }
            case 0x10: {
                return Done(reader.ReadUInt32(FrameNum));
            }
            case 0x18: {
                return Done(reader.ReadUInt32(IdData1));
            }
            case 0x20: {
                return Done(reader.ReadUInt32(IdData2));
            }
            case 0x28: {
                return Done(reader.ReadUInt32(IdData3));
            }
            // The only key here with wire type 2, a counted value: 6 << 3 | 2 is 0x32. Tag 6 with
            // another wire type falls to the default.
            case 0x32: {
                return Done(reader.ReadText(StrData));
            }
            default: return 0;
        }
    });
}

bool MsgAction::Write(NetDriver::ProtoWriter& writer) const {
    writer.WriteKey(1, 0);
    writer.WriteEnum(Action);
    writer.WriteKey(2, 0);
    writer.WriteUInt32(FrameNum);
    writer.WriteKey(3, 0);
    writer.WriteUInt32(IdData1);
    writer.WriteKey(4, 0);
    writer.WriteUInt32(IdData2);
    writer.WriteKey(5, 0);
    writer.WriteUInt32(IdData3);
    // Absent writes nothing at all, while an empty text writes its key and a zero count.
    if (StrData) {
        writer.WriteKey(6, 2);
        writer.WriteText(*StrData);
    }
    return true;
}

// After Clear this gives 12: two bytes for each of the five numbers, and two for the empty text.
std::size_t MsgAction::ByteSize() const {
    using W = NetDriver::ProtoWriter;
    std::size_t size = 0;
    size += W::KeySize + W::EnumSize(Action);
    size += W::KeySize + W::UInt32Size(FrameNum);
    size += W::KeySize + W::UInt32Size(IdData1);
    size += W::KeySize + W::UInt32Size(IdData2);
    size += W::KeySize + W::UInt32Size(IdData3);
    if (StrData) size += W::KeySize + W::TextSize(*StrData);
    return size;
}

NetDriver::JsonObject MsgAction::ToJson() const {
    NetDriver::JsonObject json = NetDriver::JsonObject::object();
    json["Action"] = static_cast<std::int32_t>(Action);
    json["FrameNum"] = FrameNum;
    json["IdData1"] = IdData1;
    json["IdData2"] = IdData2;
    json["IdData3"] = IdData3;
    // An absent text becomes JSON null, so logs tell it apart from an empty one.
    json["StrData"] = StrData ? NetDriver::JsonObject(*StrData) : NetDriver::JsonObject();
    return json;
}

}  // namespace GameMsg
