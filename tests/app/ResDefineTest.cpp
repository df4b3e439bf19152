// Resource types by actor class, at compile time (subclasses included) and at run time.
#include "app/ResDefine.h"

#include "battle/actors/Hero.h"
#include "battle/actors/Monster.h"
#include "battle/actors/Pitfall.h"
#include "battle/actors/Puppet.h"
#include "battle/actors/Trajectory.h"
#include "engine/world/Actor.h"
#include "host/Asset.h"

#include <gtest/gtest.h>

#include <typeindex>

namespace {

using namespace Engine;

// Empty subclasses that no lookup can know by name, so the asserts on them pass only if the
// compile-time form goes by inheritance.
class BossMonster : public Quor::Monster {};
class TrailTrajectory : public Quor::Trajectory {};

// A wrong compile-time mapping stops the build through static_assert; the table further down is
// checked only when the test runs.
TEST(ResDefineTest, ActorClassesAndTheirSubclassesHaveTheirResourceType) {
    static_assert(ResDefine::GetActorResType<Quor::Actor>() == MODEL_LOAD_TYPE_CHARACTER);
    static_assert(ResDefine::GetActorResType<Quor::Hero>() == MODEL_LOAD_TYPE_CHARACTER);
    static_assert(ResDefine::GetActorResType<BossMonster>() == MODEL_LOAD_TYPE_CHARACTER);
    static_assert(ResDefine::GetActorResType<TrailTrajectory>() == MODEL_LOAD_TYPE_EFFECT);
    // The engine's scene actor shares the name only; a pitfall is no actor.
    static_assert(ResDefine::GetActorResType<Engine::Actor>() == MODEL_LOAD_TYPE_NONE);
    static_assert(ResDefine::GetActorResType<Quor::Pitfall>() == MODEL_LOAD_TYPE_NONE);

    // The run-time form gets a type_index, which names one exact class and says nothing of its
    // bases, so each class is listed itself. Types without a resource, even int, must answer
    // MODEL_LOAD_TYPE_NONE.
    const struct {
        std::type_index type;
        std::uint8_t resType;
    } cases[] = {
        {typeid(Quor::Actor), MODEL_LOAD_TYPE_CHARACTER},    {typeid(Quor::Hero), MODEL_LOAD_TYPE_CHARACTER},
        {typeid(Quor::Monster), MODEL_LOAD_TYPE_CHARACTER},  {typeid(Quor::Puppet), MODEL_LOAD_TYPE_CHARACTER},
        {typeid(Quor::Trajectory), MODEL_LOAD_TYPE_EFFECT},  {typeid(Engine::Actor), MODEL_LOAD_TYPE_NONE},
        {typeid(Host::MaterialAsset), MODEL_LOAD_TYPE_NONE}, {typeid(int), MODEL_LOAD_TYPE_NONE},
    };
    for (const auto& c : cases) EXPECT_EQ(ResDefine::GetActorResType(c.type), c.resType) << c.type.name();
    // Chains both lookups: Hero gives the character type, and that type gives a path pattern whose
    // {0} is still unfilled.
    EXPECT_EQ(ResDefine::GetResPath(ResDefine::GetActorResType(typeid(Quor::Hero))), "character/{0}.bin");
}

}  // namespace
