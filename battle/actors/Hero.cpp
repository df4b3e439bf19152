/*
 * Keeps a hero's position, scale and skill slots in step with its board cell and its config row.
 * LoadConfig fetches the row, SetCellPos copies the cell's position, and PreStart derives the
 * scale from both, so a cell set later reaches the scale only through OnRefreshCampMap. Starting
 * and disabling a hero both send global events for its camp, which HeroCollection answers with a
 * new count and new link lines.
 */
#include "battle/actors/Hero.h"

#include "battle/data/BattleDataMgr.h"
#include "battle/map/CampMap.h"
#include "battle/map/GameMap.h"
#include "config/ConfigDataGroup.h"
#include "engine/EngineLogger.h"
#include "engine/EventDefine.h"
#include "engine/EventDispatcher.h"
#include "engine/battleworld/BattleEntity.h"
#include "util/StringFormat.h"

namespace Quor {

namespace {

constexpr int kPveBattleType = 2;
constexpr int kTriggerAlways = 4;

}  // namespace

void Hero::InitSkillsType() {
    SkillTypes.push_back(SkillAtkType::Normal);
    SkillTypes.push_back(BattleDataMgr::Instance()->BattleType() == kPveBattleType ? SkillAtkType::PVE
                                                                                   : SkillAtkType::PVP);
}

void Hero::LoadConfig(int id) {
    Config_ = Engine::ConfigDataGroup<Config::ConfigHeroUnit>::Instance()->Get(id);
    if (!Config_) Engine::EngineLogger::LogErrorFormat("Actor Config is null,id:{0}", id);
}

void Hero::PreStart() {
    Actor::PreStart();
    RenderComp = viewRender;
    SkinComp = viewSkin;
    if (const Engine::BattleEntity* world = Engine::BattleEntity::Instance(); world && world->GameMap()) {
        SetLookAtPos(world->GameMap()->CenterPos());
    }
    // Without a row, height and scale keep the values they already have.
    if (Config_) {
        height = Config_->high();
        Scale = Config_->scale() * Pos.scale;
    }
    DispatchActiveChange();
}

void Hero::DispatchActiveChange() const {
    // A world being disposed has no board to recount.
    const Engine::BattleEntity* world = Engine::BattleEntity::Instance();
    if (world && world->IsDispose()) return;
    if (BattleDataMgr::Instance()->GetCampState(CampType()) != CampState::Normal) return;
    auto& events = Engine::EventDispatcher::Global();
    events.DispatchEvent<int>(Engine::EventDefine::STR_BATTLE_HERO_CHANGE_ACTIVE, CampType());
    events.DispatchEvent<int>(Engine::EventDefine::STR_BATTLE_HERO_CHECK_FOREVER_LINKED_LINE, CampType());
}

bool Hero::SetCellPos(int cellId) {
    const Engine::BattleEntity* world = Engine::BattleEntity::Instance();
    const CampMap* board = world ? world->GetCampMap(CampType()) : nullptr;
    const Cell* cell = board ? board->GetCell(cellId) : nullptr;
    // The checks come before the first write, so a missing world, board or cell leaves the old
    // position and CellId paired.
    if (!cell) return false;
    Pos = cell->Pos;
    CellId = cell->Index;
    ViewPos = Pos.ToVector3();
    return true;
}

bool Hero::SetCellId(int cellId) {
    if (!SetCellPos(cellId)) return false;
    // SetCellPos changes only the hero's own fields; the view is moved here, if one is attached
    // yet.
    if (RenderComp) RenderComp->SetPosition(ViewPos);
    return true;
}

void Hero::InitInfo(int cellId, int starLevel, int strengthLevel) {
    SetCellId(cellId);
    StarLevel = starLevel;
    StrengthLevel = strengthLevel;
}

void Hero::OnRefreshCampMap() {
    // The cell number stays the same but is looked up again, because the refreshed board may give
    // it another position and scale. It must run before the scale line, which reads Pos.scale.
    SetCellPos(CellId);
    Scale = (Config_ ? Config_->scale() : 1.0f) * Pos.scale;
    if (auto* anim = dynamic_cast<IAnimationComponent*>(SkinComp)) anim->PlayIdle();
}

void Hero::OnDisable() {
    Actor::OnDisable();
    DispatchActiveChange();
}

void Hero::Clear() {
    Actor::Clear();
    CellId = -1;
}

Host::Vector3 Hero::GetMiddleViewPos() const {
    const Host::Vector3 p = Pos.ToVector3();
    // Half the scaled height above the position: y 2, Scale 1 and height 1.5 give 2.75.
    return {p.x, p.y + Scale * height * 0.5f, p.z};
}

// The first match in SkillTypes order wins, so the Normal slot is tried before PVE or PVP. On
// failure atkType is set to None rather than left as it was.
bool Hero::HasForeverSkill(int skillType, SkillAtkType& atkType) {
    for (SkillAtkType type : SkillTypes) {
        const SkillLaunchInfo* info = GetLaunchInfo(type);
        if (info && info->config && info->config->triggertype() == kTriggerAlways &&
            info->config->skilltype() == skillType) {
            atkType = type;
            return true;
        }
    }
    atkType = SkillAtkType::None;
    return false;
}

const Config::ConfigSkillUnit* Hero::FindConfigSkillUnit(const Config::ConfigHeroUnit& heroConfig, int level,
                                                         int starLevel, SkillAtkType atkType) {
    int base = 0;
    switch (atkType) {
        case SkillAtkType::PVE: base = heroConfig.skillpve(); break;
        case SkillAtkType::PVP: base = heroConfig.skillpvp(); break;
        case SkillAtkType::Normal: base = heroConfig.skillnormalatk(); break;
        default: return Engine::ConfigDataGroup<Config::ConfigSkillUnit>::Instance()->Get(0);
    }
    // Ids are packed as base, then level, then star: base 1000, level 3, star 2 gives 1032. A star
    // of 10 would land on star 0 of the next level.
    return Engine::ConfigDataGroup<Config::ConfigSkillUnit>::Instance()->Get(base + level * 10 + starLevel);
}

std::string Hero::ToString() const {
    std::string base = BaseEntity::ToString();
    const auto comma = base.find(',');
    const std::string type = comma == std::string::npos ? base : base.substr(0, comma);
    return Util::Format("{0}_Camp:{1}_InstId:{2}_Start:{3}_Id:{4},CellId:{5}", type, CampType(), InstanceId(),
                        StartFrameRate(), Id(), CellId);
}

}  // namespace Quor
