/*
 * Carries an actor's skills, states and facing, and mirrors them to its view. OnInitial builds the
 * collections, PreStart resets the display for each use, and Clear gives the effects back to the
 * pool. Ticks and rollbacks pass to the collections only once these have built something, which
 * they report through two flags in the actor. State changes arrive through UpdateState and
 * OnUpdateStateEffect, which update the actor's own fields and then the view components, if
 * present.
 */
#include "battle/actors/Actor.h"

#include "battle/data/BattleDataMgr.h"
#include "config/ConfigDataGroup.h"
#include "config/StaticConfigUtil.h"
#include "engine/EngineLogger.h"
#include "engine/EventDefine.h"
#include "engine/EventDispatcher.h"
#include "util/MainThread.h"

namespace Quor {

namespace {

constexpr int kFixture = static_cast<int>(StateType::Fixture);
constexpr int kStand = static_cast<int>(StateType::Stand);

}  // namespace

Actor::Actor() = default;

// The dispatcher's handler points at this actor, so it must be removed before the actor goes away.
Actor::~Actor() { RegisterCampView(false); }

void Actor::RegisterCampView(bool on) {
    // Makes repeated calls harmless: enabling a pooled actor again adds no second handler, and
    // destroying one that was never enabled removes nothing.
    if (on == campViewRegistered) return;
    campViewRegistered = on;
    const Act<int> handler(this, &Actor::RefreshCampState);
    if (on) {
        Engine::EventDispatcher::Global().Regist(Engine::EventDefine::STR_BATTLE_CHANGE_CAMP_VIEW, handler);
    } else {
        Engine::EventDispatcher::Global().UnRegist(Engine::EventDefine::STR_BATTLE_CHANGE_CAMP_VIEW, handler);
    }
}

void Actor::OnInitial() {
    QUOR_ASSERT_MAIN_THREAD("Actor::OnInitial");
    BaseEntity::OnInitial();
    // Must come first: it fills SkillTypes, and the loop adds one skill collection and one launch
    // record per entry. The shared index is how GetSkills and GetLaunchInfo find them.
    InitSkillsType();
    for (std::size_t i = 0; i < SkillTypes.size(); ++i) {
        skills.push_back(std::make_unique<Engine::EntityCollection<Skill>>(2, true));
        auto* recorder = CreateRecorder<int>(false);
        launchInfos.emplace_back(recorder);
    }
    states = std::make_unique<StateCollection<Actor>>(1, true);
    skillsBuilt = statesBuilt = false;
    // Each collection gets the address of a flag in this actor. All skill collections share one
    // flag, so OnRollback can skip them with a single test.
    for (auto& skill : skills) skill->SetBuiltMark(&skillsBuilt);
    states->SetBuiltMark(&statesBuilt);
    statesFX.clear();
}

void Actor::OnEnable() {
    BaseEntity::OnEnable();
    for (auto& [type, fx] : statesFX) {
        for (IFxEffect* effect : fx)
            if (effect) effect->SetEnable(true);
    }
    RegisterCampView(true);
}

void Actor::OnDisable() {
    BaseEntity::OnDisable();
    for (auto& [type, fx] : statesFX) {
        for (IFxEffect* effect : fx)
            if (effect) effect->SetEnable(false);
    }
    // The camp-view handler stays registered while the actor waits in its pool (it ignores the event
    // then): registering on every enable would allocate each time a pooled actor comes back.
}

void Actor::PreStart() {
    QUOR_ASSERT_MAIN_THREAD("Actor::PreStart");
    BaseEntity::PreStart();
    // Id 0 means that no state holds the tint or the alternative skin. Clear does not reset these
    // ids itself, so a reused actor relies on this step.
    colorStateId = 0;
    skinStateId = 0;
    Scale = Pos.scale;
    MainColor = {};
    ViewPos = Pos.ToVector3();
    states->SetOwner(this);
    CampState_ = BattleDataMgr::Instance()->GetCampState(CampType());
}

void Actor::OnTick() {
    // A state collection that never built a state has nothing to tick.
    if (statesBuilt) states->Tick();
}

void Actor::OnRollback() {
    // Most actors never built a skill nor took a state: their collections are not visited at all.
    // One skill collection per skill type, in the types' order; one that never built a skill holds
    // nothing to roll back.
    if (skillsBuilt) {
        for (std::size_t i = 0; i < SkillTypes.size() && i < skills.size(); ++i)
            if (skills[i]->EverBuilt()) skills[i]->Rollback();
    }
    if (statesBuilt && states->NeedsRollback()) states->Rollback();
}

void Actor::Update(float delta) {
    // Hiding a camp stops only this per-frame update; OnTick does not look at the camp state, so
    // states go on ticking.
    if (CampState_ == CampState::Hide) return;
    BaseEntity::Update(delta);
}

void Actor::Clear() {
    for (auto& skill : skills) skill->Clear();
    IFxManager& pool = FxManager::Instance();
    for (auto& [type, fx] : statesFX) {
        // The map holds plain pointers to pooled effects, so they must be handed back before the
        // entries are dropped.
        for (IFxEffect* effect : fx)
            if (effect) pool.Recycle(effect);
    }
    states->Clear();
    statesFX.clear();
    IsFixtureState = false;
    IsStandState = false;
    BaseEntity::Clear();
}

void Actor::RefreshCampState(int camp) {
    // Disabled actors keep their handler and are turned away here, as are actors of the other
    // camp.
    if (!Enable() || camp != CampType()) return;
    CampState_ = BattleDataMgr::Instance()->GetCampState(camp);
    if (RenderComp) {
        RenderComp->LoadSkin();
        RenderComp->SetActive(true);
    }
    // Runs before scale and position are passed to the view, so whatever an override changes in
    // Scale or Pos is shown at once.
    OnRefreshCampMap();
    if (RenderComp) {
        RenderComp->SetScale(Scale);
        RenderComp->SetPosition(Pos.ToVector3());
    }
}

bool Actor::FindSkillAtkTypeIndex(SkillAtkType type, int& index) const {
    for (std::size_t i = 0; i < SkillTypes.size(); ++i) {
        if (SkillTypes[i] == type) {
            index = static_cast<int>(i);
            return true;
        }
    }
    // The -1 must not be used as an index; callers test the result first.
    index = -1;
    return false;
}

SkillLaunchInfo* Actor::GetLaunchInfo(SkillAtkType type) {
    int index = -1;
    // SkillTypes is public and can grow after OnInitial, so a found index is also checked against
    // the records really built. The returned pointer refers into the vector and stays valid as
    // long as no record is added.
    if (!FindSkillAtkTypeIndex(type, index) || static_cast<std::size_t>(index) >= launchInfos.size()) return nullptr;
    return &launchInfos[static_cast<std::size_t>(index)];
}

Engine::EntityCollection<Skill>* Actor::GetSkills(SkillAtkType type) {
    int index = -1;
    if (!FindSkillAtkTypeIndex(type, index) || static_cast<std::size_t>(index) >= skills.size()) return nullptr;
    return skills[static_cast<std::size_t>(index)].get();
}

const Config::ConfigStateUnit* Actor::GetStateConfig(int stateId, SkillAtkType /*type*/) const {
    return Engine::ConfigDataGroup<Config::ConfigStateUnit>::Instance()->Get(stateId);
}

void Actor::OnUpdateStateEffect(int stateType, int value) {
    if (stateType == kStand) {
        IsStandState = value != 0;
    } else if (stateType == kFixture) {
        IsFixtureState = value != 0;
        // The cast gives null both without a render component and with one that has no animation;
        // the freeze then shows only as far as the view supports it.
        if (auto* anim = dynamic_cast<IAnimationComponent*>(RenderComp)) anim->SetPause(IsFixtureState);
        if (RenderComp) RenderComp->SetGray(IsFixtureState);
    }
}

void Actor::UpdateState(const Config::ConfigStateUnit& config, int value) {
    QUOR_ASSERT_MAIN_THREAD("Actor::UpdateState");
    if (value != 0) {
        const int n = config.discolor_size();
        // The first state to claim the tint keeps it. If state 5 tints the actor and state 6
        // follows, 6 is ignored; ending 6 changes nothing, and ending 5 restores the default
        // colour without applying 6. The skin below follows the same rule with its own id, so two
        // states can hold one each.
        if (colorStateId == 0 && n >= 1) {
            colorStateId = config.id();
            Color32 color;
            // Red, green, blue, alpha from the first entries on, each only when a later entry exists: the
            // last entry is never read, so a list of four gives alpha 0.
            if (n >= 2) color.r = static_cast<std::uint8_t>(config.discolor(0) & 0xFF);
            if (n >= 3) color.g = static_cast<std::uint8_t>(config.discolor(1) & 0xFF);
            if (n >= 4) color.b = static_cast<std::uint8_t>(config.discolor(2) & 0xFF);
            if (n >= 5) color.a = static_cast<std::uint8_t>(config.discolor(3) & 0xFF);
            MainColor = color;
            if (RenderComp) RenderComp->SetColor(MainColor);
        }
        if (skinStateId == 0 && config.skinid() != 0) {
            skinStateId = config.id();
            // The skin id only decides whether to switch: any non-zero value selects skin 2, and
            // the end of the state goes back to skin 1.
            if (SkinComp) SkinComp->SwitchSkin(2);
        }
        return;
    }
    // A value of 0 ends the state, but only the state that made the claim may undo it.
    if (colorStateId == config.id()) {
        colorStateId = 0;
        MainColor = {};
        if (RenderComp) RenderComp->SetColor(MainColor);
    }
    if (skinStateId == config.id()) {
        skinStateId = 0;
        if (SkinComp) SkinComp->SwitchSkin(1);
    }
}

void Actor::PlayStateFX(int stateType, const std::string& path) {
    // One set of effects per state type: a second call is ignored even with another path, until
    // StopStateFX removes the entry.
    if (statesFX.contains(stateType)) return;
    IFxManager& pool = FxManager::Instance();
    IFxEffect* effect = pool.CreatePlay(path, ViewPos, true, false, Engine::RenderLayer::RL_Effect);
    // No entry is stored on failure, so a later call can try again.
    if (!effect) return;
    std::array<IFxEffect*, 2> fx{effect, nullptr};
    // The background effect is optional. Its slot stays null when there is none or it cannot be
    // created, which is why every loop over the pairs tests for null.
    if (const auto* property = StaticConfigUtil::GetFXProperty(path); property && !property->background().empty()) {
        fx[1] = pool.CreatePlay(property->background(), ViewPos, true, false, Engine::RenderLayer::RL_BkgEffect);
    }
    statesFX.emplace(stateType, fx);
}

void Actor::StopStateFX(int stateType) {
    auto it = statesFX.find(stateType);
    if (it == statesFX.end()) return;
    IFxManager& pool = FxManager::Instance();
    for (IFxEffect* effect : it->second)
        if (effect) pool.Recycle(effect);
    statesFX.erase(it);
}

void Actor::UpdateStateFXPosition(const Host::Vector3& position) {
    for (auto& [type, fx] : statesFX) {
        for (IFxEffect* effect : fx)
            if (effect) effect->SetPosition(position);
    }
}

// Returns a new list without the empty slots. The effects stay with the actor and go back to the
// pool on StopStateFX or Clear, so the pointers should not be kept.
std::vector<IFxEffect*> Actor::StateFX(int stateType) const {
    std::vector<IFxEffect*> out;
    auto it = statesFX.find(stateType);
    if (it == statesFX.end()) return out;
    for (IFxEffect* effect : it->second)
        if (effect) out.push_back(effect);
    return out;
}

void Actor::SetLookAtPos(const Host::Vector3& target) {
    const Host::Vector3 v{target.x - ViewPos.x, target.y - ViewPos.y, target.z - ViewPos.z};
    // Nothing to face: look up.
    if (v.x == 0 && v.y == 0 && v.z == 0) {
        lookAtDir = 1;
        return;
    }
    // Angle gives 0 to 180 degrees without a side. A positive z of the cross product means the
    // target lies to the left, so the angle is mirrored to run clockwise from up. A target
    // straight right gives 90 and facing 3; one straight left gives 270 and facing 7.
    float angle = Host::Vector3::Angle(Host::Vector3::up(), v);
    if (Host::Vector3::Cross(Host::Vector3::up(), v).z > 0) angle = 360 - angle;
    SetLookAtDir(GetDirIndexByAngle(angle));
}

bool Actor::SetLookAtDir(int dir) {
    // Keeps lookAtDir within 1 to 7 even if an override of GetDirIndexByAngle returns something
    // else.
    if (dir < MinLookAtDir || dir > MaxLookAtDir) {
        Engine::EngineLogger::LogErrorFormat("LookAtDir error:{0},{1}", dir, ToString());
        return false;
    }
    lookAtDir = dir;
    return true;
}

int Actor::GetDirIndexByAngle(float angle) const {
    // Each range includes its lower bound and excludes its upper one, so 22.5 is already 2.
    // Facings 2 to 6 span 45 degrees each and 7 spans 90, so 300 gives 7. The rest, around
    // straight up on both sides of 0, falls through to 1: 350 and 10 both end there.
    if (angle >= 22.5f && angle < 67.5f) return 2;
    if (angle >= 67.5f && angle < 112.5f) return 3;
    if (angle >= 112.5f && angle < 157.5f) return 4;
    if (angle >= 157.5f && angle < 202.5f) return 5;
    if (angle >= 202.5f && angle < 247.5f) return 6;
    if (angle >= 247.5f && angle < 337.5f) return 7;
    return 1;
}

// The height grows with the scale: at the default height of 0.75 and scale 2, the top is 1.5 above
// the view position and the middle 0.75.
Host::Vector3 Actor::GetTopViewPos() const { return {ViewPos.x, ViewPos.y + Scale * height, ViewPos.z}; }

Host::Vector3 Actor::GetMiddleViewPos() const { return {ViewPos.x, ViewPos.y + Scale * height * 0.5f, ViewPos.z}; }

}  // namespace Quor
