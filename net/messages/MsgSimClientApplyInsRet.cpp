/*
 * Converts the answer to a battle request, a result flag and a list of user ids, between members,
 * protobuf bytes and JSON.
 */
#include "net/messages/MsgSimClientApplyInsRet.h"

namespace GameMsg {

void MsgSimClientApplyInsRet::Clear() {
    Result = false;
    UserPsId.clear();
}

bool MsgSimClientApplyInsRet::Read(NetDriver::ProtoReader& reader) { return ReadUntil(reader, -1); }

bool MsgSimClientApplyInsRet::ReadDelimited(NetDriver::ProtoReader& reader) {
    int limit;
    return reader.BeginNested(limit) && ReadUntil(reader, limit);
}

bool MsgSimClientApplyInsRet::ReadUntil(NetDriver::ProtoReader& reader, int limit) {
    return ReadFields(reader, limit, [&](std::uint8_t keyByte) -> int {
        switch (keyByte) {
            case 0x08: {
                return Done(reader.ReadBool(Result));
            }
            case 0x12: {
                // A new string is appended and then read into, so ids keep their order on the
                // wire. That order matters, as the client plays as the last one. A failed read
                // still leaves the added string in the list.
                return Done(reader.ReadText(UserPsId.emplace_back()));
            }
            default: return 0;
        }
    });
}

bool MsgSimClientApplyInsRet::Write(NetDriver::ProtoWriter& writer) const {
    writer.WriteKey(1, 0);
    writer.WriteBool(Result);
    for (const auto& value : UserPsId) {
        writer.WriteKey(2, 2);
        writer.WriteText(value);
    }
    return true;
}

std::size_t MsgSimClientApplyInsRet::ByteSize() const {
    using W = NetDriver::ProtoWriter;
    std::size_t size = 0;
    // A bool is a varint of 0 or 1, so its value takes exactly one byte.
    size += W::KeySize + 1;
    for (const auto& value : UserPsId) {
        // Each id adds its key, its length and its text: "ab" costs 1 + 1 + 2 = 4 bytes.
        size += W::KeySize + W::TextSize(value);
    }
    return size;
}

NetDriver::JsonObject MsgSimClientApplyInsRet::ToJson() const {
    NetDriver::JsonObject json = NetDriver::JsonObject::object();
    json["Result"] = Result;
    json["UserPsId"] = UserPsId;
    return json;
}

}  // namespace GameMsg
