/*
 * Converts a battle request, one type number and a list of hero numbers, between members, protobuf
 * bytes and JSON.
 */
#include "net/messages/MsgSimClientApplyIns.h"

namespace GameMsg {

void MsgSimClientApplyIns::Clear() {
    InsType = 0;
    HeroType.clear();
}

bool MsgSimClientApplyIns::Read(NetDriver::ProtoReader& reader) { return ReadUntil(reader, -1); }

bool MsgSimClientApplyIns::ReadDelimited(NetDriver::ProtoReader& reader) {
    int limit;
    return reader.BeginNested(limit) && ReadUntil(reader, limit);
}

bool MsgSimClientApplyIns::ReadUntil(NetDriver::ProtoReader& reader, int limit) {
    return ReadFields(reader, limit, [&](std::uint8_t keyByte) -> int {
        switch (keyByte) {
            case 0x08: {
                return Done(reader.ReadUInt32(InsType));
            }
            // 0x10 is 2 * 8 + 0, one plain number per key. A packed list would carry key 0x12
            // instead, which has no case here and gets the answer 0.
            case 0x10: {
                std::uint32_t value;
                if (!reader.ReadUInt32(value)) return -1;
                // Reached only after a successful read; earlier numbers stay in the list if a
                // later one fails.
                HeroType.push_back(value);
                return 1;
            }
            default: return 0;
        }
    });
}

bool MsgSimClientApplyIns::Write(NetDriver::ProtoWriter& writer) const {
    writer.WriteKey(1, 0);
    writer.WriteUInt32(InsType);
    // Repeating the key for each number is what the read case for 0x10 expects. InsType 1 with {5,
    // 300} gives 08 01 10 05 10 AC 02, the 7 bytes that ByteSize counts.
    for (const auto& value : HeroType) {
        writer.WriteKey(2, 0);
        writer.WriteUInt32(value);
    }
    return true;
}

std::size_t MsgSimClientApplyIns::ByteSize() const {
    using W = NetDriver::ProtoWriter;
    std::size_t size = 0;
    size += W::KeySize + W::UInt32Size(InsType);
    for (const auto& value : HeroType) {
        size += W::KeySize + W::UInt32Size(value);
    }
    return size;
}

NetDriver::JsonObject MsgSimClientApplyIns::ToJson() const {
    NetDriver::JsonObject json = NetDriver::JsonObject::object();
    json["InsType"] = InsType;
    json["HeroType"] = HeroType;
    return json;
}

}  // namespace GameMsg
