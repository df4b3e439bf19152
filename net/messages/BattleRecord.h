#pragma once
// Base of the battle catalogue's records: plain classes with their fields in field-number order.
// Each record lists its fields once, in `Fields()` (tag, member, name, kind, default); one reader,
// writer, size and JSON walker here go through that list (no schema at run time).
//
// Rules of the catalogue kept by the walkers:
// - a key is one byte (tag < 16); a field's key byte is compared before any general key decoding;
//   any other key (unknown field, other wire type, over-long key) is decoded and its value skipped;
// - uint32: a varint of at most five bytes; enumeration: up to ten bytes, the low 32 bits kept;
//   bool: one byte, 0 or 1; text: a count and UTF-8 bytes; record: a count and its fields;
// - a single number, enumeration or bool is always written, also at its default; a text is written
//   when present (also empty); a required text that is absent fails the write; lists are never
//   packed (one key per element);
// - Clear sets every field to its default: numbers to `Value(n)` (0 when none is given), lists
//   emptied, texts to the empty text unless the default is `kAbsent`.
#include "net/codec/JsonObject.h"
#include "net/codec/ProtoReader.h"
#include "net/codec/ProtoWriter.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace GameMsg {

class BattleRecord {
public:
    virtual ~BattleRecord() = default;

    // The record's class name, for logs.
    virtual const char* Name() const = 0;
    // Every field to its default (receivers clear their record before each read).
    virtual void Clear() = 0;
    // Decodes the fields from the reader's position to its end into this record. False on a
    // failure, with the reader's Error(); the record is then partly read and must be cleared.
    virtual bool Read(NetDriver::ProtoReader& reader) = 0;
    // Appends the encoding. False (with the writer's Error()) when a required field is absent.
    virtual bool Write(NetDriver::ProtoWriter& writer) const = 0;
    // Bytes that Write appends.
    virtual std::size_t ByteSize() const = 0;
    // Members by name, in field order, for logs; an absent text is null.
    virtual NetDriver::JsonObject ToJson() const = 0;
    // ToJson as text; invalid UTF-8 in texts is replaced, never a failure.
    std::string ToJsonText() const;

    enum class Kind : std::uint8_t { Single, Repeated, Required };
    // A field's value after Clear: a number, or for a text whether it is absent (else empty).
    struct Default {
        std::uint32_t value;
        bool absent;
    };
    static constexpr Default kAbsent{0, true};
    static constexpr Default Value(std::uint32_t value) { return {value, false}; }

    // One field of a record `R`: member `T R::*`.
    template <class R, class T>
    struct Field {
        int tag;
        T R::*member;
        const char* name;
        Kind kind = Kind::Single;
        Default clearTo = {0, false};
    };
    template <class R, class T>
    Field(int, T R::*, const char*, Kind = Kind::Single, Default = {0, false}) -> Field<R, T>;

    static constexpr const char* kRequired = "Required by proto specification.";

protected:
    template <class R>
    static void ClearFields(R& record);
    template <class R>
    static bool ReadFields(R& record, NetDriver::ProtoReader& reader, int limit);
    template <class R>
    static bool WriteFields(const R& record, NetDriver::ProtoWriter& writer);
    template <class R>
    static std::size_t SizeOfFields(const R& record);
    template <class R>
    static NetDriver::JsonObject JsonOfFields(const R& record);

private:
    template <class T>
    struct IsList : std::false_type {};
    template <class T>
    struct IsList<std::vector<T>> : std::true_type {};
    using Text = std::optional<std::string>;

    template <class T>
    static constexpr int WireType() {
        if constexpr (std::is_same_v<T, std::uint32_t> || std::is_same_v<T, bool> || std::is_enum_v<T>)
            return 0;
        else
            return 2;
    }
    template <class T>
    using Element = typename std::conditional_t<IsList<T>::value, T, std::vector<T>>::value_type;

    template <class R, class T>
    static constexpr std::uint8_t KeyByte(const Field<R, T>& f) {
        return static_cast<std::uint8_t>(f.tag << 3 | WireType<Element<T>>());
    }

