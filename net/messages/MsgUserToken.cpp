/*
 * Converts the login record, an action code and two optional texts, between members, protobuf
 * bytes and JSON.
 */
#include "net/messages/MsgUserToken.h"

namespace GameMsg {

// A cleared record differs from a new one: Action is 1 instead of 0, and both texts are present
// but empty instead of absent. It writes 08 01 12 00 1A 00, six bytes, where a new record writes
// only 08 00.
void MsgUserToken::Clear() {
    Action = ACTION_REQUEST;
    PsUser.emplace();
    Token.emplace();
}

bool MsgUserToken::Read(NetDriver::ProtoReader& reader) { return ReadUntil(reader, -1); }

bool MsgUserToken::ReadDelimited(NetDriver::ProtoReader& reader) {
    int limit;
    return reader.BeginNested(limit) && ReadUntil(reader, limit);
}

bool MsgUserToken::ReadUntil(NetDriver::ProtoReader& reader, int limit) {
    return ReadFields(reader, limit, [&](std::uint8_t keyByte) -> int {
        switch (keyByte) {
            case 0x08: {
                return ReadEnumField(reader, Action);
            }
            case 0x12: {
                return Done(reader.ReadText(PsUser));
            }
            case 0x1A: {
                return Done(reader.ReadText(Token));
            }
            default: return 0;
        }
    });
}

bool MsgUserToken::Write(NetDriver::ProtoWriter& writer) const {
    writer.WriteKey(1, 0);
    writer.WriteEnum(Action);
    // Each text is tested separately, so either can be sent without the other, and a missing one
    // doesn't fail the write.
    if (PsUser) {
        writer.WriteKey(2, 2);
        writer.WriteText(*PsUser);
    }
    if (Token) {
        writer.WriteKey(3, 2);
        writer.WriteText(*Token);
    }
    return true;
}

std::size_t MsgUserToken::ByteSize() const {
    using W = NetDriver::ProtoWriter;
    std::size_t size = 0;
    size += W::KeySize + W::EnumSize(Action);
    // The conditions repeat those in Write; if they differed, the size would no longer match the
    // output.
    if (PsUser) size += W::KeySize + W::TextSize(*PsUser);
    if (Token) size += W::KeySize + W::TextSize(*Token);
    return size;
}

NetDriver::JsonObject MsgUserToken::ToJson() const {
    NetDriver::JsonObject json = NetDriver::JsonObject::object();
    // Cast to a plain integer, so the JSON holds the wire value: 3 for ACTION_FAILED.
    json["Action"] = static_cast<std::int32_t>(Action);
    json["PsUser"] = PsUser ? NetDriver::JsonObject(*PsUser) : NetDriver::JsonObject();
    json["Token"] = Token ? NetDriver::JsonObject(*Token) : NetDriver::JsonObject();
    return json;
}

}  // namespace GameMsg
