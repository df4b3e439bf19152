#pragma once
// One entry of the settings store.
#include <string>

namespace Engine {

struct LocalData {
    std::string strName;   // the key
    std::string strValue;  // the value

    friend bool operator==(const LocalData&, const LocalData&) = default;
};

}  // namespace Engine
