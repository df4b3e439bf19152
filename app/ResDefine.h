#pragma once
// Resource types and the bundle path of each.
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>

namespace Quor {
class Actor;
class Trajectory;
}  // namespace Quor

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
    // The resource type of an actor class, its subclasses included: battle actors (heroes, monsters,
    // puppets) 1, projectiles (trajectories) 4, anything else 0.
    template <class T>
    static constexpr std::uint8_t GetActorResType() {
        if constexpr (std::is_base_of_v<Quor::Actor, T>)
            return MODEL_LOAD_TYPE_CHARACTER;
        else if constexpr (std::is_base_of_v<Quor::Trajectory, T>)
            return MODEL_LOAD_TYPE_EFFECT;
        else
            return MODEL_LOAD_TYPE_NONE;
    }
    // The same for a class known at run time: the program's actor classes by their exact type; 0 for any
    // other class.
    static std::uint8_t GetActorResType(std::type_index assetClass);
};

}  // namespace Engine
