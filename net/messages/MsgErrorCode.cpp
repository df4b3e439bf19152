/*
 * Encodes, decodes, sizes and dumps an error record of two uint32 numbers around an enumeration.
 * Both read entries end in ReadUntil; the frame number comes first here, so the enumeration has
 * tag 2.
 */
#include "net/messages/MsgErrorCode.h"

namespace GameMsg {

// Run before each read, as fields missing from the input are left untouched.
void MsgErrorCode::Clear() {
    FrameNum = 0;
    ErrorCode = errorNone;
    IdData = 0;
}

bool MsgErrorCode::Read(NetDriver::ProtoReader& reader) { return ReadUntil(reader, -1); }

// Used when a byte count precedes the fields; the limit then replaces the reader's end as the
// stopping point.
bool MsgErrorCode::ReadDelimited(NetDriver::ProtoReader& reader) {
    int limit;
    return reader.BeginNested(limit) && ReadUntil(reader, limit);
}

bool MsgErrorCode::ReadUntil(NetDriver::ProtoReader& reader, int limit) {
    return ReadFields(reader, limit, [&](std::uint8_t keyByte) -> int {
        switch (keyByte) {
            case 0x08: {
                return Done(reader.ReadUInt32(FrameNum));
            }
            // 2 << 3 with wire type 0 gives 0x10.
            case 0x10: {
                return ReadEnumField(reader, ErrorCode);
            }
            case 0x18: {
                return Done(reader.ReadUInt32(IdData));
            }
            default: return 0;
        }
    });
}

bool MsgErrorCode::Write(NetDriver::ProtoWriter& writer) const {
    writer.WriteKey(1, 0);
    writer.WriteUInt32(FrameNum);
    writer.WriteKey(2, 0);
    writer.WriteEnum(ErrorCode);
    writer.WriteKey(3, 0);
    writer.WriteUInt32(IdData);
    return true;
}

// Must equal what Write appends: 6 bytes when cleared, and 7 once FrameNum is 300, whose varint
// needs two bytes.
std::size_t MsgErrorCode::ByteSize() const {
    using W = NetDriver::ProtoWriter;
    std::size_t size = 0;
    size += W::KeySize + W::UInt32Size(FrameNum);
    size += W::KeySize + W::EnumSize(ErrorCode);
    size += W::KeySize + W::UInt32Size(IdData);
    return size;
}

NetDriver::JsonObject MsgErrorCode::ToJson() const {
    NetDriver::JsonObject json = NetDriver::JsonObject::object();
    json["FrameNum"] = FrameNum;
    json["ErrorCode"] = static_cast<std::int32_t>(ErrorCode);
    json["IdData"] = IdData;
    return json;
}

}  // namespace GameMsg
