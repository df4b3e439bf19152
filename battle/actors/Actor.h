#pragma once
// The base of the battle entities that carry skills and states (heroes and monsters): one skill slot
// per skill attack type (a skill collection and a launch record), the state collection, the display of
// states (tint, alternative skin, state effects, freeze and stand flags), the facing, the view position
// and the camp display state. The actor never draws itself: it reaches its view only through RenderComp
// and SkinComp. Main thread only.
#include "battle/actors/SkillLaunchInfo.h"
#include "battle/actors/StateCollection.h"
#include "battle/ports/ActorViews.h"
#include "config/ConfigEnums.h"
#include "config/ConfigStateUnit.pb.h"
#include "engine/battleworld/BaseEntity.h"
#include "engine/battleworld/EntityCollection.h"
#include "host/Math.h"

#include <array>
#include <map>
#include <memory>
#include <vector>

enum class CampState : int;

namespace Quor {

// A skill of an actor's skill slot; no battle creates one in the client.
class Skill : public Engine::BaseEntity {};

class Actor : public Engine::BaseEntity {
    // Whether a skill collection, or the state collection, ever held anything to tick or roll back. First,
    // so that they sit in the base's tail padding, on one cache line with its position and rollback fields:
    // a logic frame's tick reads them of every actor.
    bool skillsBuilt = false;
    bool statesBuilt = false;

public:
    Actor();
    ~Actor() override;

    // Handler of the camp-view change (254).
    void RefreshCampState(int camp);
    // Index of the first entry of SkillTypes equal to type, or false and -1.
    bool FindSkillAtkTypeIndex(SkillAtkType type, int& index) const;
    // The launch record of that type, or null.
    SkillLaunchInfo* GetLaunchInfo(SkillAtkType type);
    // The skill collection of that type, or null.
    Engine::EntityCollection<Skill>* GetSkills(SkillAtkType type);

    void PlayStateFX(int stateType, const std::string& path);
    void StopStateFX(int stateType);
    void UpdateStateFXPosition(const Host::Vector3& position);
    // The effects shown for a state type (none, one or two).
    std::vector<IFxEffect*> StateFX(int stateType) const;

    void SetLookAtPos(const Host::Vector3& target);
    Host::Vector3 GetTopViewPos() const;

    virtual void OnRefreshCampMap() {}
    virtual int GetAddLevel() const = 0;
    virtual const Config::ConfigStateUnit* GetStateConfig(int stateId, SkillAtkType type) const;
    virtual int GetPosIndex() const { return 0; }
    // The recorded value of a state type changed.
    virtual void OnUpdateStateEffect(int stateType, int value);
    // A state row's value was set.
    virtual void UpdateState(const Config::ConfigStateUnit& config, int value);
    virtual int GetDirIndexByAngle(float angle) const;
    virtual Host::Vector3 GetMiddleViewPos() const;

    void Update(float delta) override;
    void Clear() override;
    void PreStart() override;
    // Nothing recorded since the landing frame and no skill or state ever built: OnRollback is idle.
    // A subclass whose OnRollback does more hides this with its own answer.
    bool QuietRollbackStep(int landing, bool /*finalStep*/) const {
        return !skillsBuilt && !statesBuilt && NothingRecordedSince(landing);
    }

    float height = 0.75f;
    std::vector<SkillAtkType> SkillTypes;
    StateCollection<Actor>& States() { return *states; }
    // Facing index 1 to 7 (the trajectory offsets' range).
    static constexpr int MinLookAtDir = 1;
    static constexpr int MaxLookAtDir = 7;
    int LookAtDir() const { return lookAtDir; }
    // A facing outside 1 to 7 is refused (logged) and the facing stays.
    bool SetLookAtDir(int dir);
    float Scale = 1;
    bool IsFixtureState = false;
    bool IsStandState = false;
    IRenderComponent* RenderComp = nullptr;  // a component of this actor, or none
    ISkinComponent* SkinComp = nullptr;      // a component of this actor, or none
    Color32 MainColor;
    Host::Vector3 ViewPos;
    ::CampState CampState_{};  // display state of the actor's camp

    int ColorStateId() const { return colorStateId; }
    int SkinStateId() const { return skinStateId; }

protected:
    virtual void InitSkillsType() = 0;
    void OnInitial() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnTick() override;
    void OnRollback() override;

private:
    void RegisterCampView(bool on);

    std::vector<std::unique_ptr<Engine::EntityCollection<Skill>>> skills;
    std::vector<SkillLaunchInfo> launchInfos;
    std::unique_ptr<StateCollection<Actor>> states;
    std::map<int, std::array<IFxEffect*, 2>> statesFX;
    int lookAtDir = 1;
    int colorStateId = 0;
    int skinStateId = 0;
    bool campViewRegistered = false;
};

}  // namespace Quor
