#pragma once
// The JSON value of the lobby link: objects keep their keys in the order they were written, since
// the schema encoder writes fields in that order.
#include <nlohmann/json.hpp>

namespace NetDriver {

using JsonObject = nlohmann::ordered_json;

}  // namespace NetDriver
