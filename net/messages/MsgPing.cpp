/*
 * Converts a record with one number, Time, between its member, protobuf bytes and JSON.
 */
#include "net/messages/MsgPing.h"

namespace GameMsg {

void MsgPing::Clear() { Time = 0; }

bool MsgPing::Read(NetDriver::ProtoReader& reader) { return ReadUntil(reader, -1); }

bool MsgPing::ReadDelimited(NetDriver::ProtoReader& reader) {
    int limit;
    // limit is set only when BeginNested succeeds, so the second call depends on the first.
    return reader.BeginNested(limit) && ReadUntil(reader, limit);
}

bool MsgPing::ReadUntil(NetDriver::ProtoReader& reader, int limit) {
    return ReadFields(reader, limit, [&](std::uint8_t keyByte) -> int {
        switch (keyByte) {
            case 0x08: {
                return Done(reader.ReadUInt32(Time));
            }
            default: return 0;
        }
    });
}

bool MsgPing::Write(NetDriver::ProtoWriter& writer) const {
    // Time is sent even when it is 0, so the output is never empty.
    writer.WriteKey(1, 0);
    writer.WriteUInt32(Time);
    return true;
}

std::size_t MsgPing::ByteSize() const {
    using W = NetDriver::ProtoWriter;
    std::size_t size = 0;
    // Varint size depends on the value: 300 takes two bytes, so with its key the record is 3
    // bytes, 08 AC 02 in hex.
    size += W::KeySize + W::UInt32Size(Time);
    return size;
}

NetDriver::JsonObject MsgPing::ToJson() const {
    NetDriver::JsonObject json = NetDriver::JsonObject::object();
    json["Time"] = Time;
    return json;
}

}  // namespace GameMsg
