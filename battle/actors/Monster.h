#pragma once
// A monster walking the lane of its camp's board. The battle library decides its HP and distance;
// the monster mirrors them, stands on the lane and asks its views for damage numbers, death and
// push-back effects and state icons. HP and distance are not rolled back: they keep the last command's
// values. Main thread only.
#include "battle/actors/Actor.h"
#include "config/ConfigMonsterUnit.pb.h"

#include <string>

namespace Quor {

class CampMap;

// The monster's HUD: damage numbers and state icons.
class IMonsterHUD {
public:
    virtual ~IMonsterHUD() = default;
    virtual void PlayDamage(int damage, bool isCritical) = 0;
    virtual void ShowStateIcon(const std::string& icon) = 0;
    virtual void ReleaseStateIcon(const std::string& icon) = 0;
};

// The monster's picture as the monster drives it.
class IMonsterView {
public:
    virtual ~IMonsterView() = default;
    // Restarts the hit flash.
    virtual void StartHitEffect() = 0;
    // The picture jumps to the logical position.
    virtual void ResetSmooth() = 0;
    // The run clip, forced.
    virtual void PlayRun() = 0;
    // The attack clip toward a point, with the skill's cast effect.
    virtual void PlayAttack(const Host::Vector3& aim, const std::string& castEffect) = 0;
    // The view's clip play speed.
    virtual float GetPlaySpeed() const { return 1.0f; }
};

class Monster : public Actor {
public:
    // The scale factor of bosses: a global number, per mille.
    static constexpr int BossScaleGlobal = 9;
    static constexpr int DeathFxGlobal = 200002;
    static constexpr int BackOriginFxGlobal = 200100;
    static constexpr int BossType = 3;

private:
    // What the move and hit lines read and write, in one cache line of its own.
    alignas(64) int offsetDist = 0;

public:
    int Hp = 0;
    CampMap* campMap = nullptr;
    IMonsterHUD* HUD = nullptr;    // a component of this monster, or none
    IMonsterView* View = nullptr;  // a component of this monster, or none
    int MovePointIndex = 0;

    int DefaultHp = 0;
    int Speed = 0;
    int SmoothDirIndex = 0;
    const Config::ConfigMonsterUnit* Config_ = nullptr;  // the table row, or none
    std::string Atlas, Skin;

    // The views, attached by the collection before the id is set.
    void SetViews(IRenderComponent* render, ISkinComponent* skin, IMonsterView* view, IMonsterHUD* hud) {
        viewRender = render;
        viewSkin = skin;
        View = view;
        HUD = hud;
    }

    int MoveDist() const { return offsetDist; }
    int Sp() const { return sp; }
    bool IsBoss() const { return Config_ && Config_->type() == BossType; }

    void InitInfo(int sp, int hp, int dist);
    // Places the monster on its lane; past the lane's end it stands at the end with MovePointIndex -1.
    void SetMoveDist(int dist);
    void SetHp(int hp) { Hp = hp; }
    // Display only: the damage number and hit flash, while rendering is on and damage is not 0.
    void DamageHp(int damage, bool isCritical);
    void PlayDeathFX();
    void BackOrigin();
    // The row's scale, with the boss factor for bosses, times the position's scale factor.
    float CalcScale() const;

    void PreStart() override;
    void OnRefreshCampMap() override;
    int GetAddLevel() const override { return 0; }
    int GetPosIndex() const override { return offsetDist; }
    void OnUpdateStateEffect(int stateType, int value) override;
    void UpdateState(const Config::ConfigStateUnit& config, int value) override;
    int GetDirIndexByAngle(float angle) const override;
    // The view's scale is set again in the last step of a rollback only.
    bool QuietRollbackStep(int landing, bool finalStep) const {
        return !finalStep && Actor::QuietRollbackStep(landing, finalStep);
    }

protected:
    void InitSkillsType() override;
    void LoadConfig(int id) override;
    void OnInitial() override;
    void OnRollback() override;

private:
    int sp = 0;
    IRenderComponent* viewRender = nullptr;
    ISkinComponent* viewSkin = nullptr;
};

}  // namespace Quor
