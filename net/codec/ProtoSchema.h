#pragma once
// A lobby schema table (route as decimal text -> message schema) compiled once when the handshake
// delivers it: fields by name and by field number, nested types resolved to their schemas (a
// schema may refer to itself; the codec caps the nesting depth).
#include "net/codec/JsonObject.h"
#include "net/codec/LobbyProtocolUtil.h"

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace NetDriver {

class ProtoSchema {
public:
    enum class Option { None, Required, Optional, Repeated, Other };

    struct Message;
    struct Field {
        std::string name;
        std::string jsonKey;  // the name as a compact JSON dump writes an object key: quoted, escaped, ':'
        Option option = Option::None;
        bool hasType = false;
        LobbyProtocolUtil::TypeKind kind = LobbyProtocolUtil::TypeKind::Message;
        const Message* nested = nullptr;  // kind Message: its schema, or null when found nowhere
        bool hasTag = false;              // a usable field number (1 to 2^29 - 1)
        std::uint32_t tag = 0;
        int wireType = 2;
    };
    struct Message {
        std::vector<Field> fields;  // the schema's entries, in its key order
        std::unordered_map<std::string_view, const Field*> byName;
        std::unordered_map<std::uint32_t, const Field*> byTag;  // from "__tags"
        std::vector<const Field*> smallTags;                    // byTag for field numbers below kSmallTags

        const Field* FieldOfName(std::string_view name) const {
            if (fields.size() <= kLinearNames) {  // a few comparisons beat hashing the name
                for (const Field& field : fields)
                    if (field.name == name) return &field;
                return nullptr;
            }
            const auto it = byName.find(name);
            return it == byName.end() ? nullptr : it->second;
        }
        // The same, looking first at fields[hint], where the next key usually stands when a message
        // lists its keys in schema order; `hint` is left after the field found.
        const Field* FieldOfName(std::string_view name, std::size_t& hint) const {
            if (hint < fields.size() && fields[hint].name == name) return &fields[hint++];
            const Field* field = FieldOfName(name);
            if (field) hint = static_cast<std::size_t>(field - fields.data()) + 1;
            return field;
        }
        const Field* FieldOfTag(std::uint32_t tag) const {
            if (tag < smallTags.size()) return smallTags[tag];
            if (tag < kSmallTags) return nullptr;
            const auto it = byTag.find(tag);
            return it == byTag.end() ? nullptr : it->second;
        }
    };
    static constexpr std::uint32_t kSmallTags = 64;
    static constexpr std::size_t kLinearNames = 8;

    // A table that is no JSON object counts as empty.
    explicit ProtoSchema(const JsonObject& table);
    ProtoSchema(const ProtoSchema&) = delete;
    ProtoSchema& operator=(const ProtoSchema&) = delete;

    const Message* Find(std::string_view route) const;
    bool Empty() const { return routes_.empty(); }

    // Deeper nesting than this fails an encode or a decode.
    static constexpr int kMaxDepth = 32;

private:
    const Message* Compile(const JsonObject& schema, const JsonObject& table);

    std::deque<Message> messages_;  // stable addresses
    std::unordered_map<const JsonObject*, const Message*> compiled_;
    std::unordered_map<std::string, const Message*> routes_;
};

}  // namespace NetDriver
