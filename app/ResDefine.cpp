/*
 * Maps resource types to bundle path templates and actor classes known at run time to resource
 * types. The class lookup takes its answers from the compile-time overload, so the two agree for
 * the listed classes.
 */
#include "app/ResDefine.h"

#include "battle/actors/Hero.h"
#include "battle/actors/Monster.h"
#include "battle/actors/Puppet.h"
#include "battle/actors/Trajectory.h"

#include <typeinfo>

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
        // Also reached by NONE, the bare CONFIG value 50 and INVALID, which have no folder.
        default: return "{0}.bin";
    }
}

namespace {

struct ActorClassRow {
    std::type_index type;
    std::uint8_t resType;
};

// T must be a complete type here, since the base class test needs its definition; hence the actor
// headers above.
template <class T>
ActorClassRow Row() {
    return {std::type_index(typeid(T)), ResDefine::GetActorResType<T>()};
}

}  // namespace

std::uint8_t ResDefine::GetActorResType(std::type_index assetClass) {
    // A type_index cannot answer "derives from", so every actor class of the program is listed.
    static const ActorClassRow rows[] = {Row<Quor::Actor>(), Row<Quor::Hero>(), Row<Quor::Monster>(),
                                         Row<Quor::Puppet>(), Row<Quor::Trajectory>()};
    // Matches the exact type: a subclass missing from the table gives NONE, even where the
    // template would find its base class. A new actor class needs a row.
    for (const ActorClassRow& row : rows)
        if (row.type == assetClass) return row.resType;
    return MODEL_LOAD_TYPE_NONE;
}

}  // namespace Engine
