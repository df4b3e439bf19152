#pragma once
// Base of the battle catalogue's records: plain classes with their fields in field-number order,
// each with its own reader and writer of the Protocol Buffers wire encoding (no schema at run time).
#include "net/JsonObject.h"
#include "net/ProtoReader.h"
#include "net/ProtoWriter.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace GameMsg {

class BattleRecord {
public:
    virtual ~BattleRecord() = default;

    // The record's class name, for logs.
    virtual const char* Name() const = 0;
    // Top-level records: every field to its default. Nested records: back to their starting values.
    virtual void Clear() = 0;
    // Decodes the fields from the reader's position to its end into this record. False on a
    // failure, with the reader's Error(); the record is then partly read and must be cleared.
    virtual bool Read(NetDriver::ProtoReader& reader) = 0;
    // Appends the encoding. False (with the writer's Error()) when a required field is absent.
    virtual bool Write(NetDriver::ProtoWriter& writer) const = 0;
    // Bytes that Write appends (a nested record's byte count).
    virtual std::size_t ByteSize() const = 0;
    // Members by name, for logs; an absent text is null.
    virtual NetDriver::JsonObject ToJson() const = 0;
    // ToJson as text; invalid UTF-8 in texts is replaced, never a failure.
    std::string ToJsonText() const;

protected:
    // Reads fields until the end of the reader (limit < 0) or until `limit` (a nested record).
    // `field(keyByte)` answers 1 when it read a field of this record, 0 when the byte is no key of
    // it (the key is then decoded and its value skipped), -1 on a failure.
    template <class F>
    static bool ReadFields(NetDriver::ProtoReader& reader, int limit, F&& field) {
        for (;;) {
            if (limit >= 0 && reader.Position() >= limit) return reader.EndNested(limit);
            std::uint8_t keyByte;
            if (!reader.TryReadByte(keyByte)) return limit < 0 || reader.Fail(NetDriver::ProtoReader::kEndOfStream);
            const int handled = field(keyByte);
            if (handled < 0) return false;
            if (handled > 0) continue;
            std::uint32_t key;
            if (!reader.ReadKey(keyByte, key) || !reader.SkipField(key)) return false;
        }
    }

    template <class E>
    static int ReadEnumField(NetDriver::ProtoReader& reader, E& value) {
        std::int32_t raw;
        if (!reader.ReadEnum(raw)) return -1;
        value = static_cast<E>(raw);
        return 1;
    }
    static int Done(bool ok) { return ok ? 1 : -1; }
};

}  // namespace GameMsg
