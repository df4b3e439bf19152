/*
 * Converts a list of battle operations between members, protobuf bytes and JSON, leaving the
 * content of each operation to that operation's own methods.
 */
#include "net/messages/MsgUserReconnectOptRet.h"

namespace GameMsg {

void MsgUserReconnectOptRet::Clear() { BattleOpt.clear(); }

bool MsgUserReconnectOptRet::Read(NetDriver::ProtoReader& reader) { return ReadUntil(reader, -1); }

bool MsgUserReconnectOptRet::ReadDelimited(NetDriver::ProtoReader& reader) {
    int limit;
    return reader.BeginNested(limit) && ReadUntil(reader, limit);
}

bool MsgUserReconnectOptRet::ReadUntil(NetDriver::ProtoReader& reader, int limit) {
    return ReadFields(reader, limit, [&](std::uint8_t keyByte) -> int {
        switch (keyByte) {
            case 0x0A: {
                // Each 0x0A key adds one operation, so the list keeps the order in which they were
                // sent. The new entry remains in the list even if its read fails.
                return Done(BattleOpt.emplace_back().ReadDelimited(reader));
            }
            default: return 0;
        }
    });
}

bool MsgUserReconnectOptRet::Write(NetDriver::ProtoWriter& writer) const {
    for (const auto& value : BattleOpt) {
        writer.WriteKey(1, 2);
        // The length goes out before the content, so an operation's ByteSize has to agree exactly
        // with its Write.
        writer.WriteLength(value.ByteSize());
        if (!value.Write(writer)) return false;
    }
    return true;
}

std::size_t MsgUserReconnectOptRet::ByteSize() const {
    using W = NetDriver::ProtoWriter;
    std::size_t size = 0;
    for (const auto& value : BattleOpt) {
        const std::size_t inner = value.ByteSize();
        // An operation of 5 bytes adds 1 + 1 + 5 = 7. With no operations the record is 0 bytes
        // long, and Write also succeeds without output.
        size += W::KeySize + W::UInt32Size(static_cast<std::uint32_t>(inner)) + inner;
    }
    return size;
}

NetDriver::JsonObject MsgUserReconnectOptRet::ToJson() const {
    NetDriver::JsonObject json = NetDriver::JsonObject::object();
    json["BattleOpt"] = NetDriver::JsonObject::array();
    for (const auto& value : BattleOpt) json["BattleOpt"].push_back(value.ToJson());
    return json;
}

}  // namespace GameMsg
