/*
 * Draws skill casts and keeps the pitfalls and cell effects of the battle. A cast line goes
 * through CmdSkillSelectTarget::OnProcess, which in a melee battle first offers it to MeleeCast; a
 * line not handled there is drawn on the camp boards as a projectile, an area effect or both.
 * Pitfalls are created with an instance id, and the later pitfall lines find them by camp and that
 * id. Projectiles and pitfalls alike are filled in first and started last.
 */
#include "battle/commands/CmdSkillProcessers.h"

#include "battle/actors/HeroCollection.h"
#include "battle/actors/MonsterCollection.h"
#include "battle/actors/Pitfall.h"
#include "battle/actors/SummonerCollection.h"
#include "battle/actors/Trajectory.h"
#include "battle/data/BattleDataMgr.h"
#include "battle/map/CampMap.h"
#include "battle/map/MeleeCells.h"
#include "config/ConfigDataGroup.h"
#include "config/ConfigSkillUnit.pb.h"
#include "config/StaticConfigUtil.h"
#include "engine/battleworld/BattleEntity.h"

namespace Quor {

namespace {

enum CasterType { CasterHero = 1, CasterMonster = 2, CasterPlayer = 4 };
// The hero and monster values equal those of CasterType, which lets FindActor serve both casters
// and targets.
enum TargetKind { TargetHero = 1, TargetMonster = 2, TargetDistance = 3 };

const Config::ConfigSkillUnit* SkillRow(int id) {
    return Engine::ConfigDataGroup<Config::ConfigSkillUnit>::Instance()->Get(id);
}

Pitfall* FindPitfall(int camp, int instanceId) {
    Engine::BattleEntity* world = Engine::BattleEntity::Instance();
    return world ? world->Pitfalls().FindActiveEntityByInstanceId(camp, instanceId) : nullptr;
}

// Only heroes and monsters are looked up; a player caster, or another type, yields null.
Actor* FindActor(Engine::BattleEntity& world, int type, int camp, int instanceId) {
    if (type == CasterHero) return world.Heroes().FindActiveEntityByInstanceId(camp, instanceId);
    if (type == CasterMonster) return world.Monsters().FindActiveEntityByInstanceId(camp, instanceId);
    return nullptr;
}

// The caster faces the aim and plays its attack; a monster also shows the skill's cast effect.
void PlayCasterAttack(Actor* caster, const Host::Vector3& aim, const Config::ConfigSkillUnit& skill) {
    // Casts without a caster come here too and simply play nothing.
    if (!caster) return;
    caster->SetLookAtPos(aim);
    // Heroes only turn towards the aim here; the cast effect needs a monster that has a view.
    if (auto* monster = dynamic_cast<Monster*>(caster); monster && monster->View) {
        monster->View->PlayAttack(aim, skill.spellcastereffect());
    }
}

// The melee distant-cast projectile's skill.
constexpr int kMeleeDistantSkillGlobal = 302000;

bool HiddenOrMini(CampState state) { return state == CampState::Hide || state == CampState::Mini; }

// A projectile from a point to a point, with or without a caster, then the caster's attack toward the point.
void Fire(Engine::BattleEntity& world, const Config::ConfigSkillUnit& skill, int camp, Actor* caster,
          const Host::Vector3& start, const Host::Vector3& target, int lifeTime) {
    Quor::Trajectory* trajectory = world.Trajectories().Create(skill.id(), camp, true);
    if (!trajectory) return;
    // The life time, target and start position must be known before Start. A null caster is
    // allowed here.
    trajectory->InitInfo(lifeTime, caster, target, skill.delaytime());
    trajectory->Pos = Engine::FVector2(start);
    trajectory->Start();
    PlayCasterAttack(caster, target, skill);
}

}  // namespace

// The melee rules: true when the line was handled here.
bool CmdSkillSelectTarget::MeleeCast(std::span<const int> args) {
    Engine::BattleEntity& world = *Engine::BattleEntity::Instance();
    BattleDataMgr* data = BattleDataMgr::Instance();
    const int targetCamp = args[6];
    const CampState a = data->GetCampState(Camp());
    const CampState b = data->GetCampState(targetCamp);
    // Neither camp's board is shown in full, so the shot flies from one summoner to the other
    // instead of between actors.
    if (HiddenOrMini(a) && HiddenOrMini(b)) {
        // A cast within one such camp has nothing to show, yet counts as handled so that the board
        // drawing is skipped.
        if (targetCamp == Camp()) return true;
        // The projectile of the board's style: Hide2 and HDMini cells are bigger and far apart.
        const CellStyle style = world.MeleeCells() ? world.MeleeCells()->CurrStyle() : CellStyle::None;
        // The style picks the global number, 302001 for Hide2, 302002 for HDMini and 302000
        // otherwise, and the value stored under it is the skill id. The line's own skill id is not
        // used for this shot.
        const int global = style == CellStyle::Hide2    ? kMeleeDistantSkillGlobal + 1
                           : style == CellStyle::HDMini ? kMeleeDistantSkillGlobal + 2
                                                        : kMeleeDistantSkillGlobal;
        const auto* skill = SkillRow(StaticConfigUtil::GetGlobalNum(global));
        const Summoner* from = world.Summoners().FindByCamp(Camp());
        const Summoner* to = world.Summoners().FindByCamp(targetCamp);
        // Returning true drops the line; false would send it on to the ordinary drawing.
        if (!skill || !from || !to) return true;
        Fire(world, *skill, Camp(), nullptr, from->Pos.ToVector3(), to->Pos.ToVector3(), args[5]);
        return true;
    }
    // A target shown Normal, or a line of another camp, goes to the ordinary drawing. Past this
    // point the cast is the own camp's and its target is not shown Normal, so the shot ends at the
    // target's summoner.
    if (b == CampState::Normal || Camp() != data->OwnCamp()) return false;
    // The target is marked before the lookups below, so the mark moves even when no projectile can
    // be drawn.
    if (world.MeleeCells()) world.MeleeCells()->SetSelectedFlag(targetCamp);
    const Summoner* to = world.Summoners().FindByCamp(targetCamp);
    if (!to) return true;
    const auto* skill = SkillRow(args[4]);
    if (!skill) {
        LogProcessError();
        return true;
    }
    Actor* caster = FindActor(world, args[2], data->OwnCamp(), args[3]);
    CampMap* board = world.GetCampMap(data->OwnCamp());
    Host::Vector3 start;
    // The start is the first that applies: the caster, the launch cell, the energy point for a
    // skill with a launch position, then the board's super point. A launch cell of -1, or one the
    // board lacks, falls through to the later choices.
    if (caster) {
        start = caster->Pos.ToVector3();
    } else if (const Cell* cell = board && args[9] >= 0 ? board->GetCell(args[9]) : nullptr) {
        start = cell->Pos.ToVector3();
    } else if (skill->launchposition() != 0 && world.MeleeCells()) {
        start = world.MeleeCells()->EnergyPoint.ToVector3();
    } else if (board) {
        start = board->SuperPoint().ToVector3();
    }
    Fire(world, *skill, Camp(), caster, start, to->Pos.ToVector3(), args[5]);
    return true;
}

void CmdSkillSelectTarget::OnProcess(std::span<const int> args) {
    Engine::BattleEntity* world = Engine::BattleEntity::Instance();
    // Casts are purely visual here, so nothing is lost for the battle state when rendering is off.
    if (!world || !world->IsPlayRender()) return;
    if (BattleDataMgr::Instance()->BattleType() == BattleDataMgr::MeleeBattleType && MeleeCast(args)) return;
    const Config::ConfigSkillUnit* skill = SkillRow(args[4]);
    // A skill id without a row is refused: nothing to draw.
    if (!skill) {
        LogProcessError();
        return;
    }
    // Projectile and area effect are independent: a skill may have both, one or neither. A
    // projectile dropped for a missing actor does not stop the area effect.
    if (!skill->skin().empty()) PlayProjectile(*world, *skill, args);
    if (!skill->aoeeffect().empty()) {
        // The area effect over the board of the line's camp, for its time.
        CampMap* board = world->GetCampMap(Camp());
        if (!board) return;
        // The table time is in milliseconds and the effect takes seconds: 1500 becomes 1.5.
        if (IUiEffect* area = UiEffects::CreateFX(skill->aoeeffect(), board->CenterPoint().ToVector3()))
            area->SetDurationTime(static_cast<float>(skill->aoeeffecttime()) / 1000.0f);
    }
}

void CmdSkillSelectTarget::PlayProjectile(Engine::BattleEntity& world, const Config::ConfigSkillUnit& skill,
                                          std::span<const int> args) {
    // Caster and start.
    const int casterType = args[2];
    // Stays null for a player cast, which has a start point but no actor to turn.
    Actor* caster = nullptr;
    Host::Vector3 start;
    if (casterType == CasterHero || casterType == CasterMonster) {
        caster = FindActor(world, casterType, Camp(), args[3]);
        // A caster already gone drops the projectile, since there is no point to launch from.
        if (!caster) return;
        start = caster->Pos.ToVector3();
    } else if (casterType == CasterPlayer) {
        CampMap* board = world.GetCampMap(Camp());
        if (!board) return;
        start = board->SuperPoint().ToVector3();
        // The super point set above remains the start when the cell is negative or the board lacks
        // it.
        if (args[9] >= 0) {
            const Cell* cell = board->GetCell(args[9]);
            if (cell) start = cell->Pos.ToVector3();
        }
    } else {
        return;
    }

    // Target.
    const int targetCamp = args[6];
    Trajectory* trajectory = nullptr;
    Host::Vector3 aim;
    if (args[7] == TargetHero || args[7] == TargetMonster) {
        Actor* target = FindActor(world, args[7], targetCamp, args[8]);
        // Checked before Create, so a missing target leaves no unstarted projectile in the
        // collection.
        if (!target) return;
        trajectory = world.Trajectories().Create(skill.id(), Camp(), true);
        if (!trajectory) return;
        // The projectile gets the target actor itself here, while the distance branch gives it
        // only a fixed point. The aim is still needed for the caster's attack.
        trajectory->InitInfo(args[5], caster, target, skill.delaytime());
        aim = target->ViewPos;
    } else if (args[7] == TargetDistance) {
        CampMap* lane = world.GetCampMap(targetCamp);
        if (!lane) return;
        Engine::FVector2 point;
        // args[8] is a distance along the target camp's lane in this branch, not an instance id;
        // the lane turns it into a board point.
        lane->GetOffsetPoint(args[8], point);
        aim = point.ToVector3();
        trajectory = world.Trajectories().Create(skill.id(), Camp(), true);
        if (!trajectory) return;
        trajectory->InitInfo(args[5], aim, true, skill.delaytime());
    } else {
        return;
    }
    // Shared by both target kinds: every path that reaches this has a created and initialised
    // projectile.
    trajectory->Pos = Engine::FVector2(start);
    trajectory->Start();
    PlayCasterAttack(caster, aim, skill);
}

void CmdSkillAddPitfall::OnProcess(std::span<const int> args) {
    Engine::BattleEntity* world = Engine::BattleEntity::Instance();
    const Config::ConfigSkillUnit* skill = SkillRow(args[4]);
    if (!world || !skill) {
        LogProcessError();
        return;
    }
    Pitfall* pitfall = world->Pitfalls().Create(skill->id(), Camp(), true);
    if (!pitfall) {
        LogProcessError();
        return;
    }
    // Without this id the delete, move, cool and active lines could not find the pitfall again.
    pitfall->SetInstanceId(args[7]);
    // The order differs from the line's: lane distance [6] goes first, then the attacking camp
    // [5].
    pitfall->InitInfo(skill, args[6], args[5]);
    pitfall->Start();
}

// Applies in any camp state, so pitfalls of camps not shown Normal are removed as well.
void CmdSkillDeletePitfall::OnProcess(std::span<const int> args) {
    Pitfall* pitfall = FindPitfall(Camp(), args[2]);
    if (!pitfall) {
        LogProcessError();
        return;
    }
    Engine::BattleEntity::Instance()->Pitfalls().Recycle(pitfall, false);
}

void CmdModPitfallDist::OnProcess(std::span<const int> args) {
    // The state is checked before the lookup, so skipped camps log no missing pitfall.
    if (BattleDataMgr::Instance()->GetCampState(Camp()) != CampState::Normal) return;
    Pitfall* pitfall = FindPitfall(Camp(), args[2]);
    if (!pitfall) {
        LogProcessError();
        return;
    }
    pitfall->SetDist(args[3]);
}

// Counterpart of CmdSkillActivePitfall: this turns the display state on, that one turns it off. A
// missing pitfall is ignored without a log entry in both.
void CmdSkillCoolPitfall::OnProcess(std::span<const int> args) {
    if (BattleDataMgr::Instance()->GetCampState(Camp()) != CampState::Normal) return;
    Pitfall* pitfall = FindPitfall(Camp(), args[2]);
    if (pitfall && pitfall->RenderComp) pitfall->RenderComp->SetDisplayState(true);
}

// Has no camp state check, unlike the cool line, so the display state is cleared even for a camp
// not shown Normal.
void CmdSkillActivePitfall::OnProcess(std::span<const int> args) {
    Pitfall* pitfall = FindPitfall(Camp(), args[2]);
    if (pitfall && pitfall->RenderComp) pitfall->RenderComp->SetDisplayState(false);
}

void CmdPosAddBuff::OnProcess(std::span<const int> args) {
    const Config::ConfigSkillUnit* skill = SkillRow(args[3]);
    if (!skill) {
        LogProcessError();
        return;
    }
    // A skill without this effect is a normal case and ends quietly, whereas an unknown skill id
    // is logged.
    if (skill->circulationeffect().empty()) return;
    Engine::BattleEntity* world = Engine::BattleEntity::Instance();
    // A missing world, board or cell all end in a null cell, so the one check below covers them.
    CampMap* board = world ? world->GetCampMap(Camp()) : nullptr;
    const Cell* cell = board ? board->GetCell(args[2]) : nullptr;
    if (!cell) return;
    const std::string& effect = skill->circulationeffect();
    // Sprite effects carry a "/"; particle effects belong to the UI layer.
    if (effect.find('/') != std::string::npos)
        FxManager::Instance().CreatePlay(effect, cell->Pos.ToVector3(), true, false, Engine::RenderLayer::RL_BkgEffect);
    else
        UiEffects::CreateFX(effect, cell->Pos.ToVector3());
}

}  // namespace Quor
