#pragma once
// The JSON answers the battle library gets by file name: the fifteen battle tables, written from the
// loaded tables on every request, and the two terrain files as stored. Reads the tables without a lock.
#include <google/protobuf/message.h>

#include <optional>
#include <string>
#include <string_view>

namespace Quor {

class JsonAdapter {
public:
    JsonAdapter() = delete;

    // The answer for a name (matched without regard to case); none for a table that is not loaded, and
    // none (logged "GetJsonContent is null:path:{0}") for any other name.
    static std::optional<std::string> GetJsonContent(std::string_view jsonName);
    // "Configs/Terrain/<mapName>" through the hot-update storage, as text; none when it cannot be read.
    static std::optional<std::string> LoadMapConfig(std::string_view mapName);

    // One row as a compact JSON object: a member per field in declaration order.
    static void AppendRow(std::string& out, const google::protobuf::Message& row);
    // A text as a JSON string: the quote, backslash, \b, \f, \n, \r and \t escaped, everything else as is.
    static void AppendString(std::string& out, std::string_view text);
};

}  // namespace Quor
