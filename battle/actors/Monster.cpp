/*
 * Places a monster on its camp's lane by distance and keeps its speed, scale and views in step
 * with its row, board and states. SetMoveDist turns a distance into a position and a segment index
 * and remembers the distance, so that a board refresh can replay it. State values reach the
 * monster by two paths: OnUpdateStateEffect changes the speed or plays the back-origin effect,
 * while UpdateState handles the icons and runs only when the world plays its rendering.
 */
#include "battle/actors/Monster.h"

#include "battle/data/BattleDataMgr.h"
#include "battle/map/CampMap.h"
#include "config/ConfigDataGroup.h"
#include "config/StaticConfigUtil.h"
#include "engine/EngineLogger.h"
#include "engine/battleworld/BattleEntity.h"
#include "util/MainThread.h"

namespace Quor {

namespace {

constexpr int kMoveSpeed = static_cast<int>(StateType::MoveSpeed);
constexpr int kBackOrigin = static_cast<int>(StateType::BackOrigin);
constexpr int kForceBackOrigin = static_cast<int>(StateType::ForceBackOrigin);

bool IsPlayRender() {
    const Engine::BattleEntity* world = Engine::BattleEntity::Instance();
    return world && world->IsPlayRender();
}

// An effect path "atlas/clip"; false for any other text.
bool SplitSkin(const std::string& path, std::string& atlas, std::string& clip) {
    // Exactly one slash with text on both sides is accepted: "a/b" passes, while "/b", "a/" and
    // "a/b/c" fail and leave both outputs untouched.
    const std::size_t slash = path.find('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 >= path.size() ||
        path.find('/', slash + 1) != std::string::npos)
        return false;
    atlas = path.substr(0, slash);
    clip = path.substr(slash + 1);
    return true;
}

void PlayGlobalFx(int key, const Host::Vector3& position) {
    const std::string* path = StaticConfigUtil::GetGlobal(key);
    if (!path || path->empty()) return;
    FxManager::Instance().CreatePlay(*path, position, false, false, Engine::RenderLayer::RL_Effect);
}

}  // namespace

void Monster::InitSkillsType() { SkillTypes = {SkillAtkType::Normal, SkillAtkType::Addition}; }

void Monster::OnInitial() {
    QUOR_ASSERT_MAIN_THREAD("Monster::OnInitial");
    Actor::OnInitial();
    height = 0.75f;
    Speed = 0;
    Hp = 0;
}

void Monster::LoadConfig(int id) {
    Config_ = Engine::ConfigDataGroup<Config::ConfigMonsterUnit>::Instance()->Get(id);
    // SplitSkin writes nothing on failure, so without clearing, a reload could keep the names of
    // the former row.
    Atlas.clear();
    Skin.clear();
    if (!Config_) {
        Engine::EngineLogger::LogErrorFormat("Monster Config is null,id:{0}", id);
        return;
    }
    SplitSkin(Config_->skin(), Atlas, Skin);
}

void Monster::InitInfo(int sp_, int hp, int dist) {
    QUOR_ASSERT_MAIN_THREAD("Monster::InitInfo");
    sp = sp_;
    DefaultHp = hp;
    Hp = hp;
    SetMoveDist(dist);
}

void Monster::SetMoveDist(int dist) {
    const Engine::BattleEntity* world = Engine::BattleEntity::Instance();
    campMap = world ? world->GetCampMap(CampType()) : nullptr;
    // Stored even when there is no board yet, because OnRefreshCampMap places the monster again
    // from this value.
    offsetDist = dist;
    if (!campMap) {
        MovePointIndex = -1;
        return;
    }
    // The search starts at the segment the monster stood on: a move line walks it a little way on.
    const int index = campMap->GetOffsetPoint(dist, Pos, MovePointIndex);
    // When no segment is found, a second search with the full lane length sets the position.
    // MovePointIndex still keeps the negative result, which the lane test in PVEAttackTargetList
    // rejects.
    if (index < 0) campMap->GetOffsetPoint(campMap->TotalDist(), Pos, campMap->SegmentCount() - 1);
    MovePointIndex = index;
}

// Display only: Hp is not changed here.
void Monster::DamageHp(int damage, bool isCritical) {
    QUOR_ASSERT_MAIN_THREAD("Monster::DamageHp");
    if (damage == 0 || !IsPlayRender()) return;
    if (HUD) HUD->PlayDamage(damage, isCritical);
    if (View) View->StartHitEffect();
}

void Monster::PlayDeathFX() {
    if (BattleDataMgr::Instance()->GetCampState(CampType()) != CampState::Normal) return;
    PlayGlobalFx(DeathFxGlobal, GetMiddleViewPos());
}

void Monster::BackOrigin() {
    if (View) View->ResetSmooth();
    PlayGlobalFx(BackOriginFxGlobal, GetMiddleViewPos());
}

float Monster::CalcScale() const {
    const float rowScale = Config_ ? Config_->scale() : 1.0f;
    // The boss factor is stored per mille: 1500 with a row scale of 1 and a cell scale of 0.8
    // gives 1.2.
    if (IsBoss())
        return static_cast<float>(StaticConfigUtil::GetGlobalNum(BossScaleGlobal)) * 0.001f * rowScale * Pos.scale;
    return rowScale * Pos.scale;
}

void Monster::PreStart() {
    Actor::PreStart();
    RenderComp = viewRender;
    SkinComp = viewSkin;
    if (Config_) {
        Speed = Config_->speed();
        height = Config_->high();
    }
    Scale = CalcScale();
}

void Monster::OnRefreshCampMap() {
    // Must come before CalcScale, which reads the Pos.scale of the new position.
    SetMoveDist(offsetDist);
    Scale = CalcScale();
    if (View) {
        View->ResetSmooth();
        View->PlayRun();
    }
}

void Monster::OnRollback() {
    Actor::OnRollback();
    // Every step would set the same scale again: the last one sets it.
    const Engine::BattleEntity* world = Engine::BattleEntity::Instance();
    if (RenderComp && (!world || world->IsFinalRollbackStep())) RenderComp->SetScale(Scale);
}

void Monster::OnUpdateStateEffect(int stateType, int value) {
    Actor::OnUpdateStateEffect(stateType, value);
    if (stateType == kMoveSpeed) {
        const int rowSpeed = Config_ ? Config_->speed() : 0;
        // The value is a per mille change applied to the row speed, not to the current Speed, so
        // repeated updates do not add up. A row speed of 200 with -300 gives 200 * 700 = 140000,
        // then 140; a value of 0 restores 200.
        if (value == 0) {
            Speed = rowSpeed;
        } else {
            // The product in 32 bits, then per mille in single precision, truncated.
            const int product = static_cast<int>(static_cast<unsigned>(rowSpeed) * static_cast<unsigned>(value + 1000));
            Speed = static_cast<int>(static_cast<float>(product) * 0.001f);
        }
    } else if ((stateType == kBackOrigin || stateType == kForceBackOrigin) && value != 0) {
        BackOrigin();
    }
}

void Monster::UpdateState(const Config::ConfigStateUnit& config, int value) {
    // Without rendering, the base class update is skipped as well, not just the icons.
    if (!IsPlayRender()) return;
    Actor::UpdateState(config, value);
    if (!HUD || config.stateicon().empty()) return;
    if (value != 0) {
        HUD->ShowStateIcon(config.stateicon());
    } else {
        HUD->ReleaseStateIcon(config.stateicon());
    }
}

// Expects degrees from 0 to 360 and wraps nothing. Lower bounds are inclusive: 45 gives 3, 135
// gives 5, and 315 up to 360 shares index 1 with 0 up to 45.
int Monster::GetDirIndexByAngle(float angle) const {
    if (angle >= 45 && angle < 135) return 3;
    if (angle >= 135 && angle < 225) return 5;
    if (angle >= 225 && angle < 315) return 7;
    return 1;
}

}  // namespace Quor
