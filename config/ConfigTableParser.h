#pragma once
// Parses a table file into its message. A text field whose bytes are not UTF-8 (which protobuf's
// parser refuses for a whole table) keeps its text with the bad bytes replaced by U+FFFD; the
// table's load logs that once.
#include <google/protobuf/message.h>

#include <string>

namespace Engine {

class ConfigTableParser {
public:
    // False when the bytes are no encoding of the message, repaired or not.
    static bool Parse(google::protobuf::Message& message, const std::string& bytes);

    // Copies `bytes` into `out` with every malformed UTF-8 subpart of the message's text fields
    // (nested rows included) replaced; answers the number of texts changed, -1 when the bytes are
    // no wire encoding at all.
    static int RepairTexts(const google::protobuf::Descriptor& type, const std::string& bytes, std::string& out);
};

}  // namespace Engine
