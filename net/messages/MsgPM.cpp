/*
 * Converts a record with a single optional text between its member, protobuf bytes and JSON.
 */
#include "net/messages/MsgPM.h"

namespace GameMsg {

// Leaves Words present but empty, while a new record has it absent. A cleared record thus writes
// 0A 00, two bytes, and a new one writes nothing.
void MsgPM::Clear() { Words.emplace(); }

bool MsgPM::Read(NetDriver::ProtoReader& reader) { return ReadUntil(reader, -1); }

bool MsgPM::ReadDelimited(NetDriver::ProtoReader& reader) {
    int limit;
    return reader.BeginNested(limit) && ReadUntil(reader, limit);
}

bool MsgPM::ReadUntil(NetDriver::ProtoReader& reader, int limit) {
    return ReadFields(reader, limit, [&](std::uint8_t keyByte) -> int {
        switch (keyByte) {
            // 0x0A is 1 * 8 + 2: field 1, with a length before the text.
            case 0x0A: {
                return Done(reader.ReadText(Words));
            }
            default: return 0;
        }
    });
}

bool MsgPM::Write(NetDriver::ProtoWriter& writer) const {
    if (Words) {
        writer.WriteKey(1, 2);
        writer.WriteText(*Words);
    }
    return true;
}

std::size_t MsgPM::ByteSize() const {
    using W = NetDriver::ProtoWriter;
    std::size_t size = 0;
    // Uses the same test as Write, so absent text counts 0 bytes.
    if (Words) size += W::KeySize + W::TextSize(*Words);
    return size;
}

NetDriver::JsonObject MsgPM::ToJson() const {
    NetDriver::JsonObject json = NetDriver::JsonObject::object();
    json["Words"] = Words ? NetDriver::JsonObject(*Words) : NetDriver::JsonObject();
    return json;
}

}  // namespace GameMsg
