/*
 * Drives each tutorial as a loop between the Lua UI and the battle. GuideStep shows a step through
 * Show, which pauses; the UI's report arrives in SetGuideStep, which stores it in curId and either
 * shows the next step or leaves it to a watch. The watches run in OnTickFrameRate and compare lane
 * progress, counted monsters and curId, while the third tutorial also uses timers. Showing a step
 * does not change curId, so a watch needs its own mark to avoid firing twice.
 */
#include "battle/GuideModes.h"

#include "app/UIGameClient.h"
#include "battle/GuideBattleScene.h"
#include "battle/MainLogic.h"
#include "battle/SimulateServer.h"
#include "battle/actors/Hero.h"
#include "battle/actors/HeroCollection.h"
#include "battle/actors/MonsterCollection.h"
#include "battle/data/BattleDataMgr.h"
#include "battle/map/CampMap.h"
#include "battle/ports/ActorViews.h"
#include "config/StaticConfigUtil.h"
#include "engine/EventDefine.h"
#include "engine/EventDispatcher.h"
#include "engine/GameInstance.h"
#include "engine/battleworld/BattleEntity.h"
#include "host/Camera.h"
#include "host/Screen.h"
#include "util/TimerManager.h"

#include <unordered_map>

namespace Quor {

namespace {

constexpr int kGuideEvent = Engine::EventDefine::STR_BATTLE_GUIDE_FLAG_ID;

int OwnCamp() { return BattleDataMgr::Instance()->OwnCamp(); }

// Null without a game instance; the timer methods then do nothing.
Util::TimerManager* Timers() {
    return Engine::GameInstance::HasInstance() ? Engine::GameInstance::Instance()->TimerManager() : nullptr;
}

// The tutorial-3 scripts whose timers may still fire, by token. A timer's callback carries only the
// token, so a timer that outlives its script finds nothing and does nothing.
std::unordered_map<std::uint64_t, GuideThreewoBattle*>& LiveTimerOwners() {
    static std::unordered_map<std::uint64_t, GuideThreewoBattle*> owners;
    return owners;
}
// Tokens are not reused, so a late timer of an old script cannot reach a newer one. The first
// token handed out is 1.
std::uint64_t g_nextToken = 0;

Act<> TimerCallback(std::uint64_t token, bool b) {
    // One word and no padding: the delegate's identity is its bytes, so ClearTimer finds the same one.
    struct Fire {
        // Token 3 with timer B gives 7; halving it returns 3 and the odd remainder selects B.
        // Timer A of the same script is 6.
        std::uint64_t key;  // token * 2 + (timer B)
        void operator()() const {
            const auto it = LiveTimerOwners().find(key / 2);
            if (it == LiveTimerOwners().end()) return;
            if (key % 2)
                it->second->OnTimeoutB();
            else
                it->second->OnTimeoutA();
        }
    };
    static_assert(sizeof(Fire) == sizeof(std::uint64_t));
    return Act<>::Bind(&LiveTimerOwners(), Fire{token * 2 + (b ? 1u : 0u)});
}

}  // namespace

// ---- BaseGuideMode

BaseGuideMode::BaseGuideMode(GuideBattleScene& s) : scene(s), world(Engine::BattleEntity::Instance()) {
    // The three callbacks name virtual methods of the base class, so a call through them reaches
    // the derived script's override. Dispose has to build identical delegates to remove them.
    Engine::EventDispatcher::Global().Regist(kGuideEvent, Act<int>(this, &BaseGuideMode::OnGuideEventFlag));
    if (world) {
        world->Monsters().OnChangeAction.Combine(
            Util::Delegate<void(Engine::BaseEntity*, bool)>(this, &BaseGuideMode::OnChangeMonsters));
        world->Heroes().OnChangeAction.Combine(
            Util::Delegate<void(Engine::BaseEntity*, bool)>(this, &BaseGuideMode::OnChangeHeroes));
    }
}

BaseGuideMode::~BaseGuideMode() {
    // The derived part is already destroyed here, so only the base cleanup can run. A script with
    // cleanup of its own must do it before this point.
    if (!disposed) BaseGuideMode::Dispose();
}

// The stored world pointer is compared with the current instance before it is used, so a world
// that has been replaced or destroyed is not touched.
void BaseGuideMode::Dispose() {
    if (disposed) return;
    disposed = true;
    Engine::EventDispatcher::Global().UnRegist(kGuideEvent, Act<int>(this, &BaseGuideMode::OnGuideEventFlag));
    // The change actions go with the world; only a world still running holds them.
    if (world && Engine::BattleEntity::Instance() == world) {
        world->Monsters().OnChangeAction.Remove(
            Util::Delegate<void(Engine::BaseEntity*, bool)>(this, &BaseGuideMode::OnChangeMonsters));
        world->Heroes().OnChangeAction.Remove(
            Util::Delegate<void(Engine::BaseEntity*, bool)>(this, &BaseGuideMode::OnChangeHeroes));
    }
    world = nullptr;
}

namespace {

// The program's lane hint: an effect of the battle's UI-hosted pool, which keeps it.
struct PoolEffect final : IGuideEffect {
    explicit PoolEffect(IUiEffect* e) : effect(e) {}
    void SetEnable(bool enable) override { effect->SetEnable(enable); }
    IUiEffect* effect;
};

std::unique_ptr<IGuideEffect> PooledEffect(std::string_view name, const Host::Vector3& at) {
    IUiEffect* effect = UiEffects::CreateFX(name, at);
    return effect ? std::make_unique<PoolEffect>(effect) : nullptr;
}

}  // namespace

void BaseGuideMode::SetEffectFactory(GuideEffectFactory factory) { effectFactory = std::move(factory); }

void BaseGuideMode::OnChangeMonsters(Engine::BaseEntity* item, bool add) {
    if (!item || !add || !item->IsOwnCamp()) return;
    // A monster brought back by a rollback is not a new one.
    if (!seenMonsters.insert(item->InstanceId()).second) return;
    ++createMonsterCount;
}

void BaseGuideMode::Show(int id, const std::vector<LuaVec3>* positions) {
    // Pausing does nothing when the battle is already suspended, but the step is still sent, so
    // one step can replace another on screen without a resume between them.
    scene.SetPause(true);
    // The list is always there, empty without positions, so the Lua UI can always draw the step.
    scene.CallLua("CmdBattleGuideStep", {id, positions ? *positions : std::vector<LuaVec3>{}});
}

LuaVec3 BaseGuideMode::UIPosition(const Host::Vector3& p) {
    Engine::BattleEntity* w = Engine::BattleEntity::Instance();
    Host::Camera* camera = w ? w->MainCamera() : nullptr;
    if (!camera) return {p.x, p.y, 0.0f};  // no camera (headless): the world point as it is
    const int width = Host::Screen::width(), height = Host::Screen::height();
    const Host::Vector3 s = camera->renderCamera().WorldToScreenPoint(p, width, height);
    // The UI root is 1080 x 1920, scaled to the window, with y downwards.
    const float sx = width > 0 ? 1080.0f / static_cast<float>(width) : 1.0f;
    const float sy = height > 0 ? 1920.0f / static_cast<float>(height) : 1.0f;
    // In a 540 x 960 window both factors are 2, so the screen point (270, 240) becomes (540,
    // 1440): x is 270 * 2 and y is (960 - 240) * 2.
    return {s.x * sx, (static_cast<float>(height) - s.y) * sy, 0.0f};
}

// Also true without a world and before the first monster appears, which is why the callers require
// createMonsterCount to be above 0 as well.
bool BaseGuideMode::OwnLaneEmpty() const {
    Engine::BattleEntity* w = Engine::BattleEntity::Instance();
    return !w || w->Monsters().GetCampActiveCount(OwnCamp()) == 0;
}

Monster* BaseGuideMode::OwnFront() const {
    Engine::BattleEntity* w = Engine::BattleEntity::Instance();
    return w ? w->Monsters().FindByFront(OwnCamp()) : nullptr;
}

// Without a board the length is 0, and so are the trigger distances derived from it.
int BaseGuideMode::OwnLaneLength() const {
    Engine::BattleEntity* w = Engine::BattleEntity::Instance();
    const CampMap* map = w ? w->GetCampMap(OwnCamp()) : nullptr;
    return map ? map->TotalDist() : 0;
}

// A missing or short "Event" list reads as 0.
int BaseGuideMode::EventAt(int row, std::size_t index) {
    const std::vector<int> event = StaticConfigUtil::GetGuideIntArray(row, "Event");
    return index < event.size() ? event[index] : 0;
}

// ---- Tutorial 1

GuideOneBattle::GuideOneBattle(GuideBattleScene& s) : BaseGuideMode(s) {
    const int lane = OwnLaneLength();
    // The order is the order in which the tick handles them, and OnChangeMonsters fills the
    // entries by the same positions: the first two share the first monster, the third takes the
    // fifth. The second entry waits for a death, so its distance is not used.
    const std::array<std::pair<GuideStepFlag, int>, 3> watched = {
        std::pair{GuideStepFlag::FistMonster, 5},
        {GuideStepFlag::KillFistMonster, 9},
        {GuideStepFlag::FiveMonster, 10},
    };
    for (std::size_t i = 0; i < watched.size(); ++i) {
        GuideMonster& m = guideMonsters[i];
        m.stepFlag = watched[i].first;
        m.guideId = watched[i].second;
        // "Event" holds a percentage of the lane: with a lane of 1200 and a value of 25 the
        // trigger is 300. Multiplying first matters, because 25 / 100 in integers would be 0.
        m.triggerDist = lane * EventAt(m.guideId, 0) / 100;
    }
}

void GuideOneBattle::Dispose() {
    fx.reset();
    BaseGuideMode::Dispose();
}

void GuideOneBattle::BeginBattle() { GuideStep(GuideStepFlag::StartGame, 1); }

void GuideOneBattle::GuideStep(GuideStepFlag flag, int id) {
    // The lane effect belongs to the MonsterLine step alone, so whatever is shown next switches it
    // off, including a buy or compose message.
    if (fx) fx->SetEnable(false);
    Engine::BattleEntity* w = Engine::BattleEntity::Instance();
    const CampMap* map = w ? w->GetCampMap(OwnCamp()) : nullptr;
    switch (flag) {
        case GuideStepFlag::Prepare: {
            // Always step 4: the lane's first point, or none when the board is missing.
            std::vector<LuaVec3> at;
            if (map) at.push_back(UIPosition(map->PointVector3(0)));
            Show(4, &at);
            break;
        }
        case GuideStepFlag::FistMonster: {
            std::vector<LuaVec3> at;
            // The front monster may already be gone; the step is then shown with an empty list.
            if (const Monster* front = OwnFront()) at.push_back(UIPosition(front->ViewPos));
            Show(id, &at);
            break;
        }
        case GuideStepFlag::MonsterLine:
            Show(id);
            if (map) {
                const Host::Vector3 at = map->CenterPoint().ToVector3();
                fx = effectFactory ? effectFactory("Fx_luxian", at) : PooledEffect("Fx_luxian", at);
                if (fx) fx->SetEnable(true);
            }
            break;
        default: Show(id); break;
    }
}

// The base call records the step first, because the watches read curId. Steps 4, 8 and 9 wait for
// the three watched monsters in turn, and step 13 waits for the lane to empty.
void GuideOneBattle::SetGuideStep(int step) {
    BaseGuideMode::SetGuideStep(step);
    switch (step) {
        case 3: GuideStep(GuideStepFlag::Prepare, 4); break;
        case 4:
        case 8:
        case 9:
        case 13: break;  // a watch shows the next step
        case 5: GuideStep(GuideStepFlag::MonsterLine, 6); break;
        case 14: EndBattle(); break;
        default: GuideStep(GuideStepFlag::StepComplete, step + 1); break;
    }
}

void GuideOneBattle::OnChangeMonsters(Engine::BaseEntity* item, bool add) {
    // The base method decides what counts as a new own monster. Comparing the count before and
    // after reuses that decision, and a changed count also proves that item is not null.
    const int before = createMonsterCount;
    BaseGuideMode::OnChangeMonsters(item, add);
    if (createMonsterCount == before) return;
    if (createMonsterCount == 1) {
        guideMonsters[0].monster = item->InstanceId();
        guideMonsters[1].monster = item->InstanceId();
    } else if (createMonsterCount == 5) {
        guideMonsters[2].monster = item->InstanceId();
    }
}

void GuideOneBattle::OnTickFrameRate(int /*frameRate*/) {
    // One check per logic frame: at most one watched monster moves on.
    if (currGuideMonsterIndex < 3) {
        GuideMonster& m = guideMonsters[static_cast<std::size_t>(currGuideMonsterIndex)];
        // An id of 0 means the monster has not appeared yet. Without this test the failed lookup
        // below would be taken for a monster that is gone, and the step would come too early.
        if (m.monster != 0) {
            Engine::BattleEntity* w = Engine::BattleEntity::Instance();
            const Monster* monster = w ? w->Monsters().FindActiveEntityByInstanceId(OwnCamp(), m.monster) : nullptr;
            // A watched monster that is gone (dead, recycled) counts as arrived.
            const bool arrived = !monster || monster->MoveDist() >= m.triggerDist;
            const bool dead = !monster;
            // The first and third entries trigger on distance; the second is left out here because
            // its monster passed the first trigger long before it dies.
            if (currGuideMonsterIndex != 1 && arrived) {
                m.monster = 0;
                // The index moves on before the step is shown, so the next logic frame looks at
                // the next entry.
                ++currGuideMonsterIndex;
                GuideStep(m.stepFlag, m.guideId);
                return;
            }
            if (currGuideMonsterIndex == 1 && dead) {
                m.monster = 0;
                ++currGuideMonsterIndex;
                GuideStep(m.stepFlag, m.guideId);
            }
        }
    }
    // curId stays 13 until the UI reports step 14, so isSend keeps later frames from showing it
    // again.
    if (curId == 13 && !isSend && createMonsterCount > 0 && OwnLaneEmpty()) {
        isSend = true;
        GuideStep(GuideStepFlag::KillAllMonster, 14);
    }
}

void GuideOneBattle::OnGuideEventFlag(int flag) {
    // Buying and composing are reported with id -1 instead of a numbered step, and curId keeps its
    // value.
    if (flag == kFlagBuy) GuideStep(GuideStepFlag::BuySuccess, -1);
    if (flag == kFlagCompose) GuideStep(GuideStepFlag::ComposeSuccess, -1);
}

void GuideOneBattle::EndBattle() {
    if (SimulateServer* server = SimulateServer::Instance()) server->suspend = true;
    // The scene change disposes this scene and script; they are freed at the end of the frame.
    UI::UIGameClient::StartGuideUnloadBattle(-1);
}

// ---- Tutorial 2

GuideTwoBattle::GuideTwoBattle(GuideBattleScene& s) : BaseGuideMode(s) {}

void GuideTwoBattle::Dispose() { BaseGuideMode::Dispose(); }

void GuideTwoBattle::BeginBattle() { GuideStep(GuideStepFlag::StartGame, 15); }

void GuideTwoBattle::GuideStep(GuideStepFlag flag, int id) {
    // The opening step is fixed at 15, whatever id is passed.
    if (flag == GuideStepFlag::StartGame) {
        Show(15);
        return;
    }
    if (flag != GuideStepFlag::ComposeHero) {
        Show(id);
        return;
    }
    const std::vector<int> event = StaticConfigUtil::GetGuideIntArray(id, "Event");
    std::vector<LuaVec3> at;
    if (event.size() >= 2)
        if (Engine::BattleEntity* w = Engine::BattleEntity::Instance()) {
            std::vector<Hero*> heroes;
            w->Heroes().GetActiveEntities(OwnCamp(), heroes);
            for (const Hero* hero : heroes) {
                if (!hero->Enable() || hero->StarLevel != 1) continue;
                // The first cell's hero goes to the front and the second's to the back, so the
                // pointers run from event[0] to event[1] in whatever order the heroes are listed.
                // With {3, 8} and the hero on 8 found first, the list still ends as 3, 8.
                if (hero->CellId == event[0])
                    at.insert(at.begin(), UIPosition(hero->ViewPos));
                else if (hero->CellId == event[1])
                    at.push_back(UIPosition(hero->ViewPos));
            }
        }
    // A row without its two cells still shows the step (without pointers), so the battle is never left
    // paused with nothing on screen.
    Show(id, &at);
}

void GuideTwoBattle::SetGuideStep(int step) {
    BaseGuideMode::SetGuideStep(step);
    // Reports of 18 and 29 to 32 lead to the compose steps 19 and 30 to 33, which need hero
    // positions. After 34 the tick waits for an empty lane, and 35 ends the tutorial.
    if (step == 18 || (step >= 29 && step <= 32))
        GuideStep(GuideStepFlag::ComposeHero, step + 1);
    else if (step == 34)
        return;
    else if (step == 35)
        EndBattle();
    else
        GuideStep(GuideStepFlag::StepComplete, step + 1);
}

void GuideTwoBattle::OnTickFrameRate(int /*frameRate*/) {
    // At least one own monster must have been counted, or the lane would pass as cleared before
    // the wave arrives.
    if (curId == 34 && !isSend && createMonsterCount > 0 && OwnLaneEmpty()) {
        isSend = true;
        GuideStep(GuideStepFlag::KillAllMonster, 35);
    }
}

void GuideTwoBattle::OnGuideEventFlag(int flag) {
    if (flag == kFlagBuy) GuideStep(GuideStepFlag::BuySuccess, -1);
    if (flag == kFlagCompose) GuideStep(GuideStepFlag::ComposeSuccess, -1);
}

void GuideTwoBattle::EndBattle() {
    if (SimulateServer* server = SimulateServer::Instance()) server->suspend = true;
    UI::UIGameClient::StartGuideUnloadBattle(-1);
}

// ---- Tutorial 3

GuideThreewoBattle::GuideThreewoBattle(GuideBattleScene& s) : BaseGuideMode(s), token(++g_nextToken) {
    // Rows 46, 47 and 48 give the three lane percentages, in the order the tick uses them.
    for (std::size_t i = 0; i < _frameRate.size(); ++i) _frameRate[i] = EventAt(46 + static_cast<int>(i), 0);
    totalDist = OwnLaneLength();
    // The table holds a raw pointer, so the entry must be erased before this object goes; Dispose
    // does that.
    LiveTimerOwners()[token] = this;
}

// The base destructor would run only the base cleanup and leave the table entry behind. Running
// Dispose again is harmless: the timer flags are clear, the erase finds nothing and the base
// method returns early.
GuideThreewoBattle::~GuideThreewoBattle() { GuideThreewoBattle::Dispose(); }

void GuideThreewoBattle::Dispose() {
    ClearTimers();
    LiveTimerOwners().erase(token);
    BaseGuideMode::Dispose();
}

void GuideThreewoBattle::ClearTimers() {
    Util::TimerManager* timers = Timers();
    if (timerA && timers) timers->ClearTimer(TimerCallback(token, false));
    if (timerB && timers) timers->ClearTimer(TimerCallback(token, true));
    timerA = timerB = false;
}

float GuideThreewoBattle::DelayOf(int row) {
    const std::vector<int> event = StaticConfigUtil::GetGuideIntArray(row, "Event");
    // No value counts as 0 ms and takes the default; 1500 gives 1.5 seconds.
    const int ms = event.empty() ? 0 : event[0];
    return ms <= 0 ? DefaultDelaySeconds : static_cast<float>(ms) / 1000.0f;
}

void GuideThreewoBattle::StartTimer(bool b, int row) {
    Util::TimerManager* timers = Timers();
    if (!timers) return;
    bool& set = b ? timerB : timerA;
    // A pending timer of the same kind is replaced, so each kind has at most one running.
    if (set) timers->ClearTimer(TimerCallback(token, b));
    timers->SetTimer(DelayOf(row), TimerCallback(token, b));
    set = true;
}

void GuideThreewoBattle::AiTalent(int index) {
    // Sent under the AI's id, but with the own camp as its first argument.
    MainLogic::SendCmdToDll(EN_BATTLE_UI_TO_DLL::ACT_TYPE_UI_TALENT_SKILL, SimulateServer::AI_ID, {OwnCamp(), index});
}

void GuideThreewoBattle::BeginBattle() { GuideStep(GuideStepFlag::StartGame, 36); }

void GuideThreewoBattle::GuideStep(GuideStepFlag flag, int id) { Show(flag == GuideStepFlag::StartGame ? 36 : id); }

void GuideThreewoBattle::SetGuideStep(int step) {
    BaseGuideMode::SetGuideStep(step);
    // Two steps wait for an empty lane, 59 and 66. Clearing the mark on each report lets the
    // second wait fire after the first.
    _isSend = false;
    // Steps 45 to 47 wait for the front monster's progress, 59 and 66 for an empty lane. Steps 50
    // and 51 go on by timer, the latter with the delay from row 52.
    switch (step) {
        case 45:
        case 46:
        case 47:
        case 59:
        case 66: break;
        case 50: StartTimer(false, 50); break;
        case 51: StartTimer(true, 52); break;
        case 67: EndBattle(); break;
        default: GuideStep(GuideStepFlag::StepComplete, step + 1); break;
    }
}

void GuideThreewoBattle::OnTimeoutA() {
    timerA = false;
    AiTalent(1);
    // Follows the last reported step: with curId at 50 this shows 51.
    GuideStep(GuideStepFlag::StepComplete, curId + 1);
}

void GuideThreewoBattle::OnTimeoutB() {
    timerB = false;
    // The timer counts only while 51 is still the last reported step; otherwise 52 would interrupt
    // a later one.
    if (curId != 51) return;
    GuideStep(GuideStepFlag::StepComplete, 52);
}

void GuideThreewoBattle::OnTickFrameRate(int /*frameRate*/) {
    // One threshold at most per logic frame.
    if (_curFrameRate < 3)
        if (const Monster* front = OwnFront()) {
            // The leading monster of the moment is measured, not a remembered one as in the first
            // tutorial. A lane of 2000 and a value of 20 give a threshold of 400.
            const int threshold = totalDist * _frameRate[static_cast<std::size_t>(_curFrameRate)] / 100;
            if (front->MoveDist() >= threshold) {
                switch (_curFrameRate) {
                    case 0:
                        _curFrameRate = 1;
                        GuideStep(GuideStepFlag::FrontMonster20, 46);
                        break;
                    case 1:
                        // The AI's talent command goes out before the step that pauses the battle.
                        AiTalent(0);
                        _curFrameRate = 2;
                        GuideStep(GuideStepFlag::TalentSkill, 47);
                        break;
                    default:
                        _curFrameRate = 3;
                        GuideStep(GuideStepFlag::FrontMonster99, 48);
                        break;
                }
            }
        }
    if (!OwnLaneEmpty() || _isSend || createMonsterCount <= 0) return;
    if (curId == 66) {
        _isSend = true;
        GuideStep(GuideStepFlag::KillAllMonster, 67);
    } else if (curId == 59) {
        // The next wait (step 66) needs monsters of its own.
        createMonsterCount = 0;
        _isSend = true;
        GuideStep(GuideStepFlag::KillAllMonster, 60);
    }
}

void GuideThreewoBattle::OnGuideEventFlag(int flag) {
    // The talent flag matters only after step 58 was reported; at other times it is ignored.
    if (flag == kFlagTalent && curId == 58) GuideStep(GuideStepFlag::StepComplete, -1);
    if (flag == kFlagBuy) GuideStep(GuideStepFlag::BuySuccess, -1);
}

// Ends through the scene with the own camp as winner, where the other two tutorials start the
// unload directly.
void GuideThreewoBattle::EndBattle() { scene.EndBattle(OwnCamp()); }

}  // namespace Quor
