#pragma once
// The step scripts of the three tutorial battles. A script decides which numbered guide step the Lua UI
// shows and when: showing a step pauses the battle, completing it (from the Lua UI) resumes the battle
// and lets the script choose the next step. Per-step parameters come from the Lua guide table. Main
// thread only.
#include "battle/ports/BattleScenePorts.h"
#include "host/Math.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string_view>
#include <vector>

namespace Engine {
class BaseEntity;
class BattleEntity;
}  // namespace Engine

namespace Quor {

class GuideBattleScene;
class Monster;

// The kind of a shown step.
enum class GuideStepFlag : int {
    None = 0,
    StartGame = 1,
    Prepare = 2,
    FistMonster = 3,
    MonsterLine = 4,
    KillFistMonster = 5,
    FiveMonster = 6,
    BuySuccess = 7,
    ComposeHero = 8,
    StartMonster = 9,
    KillAllMonster = 10,
    FrontMonster20 = 11,
    FrontMonster99 = 12,
    TalentSkill = 13,
    ComposeSuccess = 14,
    StepComplete = 15,
};

// The tutorial flags raised on the guide event.
inline constexpr int kFlagCompose = 1001;
inline constexpr int kFlagWaveBoss = 2000;
inline constexpr int kFlagBuy = 2001;
inline constexpr int kFlagTalent = 2002;

// A UI-hosted effect the first tutorial shows on the lane.
class IGuideEffect {
public:
    virtual ~IGuideEffect() = default;
    virtual void SetEnable(bool enable) = 0;
};
// Makes a named UI effect at a world position; null when it cannot.
using GuideEffectFactory = std::function<std::unique_ptr<IGuideEffect>(std::string_view name, Host::Vector3 at)>;

class BaseGuideMode {
public:
    // A monster watched until it has walked `triggerDist` along its lane (or died, for the second).
    struct GuideMonster {
        int monster = 0;  // instance id of the watched monster, 0 while unset
        int triggerDist = 0;
        GuideStepFlag stepFlag = GuideStepFlag::None;
        int guideId = 0;
    };

    explicit BaseGuideMode(GuideBattleScene& scene);
    virtual ~BaseGuideMode();
    BaseGuideMode(const BaseGuideMode&) = delete;
    BaseGuideMode& operator=(const BaseGuideMode&) = delete;

    virtual void Dispose();
    virtual void BeginBattle() {}
    virtual void SetGuideStep(int step) { curId = step; }
    virtual void OnChangeMonsters(Engine::BaseEntity* item, bool add);
    virtual void OnChangeHeroes(Engine::BaseEntity* /*item*/, bool /*add*/) {}
    virtual void OnGuideEventFlag(int /*flag*/) {}
    virtual void GuideStep(GuideStepFlag /*flag*/, int /*id*/) {}
    virtual void OnTickFrameRate(int /*frameRate*/) {}
    virtual void EndBattle() {}

    int CreateMonsterCount() const { return createMonsterCount; }
    int CurId() const { return curId; }

    // The effect maker of the lane effect; the program sets it, tests set a recording one.
    static void SetEffectFactory(GuideEffectFactory factory);

protected:
    // Pauses the battle and shows a step, with a list of UI positions where given.
    void Show(int id, const std::vector<LuaVec3>* positions = nullptr);
    // The screen point of a world position in UI-root coordinates (y from the bottom).
    static LuaVec3 UIPosition(const Host::Vector3& world);
    // Whether the own camp has no enabled monster.
    bool OwnLaneEmpty() const;
    Monster* OwnFront() const;
    int OwnLaneLength() const;
    static int EventAt(int row, std::size_t index);

    GuideBattleScene& scene;
    int createMonsterCount = 0;
    int curId = 0;
    static inline GuideEffectFactory effectFactory;

private:
    Engine::BattleEntity* world = nullptr;  // the battle world the change actions were added to
    std::set<int> seenMonsters;             // instance ids counted: a revived monster is not counted twice
    bool disposed = false;
};

class GuideOneBattle final : public BaseGuideMode {
public:
    explicit GuideOneBattle(GuideBattleScene& scene);
    void Dispose() override;
    void BeginBattle() override;
    void SetGuideStep(int step) override;
    void OnChangeMonsters(Engine::BaseEntity* item, bool add) override;
    void OnGuideEventFlag(int flag) override;
    void GuideStep(GuideStepFlag flag, int id) override;
    void OnTickFrameRate(int frameRate) override;
    void EndBattle() override;

    const std::array<GuideMonster, 3>& GuideMonsters() const { return guideMonsters; }
    int CurrGuideMonsterIndex() const { return currGuideMonsterIndex; }
    IGuideEffect* Fx() const { return fx.get(); }

private:
    std::array<GuideMonster, 3> guideMonsters;
    int currGuideMonsterIndex = 0;
    std::unique_ptr<IGuideEffect> fx;
    bool isSend = false;
};

class GuideTwoBattle final : public BaseGuideMode {
public:
    explicit GuideTwoBattle(GuideBattleScene& scene);
    void Dispose() override;
    void BeginBattle() override;
    void SetGuideStep(int step) override;
    void OnGuideEventFlag(int flag) override;
    void GuideStep(GuideStepFlag flag, int id) override;
    void OnTickFrameRate(int frameRate) override;
    void EndBattle() override;

private:
    bool isSend = false;
};

class GuideThreewoBattle final : public BaseGuideMode {
public:
    static constexpr float DefaultDelaySeconds = 3.0f;

    explicit GuideThreewoBattle(GuideBattleScene& scene);
    ~GuideThreewoBattle() override;
    void Dispose() override;
    void BeginBattle() override;
    void SetGuideStep(int step) override;
    void OnGuideEventFlag(int flag) override;
    void GuideStep(GuideStepFlag flag, int id) override;
    void OnTickFrameRate(int frameRate) override;
    void EndBattle() override;

    void OnTimeoutA();
    void OnTimeoutB();
    const std::array<int, 3>& FrameRates() const { return _frameRate; }
    int CurFrameRate() const { return _curFrameRate; }
    // The delay in seconds of a timed step's row: its first "Event" value in milliseconds, 3 s when <= 0.
    static float DelayOf(int row);

private:
    void StartTimer(bool b, int row);
    void ClearTimers();
    void AiTalent(int index);

    std::array<int, 3> _frameRate{};
    int _curFrameRate = 0;
    int totalDist = 0;
    bool _isSend = false;
    std::uint64_t token = 0;  // this script's key in the live-timer table
    bool timerA = false, timerB = false;
};

}  // namespace Quor
