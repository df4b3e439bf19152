#pragma once
// The enumerations whose values the table rows carry.

namespace Quor {

// ConfigHeroUnit.Operation: what dropping a hero onto a different hero of the same star asks for.
enum class HeroOperationType { None = 0, UniversalCompose = 1, StarUp = 2, ChangePos = 3, Copy = 4 };

// The skill slots of an actor.
enum class SkillAtkType { None = 0, Normal = 1, PVP = 2, PVE = 3, Addition = 4, SuperPVP = 5, SuperPVE = 6 };

// ConfigStateUnit.StateType.
enum class StateType {
    HeroAttackSpeed = 1001,
    HeroDamage = 2001,
    HeroCritical = 2002,
    AddMoneyRatio = 2003,
    MoveSpeed = 3001,
    MonsterDamage = 3002,
    BackOrigin = 3003,
    Fixture = 3006,
    Stand = 3007,
    ContinueDamage = 4000,
    ChangeSelectPattern = 30011,
    ForceBackOrigin = 30031,
};

// ConfigSkillUnit.SkillType.
enum class SkillType {
    Single = 100,
    Area = 101,
    Linkage = 102,
    LinkedCross = 200,
    LinkedLine = 201,
    TimePitfall = 300,
    ModifySummonerMoney = 301,
    SummonMonster = 302,
    HeroesStarLevel = 303,
    AddHeroesState = 304,
};

// ConfigSkillUnit.TriggerType.
enum class SkillTriggerType { Time = 1, Compose = 2, Death = 3, Forever = 4, Puppet = 5 };

// ConfigSkillUnit.Target.
enum class SkillTargetType {
    Front = 10,
    Random = 11,
    MaxHP = 12,
    MinHP = 13,
    Boss = 14,
    OwnCamp = 30,
    OtherCamp = 31,
    CasterSelf = 32,
};

// ConfigMonsterUnit.Type.
enum class MonsterType { Normal = 1, Excellence = 2, Boss = 3 };

}  // namespace Quor
