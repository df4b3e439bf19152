/*
 * Turns the JSON schema table into linked Message records that are looked up without touching the
 * JSON again. The constructor passes each object entry to Compile, which recurses into nested
 * types and caches results by the address of the JSON node, so a shared type is compiled once.
 * Those addresses matter only during construction, while the table is alive; the records live in
 * messages_, and routes_ points at them.
 */
#include "net/codec/ProtoSchema.h"

#include <charconv>

namespace NetDriver {

namespace {

bool ParseTag(const JsonObject& value, std::uint32_t& tag) {
    std::uint64_t v = 0;
    // Tested first because is_number_integer is also true for unsigned numbers.
    if (value.is_number_unsigned()) {
        v = value.get<std::uint64_t>();
    } else if (value.is_number_integer()) {
        if (value.get<std::int64_t>() < 0) return false;
        v = static_cast<std::uint64_t>(value.get<std::int64_t>());
    } else if (value.is_string()) {
        const auto& s = value.get_ref<const std::string&>();
        const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        // The whole string must be digits: "12" gives 12, while "12a", "-1" and an empty string
        // are refused.
        if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return false;
    } else {
        return false;
    }
    // A 32-bit key holds the field number above three wire-type bits, which leaves 29 bits for the
    // number.
    if (v == 0 || v >= (1u << 29)) return false;
    tag = static_cast<std::uint32_t>(v);
    return true;
}

ProtoSchema::Option ParseOption(const JsonObject& entry) {
    const auto it = entry.find("option");
    if (it == entry.end()) return ProtoSchema::Option::None;
    if (!it->is_string()) return ProtoSchema::Option::Other;
    const auto& s = it->get_ref<const std::string&>();
    if (s == "required") return ProtoSchema::Option::Required;
    if (s == "optional") return ProtoSchema::Option::Optional;
    if (s == "repeated") return ProtoSchema::Option::Repeated;
    return ProtoSchema::Option::Other;
}

}  // namespace

ProtoSchema::ProtoSchema(const JsonObject& table) {
    if (!table.is_object()) return;
    for (const auto& [route, schema] : table.items()) {
        if (!schema.is_object()) continue;
        routes_.emplace(route, Compile(schema, table));
    }
}

const ProtoSchema::Message* ProtoSchema::Find(std::string_view route) const {
    const auto it = routes_.find(std::string(route));
    return it == routes_.end() ? nullptr : it->second;
}

const ProtoSchema::Message* ProtoSchema::Compile(const JsonObject& schema, const JsonObject& table) {
    if (const auto it = compiled_.find(&schema); it != compiled_.end()) return it->second;
    // This reference is held across the recursive calls below; growing a deque at its end leaves
    // its elements in place.
    Message& message = messages_.emplace_back();
    compiled_.emplace(&schema, &message);  // before the fields, so a type naming itself resolves

    const auto nestedTable = schema.find("__messages");
    for (const auto& [name, entry] : schema.items()) {
        if (name == "__tags" || name == "__messages") continue;
        Field field;
        field.name = name;
        // A field named hp gives "hp": with the quotes included. Invalid UTF-8 is replaced, where
        // the default handler would throw.
        field.jsonKey = JsonObject(name).dump(-1, ' ', false, JsonObject::error_handler_t::replace) + ':';
        if (entry.is_object()) {
            field.option = ParseOption(entry);
            if (const auto t = entry.find("type"); t != entry.end() && t->is_string()) {
                const auto& type = t->get_ref<const std::string&>();
                field.hasType = true;
                field.kind = LobbyProtocolUtil::Instance().KindOf(type);
                field.wireType = LobbyProtocolUtil::WireTypeOf(field.kind);
                if (field.kind == LobbyProtocolUtil::TypeKind::Message) {
                    // Only a schema with a "__messages" key has nested types: its own first, then
                    // the table's shared ones. Without the key the field has no schema (its tag
                    // stands alone when written, an empty object when read).
                    const JsonObject* found = nullptr;
                    if (nestedTable != schema.end() && nestedTable->is_object()) {
                        if (const auto n = nestedTable->find(type); n != nestedTable->end() && n->is_object())
                            found = &*n;
                    }
                    if (!found && nestedTable != schema.end()) {
                        if (const auto n = table.find("message " + type); n != table.end() && n->is_object())
                            found = &*n;
                    }
                    if (found) field.nested = Compile(*found, table);
                }
            }
            // An unusable number leaves hasTag false. This tag is read independently of the
            // "__tags" map below.
            if (const auto t = entry.find("tag"); t != entry.end()) field.hasTag = ParseTag(*t, field.tag);
        }
        message.fields.push_back(std::move(field));
    }
    // Filled only once the vector is final: byName holds pointers to its fields and views of their
    // names, which a later push_back could invalidate.
    for (const Field& field : message.fields) message.byName.emplace(field.name, &field);

    if (const auto tags = schema.find("__tags"); tags != schema.end() && tags->is_object()) {
        for (const auto& [number, name] : tags->items()) {
            std::uint32_t tag;
            if (!ParseTag(JsonObject(number), tag) || !name.is_string()) continue;
            const auto f = message.byName.find(name.get_ref<const std::string&>());
            // Two keys may parse to one number, as "7" and "07" do. The first one met wins in
            // byTag, and smallTags is set only then, so both lookups agree.
            if (f != message.byName.end() && message.byTag.emplace(tag, f->second).second && tag < kSmallTags) {
                // Grown only as far as needed: tag 5 makes six slots, and the gaps stay null,
                // meaning no such field.
                if (message.smallTags.size() <= tag) message.smallTags.resize(tag + 1, nullptr);
                message.smallTags[tag] = f->second;
            }
        }
    }
    return &message;
}

}  // namespace NetDriver
