/*
 * Converts the frame tick, a record with one frame number, between its member, protobuf bytes and
 * JSON.
 */
#include "net/messages/MsgSycFrameNum.h"

namespace GameMsg {

void MsgSycFrameNum::Clear() { FrameNum = 0; }

// The -1 stands in for a nested limit; ReadDelimited is the variant for a record that has its
// length in front.
bool MsgSycFrameNum::Read(NetDriver::ProtoReader& reader) { return ReadUntil(reader, -1); }

bool MsgSycFrameNum::ReadDelimited(NetDriver::ProtoReader& reader) {
    int limit;
    return reader.BeginNested(limit) && ReadUntil(reader, limit);
}

bool MsgSycFrameNum::ReadUntil(NetDriver::ProtoReader& reader, int limit) {
    return ReadFields(reader, limit, [&](std::uint8_t keyByte) -> int {
        switch (keyByte) {
            case 0x08: {
                return Done(reader.ReadUInt32(FrameNum));
            }
            // 0 reports a key without a case, as distinct from the -1 of a failed read.
            default: return 0;
        }
    });
}

bool MsgSycFrameNum::Write(NetDriver::ProtoWriter& writer) const {
    // Frame 0 is written too, as 08 00, so a tick always carries its number.
    writer.WriteKey(1, 0);
    writer.WriteUInt32(FrameNum);
    return true;
}

std::size_t MsgSycFrameNum::ByteSize() const {
    using W = NetDriver::ProtoWriter;
    std::size_t size = 0;
    size += W::KeySize + W::UInt32Size(FrameNum);
    return size;
}

NetDriver::JsonObject MsgSycFrameNum::ToJson() const {
    NetDriver::JsonObject json = NetDriver::JsonObject::object();
    json["FrameNum"] = FrameNum;
    return json;
}

}  // namespace GameMsg
