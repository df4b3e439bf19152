#pragma once
// Resource types and the bundle path of each.
#include <cstdint>
#include <string>
#include <string_view>
#include <typeindex>

namespace Engine {

enum RES_LOAD_TYPE : std::uint8_t {
    MODEL_LOAD_TYPE_NONE = 0,
    MODEL_LOAD_TYPE_CHARACTER = 1,
    MODEL_LOAD_TYPE_CHARACTER_HIGH = 2,
    MODEL_LOAD_TYPE_PROJECTILE = 3,
    MODEL_LOAD_TYPE_EFFECT = 4,
    MODEL_LOAD_TYPE_TERRAIN = 5,
    MODEL_LOAD_TYPE_MAPELEMENT = 6,
    MODEL_LOAD_TYPE_UIEFFECT = 7,
    MODEL_LOAD_TYPE_CONFIG = 50,
    MODEL_LOAD_TYPE_CONFIG_CAMERASHAKE = 51,
    MODEL_LOAD_TYPE_CONFIG_EFFECT = 52,
    MODEL_LOAD_TYPE_CONFIG_PROJECTILE = 53,
    MODEL_LOAD_TYPE_UIPANEL = 100,
    MODEL_LOAD_TYPE_UILANG = 101,
    MODEL_LOAD_TYPE_INVALID = 255,
};

class ResDefine {
public:
    // The path template of a type ("{0}" is the name in lower case); "{0}.bin" for any other value.
    static std::string_view GetResPath(std::uint8_t nType);
    // The resource type of an asset class; 0 for a class without one of its own.
    static std::uint8_t GetActorResType(std::type_index assetClass);
};

}  // namespace Engine