    template <class R, class T>
    static constexpr bool Valid(const Field<R, T>& f) {
        using E = Element<T>;
        constexpr bool number = std::is_same_v<E, std::uint32_t> || std::is_same_v<E, bool> || std::is_enum_v<E>;
        constexpr bool text = std::is_same_v<E, Text> || std::is_same_v<E, std::string>;
        if (f.tag < 1 || f.tag > 15) return false;  // one-byte keys
        if ((f.kind == Kind::Repeated) != IsList<T>::value) return false;
        if (IsList<T>::value) {
            if (!(std::is_same_v<E, std::uint32_t> || std::is_same_v<E, std::string> ||
                  std::is_base_of_v<BattleRecord, E>))
                return false;
            return f.clearTo.value == 0 && !f.clearTo.absent;
        }
        if (!number && !std::is_same_v<T, Text>) return false;
        if (f.kind == Kind::Required && (!text || !f.clearTo.absent)) return false;
        if (text) return f.clearTo.value == 0;
        return !f.clearTo.absent;
    }
    template <class R>
    static constexpr bool ValidFields() {
        return std::apply(
            [](const auto&... f) {
                int last = 0;
                bool ok = true;
                ((ok = ok && Valid(f) && f.tag > last, last = f.tag), ...);
                return ok;
            },
            R::Fields());
    }
    template <class R>
    static constexpr auto kFields = R::Fields();
    template <class R>
    static constexpr std::size_t kCount = std::tuple_size_v<decltype(R::Fields())>;

    // Single values.
    static bool ReadValue(NetDriver::ProtoReader& reader, std::uint32_t& v) { return reader.ReadUInt32(v); }
    static bool ReadValue(NetDriver::ProtoReader& reader, bool& v) { return reader.ReadBool(v); }
    static bool ReadValue(NetDriver::ProtoReader& reader, Text& v) { return reader.ReadText(v); }
    static bool ReadValue(NetDriver::ProtoReader& reader, std::string& v) { return reader.ReadText(v); }
    template <class E>
    requires std::is_enum_v<E>
    static bool ReadValue(NetDriver::ProtoReader& reader, E& v) {
        std::int32_t raw;
        if (!reader.ReadEnum(raw)) return false;
        v = static_cast<E>(raw);
        return true;
    }
    template <class N>
    requires std::is_base_of_v<BattleRecord, N>
    static bool ReadValue(NetDriver::ProtoReader& reader, N& v) {
        int limit;
        return reader.BeginNested(limit) && ReadFields(v, reader, limit);
    }
    template <class E>
    static bool ReadValue(NetDriver::ProtoReader& reader, std::vector<E>& list) {
        return ReadValue(reader, list.emplace_back());
    }

    static void WriteValue(NetDriver::ProtoWriter& writer, std::uint32_t v) { writer.WriteUInt32(v); }
    static void WriteValue(NetDriver::ProtoWriter& writer, bool v) { writer.WriteBool(v); }
    static void WriteValue(NetDriver::ProtoWriter& writer, const std::string& v) { writer.WriteText(v); }
    template <class E>
    requires std::is_enum_v<E>
    static void WriteValue(NetDriver::ProtoWriter& writer, E v) { writer.WriteEnum(static_cast<std::int32_t>(v)); }

    static std::size_t ValueSize(std::uint32_t v) { return NetDriver::ProtoWriter::UInt32Size(v); }
    static std::size_t ValueSize(bool) { return 1; }
    static std::size_t ValueSize(const std::string& v) { return NetDriver::ProtoWriter::TextSize(v); }
    template <class E>
    requires std::is_enum_v<E>
    static std::size_t ValueSize(E v) { return NetDriver::ProtoWriter::EnumSize(static_cast<std::int32_t>(v)); }
    template <class N>
    requires std::is_base_of_v<BattleRecord, N>
    static std::size_t ValueSize(const N& v) {
        const std::size_t inner = SizeOfFields(v);
        return NetDriver::ProtoWriter::UInt32Size(static_cast<std::uint32_t>(inner)) + inner;
    }

    template <class T>
    static NetDriver::JsonObject JsonValue(const T& v) {
        if constexpr (std::is_enum_v<T>)
            return static_cast<std::int32_t>(v);
        else if constexpr (std::is_same_v<T, Text>)
            return v ? NetDriver::JsonObject(*v) : NetDriver::JsonObject();
        else if constexpr (std::is_base_of_v<BattleRecord, T>)
            return JsonOfFields(v);
        else if constexpr (IsList<T>::value) {
            NetDriver::JsonObject list = NetDriver::JsonObject::array();
            for (const auto& e : v) list.push_back(JsonValue(e));
            return list;
        } else
            return v;
    }

    template <class R, class T>
    [[gnu::always_inline]] static void ClearField(R& record, const Field<R, T>& field) {
        T& v = record.*field.member;
        if constexpr (IsList<T>::value)
            v.clear();
        else if constexpr (std::is_same_v<T, Text>) {
            if (field.clearTo.absent)
                v.reset();
            else
                v.emplace();
        } else
            v = static_cast<T>(field.clearTo.value);
    }

