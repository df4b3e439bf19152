#pragma once
// The views of a projectile: its picture (a sprite effect with a ground shadow, or a particle
// template), its flight (straight, arc, fall) and the puffs it leaves behind; and the view of a
// pitfall (its looping effect, appear effect, sound, cooling picture and glide). They reach the
// effect pools through the running ports. Main thread only.
#include "app/SoundManager.h"
#include "battle/actors/Pitfall.h"
#include "battle/actors/Trajectory.h"
#include "engine/battleworld/EntityComponent.h"
#include "engine/battleworld/IClear.h"
#include "engine/battleworld/IUpdateRender.h"
#include "host/Math.h"
#include "presentation/BaseRender.h"
#include "util/FName.h"

#include <memory>
#include <string>

namespace Engine {

class UIWrapEffect;

class TrajectoryRenderComponent final : public EntityComponent<Quor::Trajectory>, public IClear, public IUpdateRender {
public:
    ~TrajectoryRenderComponent() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update(float delta) override;
    void Clear() override;

    const Host::Vector3& Position() const { return pos; }
    void SetPosition(const Host::Vector3& p);
    const Host::Quaternion& Rotation() const { return rot; }
    void SetRotation(const Host::Quaternion& q);
    float Scale() const { return scale; }
    void SetScale(float s);

    Quor::IFxEffect* fx = nullptr;
    UIWrapEffect* wrapFX = nullptr;
    // Owned; kept across lives so a reused projectile makes no new one (out of its unit while unused).
    std::unique_ptr<BaseRender> shadow;
    bool shadowShown = false;

private:
    void LoadSkin();
    Host::Vector3 pos;
    Host::Quaternion rot = Host::Quaternion::identity();
    float scale = 1;
};

class TrajectoryMoveComponent final : public EntityComponent<Quor::Trajectory>, public IUpdateRender {
public:
    static constexpr float tan = 0.36397022f;  // tan 20 degrees
    static constexpr Host::Vector3 fallingOffset{1, 4, 5};
    static Host::Quaternion quat();

    void Start() override;
    void Update(float delta) override;

    TrajectoryRenderComponent* renderComp = nullptr;
    Host::Vector3 curPos, targetPos, deltaPos;
    float duration = 1;
    float coeff = 1;
    float elapseDelta = 0;
};

class TrajectoryTrailComponent final : public EntityComponent<Quor::Trajectory>, public IClear, public IUpdateRender {
public:
    void Initialize(const std::string& skin, int frequency, float startDelay, float minX, float minY, float maxX,
                    float maxY);
    bool Valid() const { return valid_; }
    void OnEnable() override;
    void Update(float delta) override;
    // Back to no trail: the next life names its own.
    void Clear() override;

    float spawnRemain = 0, startDelay = 0, interval = 0;
    std::string skin;
    Host::Vector2 min, max;
    Util::FName atlas, anim;

private:
    bool valid_ = false;
};

// What the projectile drives: the three components above as one view.
class TrajectoryView final : public EntityComponent<Quor::Trajectory>, public Quor::ITrajectoryView {
public:
    void SetCurveCoeff(float coeff) override;
    void InitTrail(const std::string& skin, int frequency, float startDelay, const Host::Vector3& min,
                   const Host::Vector3& max) override;
    bool HasTrail() const override;
    void SetViewsEnabled(bool enable) override;
    void SetMoveDuration(float seconds) override;
    void SetRenderScale(float scale) override;
    float RenderScale() const override;
    Host::Vector3 RenderPos() const override;
    float RenderRot() const override;

    TrajectoryRenderComponent* render = nullptr;
    TrajectoryMoveComponent* move = nullptr;
    TrajectoryTrailComponent* trail = nullptr;
};

// The program's factory of projectile views.
Quor::ITrajectoryView* MakeTrajectoryView(GObject& trajectory);

class PitfallRenderComponent final : public EntityComponent<Quor::Pitfall>,
                                     public Quor::IPitfallView,
                                     public IUpdateRender {
public:
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update(float delta) override;
    void SetDisplayState(bool isCool) override;
    void SetSmooth() override { isSmooth = true; }
    void SetPosition(const Host::Vector3& p);
    void SetRotation(const Host::Quaternion& q);

    Quor::IFxEffect* fx = nullptr;
    UIWrapEffect* wrapFX = nullptr;
    UIWrapEffect* coolFX = nullptr;
    Host::Vector3 viewPos;
    bool isSmooth = false;
    int smoothMoveDist = 0;
    float curVelocity = 0;
    float smoothMoveTime = 0.1f;
    Host::Vector3 smoothPos;
    Host::Quaternion smoothAngle = Host::Quaternion::identity();
    SoundEffectHandle hitSound;
};

// The program's factory of pitfall views.
Quor::IPitfallView* MakePitfallView(GObject& pitfall);

}  // namespace Engine
