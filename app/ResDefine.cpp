#include "app/ResDefine.h"

namespace Engine {

std::string_view ResDefine::GetResPath(std::uint8_t nType) {
    switch (nType) {
        case MODEL_LOAD_TYPE_CHARACTER: return "character/{0}.bin";
        case MODEL_LOAD_TYPE_CHARACTER_HIGH: return "characterhigh/{0}.bin";
        case MODEL_LOAD_TYPE_PROJECTILE: return "projectile/{0}.bin";
        case MODEL_LOAD_TYPE_EFFECT: return "effect/{0}.bin";
        case MODEL_LOAD_TYPE_TERRAIN: return "terrain/{0}.bin";
        case MODEL_LOAD_TYPE_MAPELEMENT: return "mapelements/{0}.bin";
        case MODEL_LOAD_TYPE_UIEFFECT: return "effect/ui/{0}.bin";
        case MODEL_LOAD_TYPE_CONFIG_CAMERASHAKE: return "configobject/camerashake/{0}.bin";
        case MODEL_LOAD_TYPE_CONFIG_EFFECT: return "configobject/effect/{0}.bin";
        case MODEL_LOAD_TYPE_CONFIG_PROJECTILE: return "configobject/projectile/{0}.bin";
        case MODEL_LOAD_TYPE_UIPANEL: return "uipanel/{0}.ui";
        case MODEL_LOAD_TYPE_UILANG: return "uilang/{0}.ui";
        default: return "{0}.bin";
    }
}

// The actor classes with types of their own (characters, map actors, projectiles, effects, map
// buildings) come with their views; until then every class loads with type 0.
std::uint8_t ResDefine::GetActorResType(std::type_index /*assetClass*/) { return MODEL_LOAD_TYPE_NONE; }

}  // namespace Engine