    // Field I of R; the key byte and the rules are constants.
    template <class R, std::size_t I>
    [[gnu::always_inline]] static bool WriteField(const R& record, NetDriver::ProtoWriter& writer) {
        constexpr const auto& field = std::get<I>(kFields<R>);
        const auto& v = record.*field.member;
        using T = std::remove_cvref_t<decltype(v)>;
        constexpr int wire = WireType<Element<T>>();
        if constexpr (IsList<T>::value) {
            for (const auto& e : v) {
                writer.WriteKey(field.tag, wire);
                if constexpr (std::is_base_of_v<BattleRecord, Element<T>>) {
                    writer.WriteLength(SizeOfFields(e));
                    if (!WriteFields(e, writer)) return false;
                } else
                    WriteValue(writer, e);
            }
        } else if constexpr (std::is_same_v<T, Text>) {
            if (!v) {
                if constexpr (field.kind == Kind::Required) return FailRequired(writer, field.name);
                return true;
            }
            writer.WriteKey(field.tag, wire);
            WriteValue(writer, *v);
        } else {
            writer.WriteKey(field.tag, wire);
            WriteValue(writer, v);
        }
        return true;
    }

    template <class R, class T>
    [[gnu::always_inline]] static std::size_t FieldSize(const R& record, const Field<R, T>& field) {
        const T& v = record.*field.member;
        constexpr std::size_t key = NetDriver::ProtoWriter::KeySize;
        if constexpr (IsList<T>::value) {
            std::size_t size = 0;
            for (const auto& e : v) size += key + ValueSize(e);
            return size;
        } else if constexpr (std::is_same_v<T, Text>)
            return v ? key + ValueSize(*v) : 0;
        else
            return key + ValueSize(v);
    }

    static bool FailRequired(NetDriver::ProtoWriter& writer, const char* name);

    template <class R, std::size_t... I>
    static int ReadKnown(R& record, NetDriver::ProtoReader& reader, std::uint8_t keyByte, std::index_sequence<I...>) {
        int handled = 0;
        (void)((keyByte == KeyByte(std::get<I>(kFields<R>)) &&
                ((handled = ReadValue(reader, record.*(std::get<I>(kFields<R>).member)) ? 1 : -1), true)) ||
               ...);
        return handled;
    }
};

template <class R>
void BattleRecord::ClearFields(R& record) {
    std::apply([&](const auto&... f) { (ClearField(record, f), ...); }, kFields<R>);
}

template <class R>
bool BattleRecord::ReadFields(R& record, NetDriver::ProtoReader& reader, int limit) {
    static_assert(ValidFields<R>(), "fields out of tag order, or a kind or default that does not fit the member");
    for (;;) {
        if (limit >= 0 && reader.Position() >= limit) return reader.EndNested(limit);
        std::uint8_t keyByte;
        if (!reader.TryReadByte(keyByte)) return limit < 0 || reader.Fail(NetDriver::ProtoReader::kEndOfStream);
        const int handled = ReadKnown(record, reader, keyByte, std::make_index_sequence<kCount<R>>());
        if (handled < 0) return false;
        if (handled > 0) continue;
        std::uint32_t key;
        if (!reader.ReadKey(keyByte, key) || !reader.SkipField(key)) return false;
    }
}

template <class R>
bool BattleRecord::WriteFields(const R& record, NetDriver::ProtoWriter& writer) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) { return (WriteField<R, I>(record, writer) && ...); }
    (std::make_index_sequence<kCount<R>>());
}

template <class R>
std::size_t BattleRecord::SizeOfFields(const R& record) {
    return std::apply([&](const auto&... f) { return (std::size_t{0} + ... + FieldSize(record, f)); }, kFields<R>);
}

template <class R>
NetDriver::JsonObject BattleRecord::JsonOfFields(const R& record) {
    NetDriver::JsonObject json = NetDriver::JsonObject::object();
    std::apply([&](const auto&... f) { ((json[f.name] = JsonValue(record.*f.member)), ...); }, kFields<R>);
    return json;
}

// The virtual interface of a record `D` through the walkers; `D` lists its fields in a static
// constexpr `Fields()` and names itself in `kName`.
template <class D>
class BattleRecordOf : public BattleRecord {
public:
    const char* Name() const override { return D::kName; }
    void Clear() override { ClearFields(Self()); }
    bool Read(NetDriver::ProtoReader& reader) override { return ReadFields(Self(), reader, -1); }
    bool Write(NetDriver::ProtoWriter& writer) const override { return WriteFields(Self(), writer); }
    std::size_t ByteSize() const override { return SizeOfFields(Self()); }
    NetDriver::JsonObject ToJson() const override { return JsonOfFields(Self()); }

private:
    D& Self() { return static_cast<D&>(*this); }
    const D& Self() const { return static_cast<const D&>(*this); }
};

}  // namespace GameMsg
