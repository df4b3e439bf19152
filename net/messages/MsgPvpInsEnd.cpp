/*
 * Converts the record that ends a battle, a frame number and a winning camp, between members,
 * protobuf bytes and JSON.
 */
#include "net/messages/MsgPvpInsEnd.h"

namespace GameMsg {

void MsgPvpInsEnd::Clear() {
    FrameNum = 0;
    WinCamp = 0;
}

bool MsgPvpInsEnd::Read(NetDriver::ProtoReader& reader) { return ReadUntil(reader, -1); }

bool MsgPvpInsEnd::ReadDelimited(NetDriver::ProtoReader& reader) {
    int limit;
    return reader.BeginNested(limit) && ReadUntil(reader, limit);
}

// Fields are matched by key and not by position, so WinCamp may come before FrameNum. If a key
// occurs twice, the later read goes into the same member.
bool MsgPvpInsEnd::ReadUntil(NetDriver::ProtoReader& reader, int limit) {
    return ReadFields(reader, limit, [&](std::uint8_t keyByte) -> int {
        switch (keyByte) {
            case 0x08: {
                return Done(reader.ReadUInt32(FrameNum));
            }
            case 0x10: {
                return Done(reader.ReadUInt32(WinCamp));
            }
            default: return 0;
        }
    });
}

// Both fields are sent without a test for zero, so a WinCamp of 0 still reaches the reader
// explicitly.
bool MsgPvpInsEnd::Write(NetDriver::ProtoWriter& writer) const {
    writer.WriteKey(1, 0);
    writer.WriteUInt32(FrameNum);
    writer.WriteKey(2, 0);
    writer.WriteUInt32(WinCamp);
    return true;
}

std::size_t MsgPvpInsEnd::ByteSize() const {
    using W = NetDriver::ProtoWriter;
    std::size_t size = 0;
    // With FrameNum 300 and WinCamp 2 the sum is 3 + 2 = 5 bytes.
    size += W::KeySize + W::UInt32Size(FrameNum);
    size += W::KeySize + W::UInt32Size(WinCamp);
    return size;
}

NetDriver::JsonObject MsgPvpInsEnd::ToJson() const {
    NetDriver::JsonObject json = NetDriver::JsonObject::object();
    json["FrameNum"] = FrameNum;
    json["WinCamp"] = WinCamp;
    return json;
}

}  // namespace GameMsg
