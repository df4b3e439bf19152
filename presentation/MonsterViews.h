#pragma once
// The views of a monster: the body sprite with its hit flash, the run and attack clips by facing with the
// skin switch and the cast effect, and the smoothing that turns the lane distance, which changes in logic
// steps (and may jump back after a rollback), into smooth motion with facing, sort order and clip speed.
// Main thread only.
#include "battle/actors/Monster.h"
#include "presentation/ActorRenderComponent.h"

#include <array>
#include <string>

namespace Quor {

class MonsterRenderComponent : public BaseRenderComponent<Monster> {
public:
    static constexpr std::array<Color32, 4> hitEffect{Color32{5, 5, 5, 0}, Color32{15, 15, 15, 0}, Color32{30, 5, 5, 0},
                                                      Color32{30, 0, 0, 0}};

    void Start() override;
    std::uint8_t GetRenderType() const override { return kCharacterModel; }
    std::string GetRenderPath() const override;
    Engine::RenderLayer GetRenderLayer() const override { return Engine::RenderLayer::RL_Monster; }
    void Update(float delta) override;
    void StartHitEffect() { hitTime = 0; }

    float hitTime = -1;
};

class MonsterAnimationComponent : public Engine::EntityComponent<Monster>,
                                  public Engine::IUpdateRender,
                                  public ISkinComponent,
                                  public IMonsterView {
public:
    static constexpr float kAttackSpeed = 0.7f;

    void PlayAnimation(AnimType type, bool focus);
    // "{skin}{ext}_atk_{LookAtDir}", "{skin}{ext}_run_{SmoothDirIndex}"; empty otherwise.
    std::string GetAnimName(AnimType type, int skin) const;
    void PlayCastEffect(const std::string& path);
    void StopCastEffect();

    void Start() override;
    void OnDisable() override { StopCastEffect(); }
    void Update(float delta) override;
    int CurrentSkinId() const override { return skinId; }
    void SwitchSkin(int id) override;

    // What the monster asks of its view.
    void StartHitEffect() override;
    void ResetSmooth() override;
    void PlayRun() override { PlayAnimation(AnimType::Run, true); }
    void PlayAttack(const Host::Vector3& aim, const std::string& castEffect) override;
    float GetPlaySpeed() const override;

    AnimType animType = AnimType::Idle;
    int skinId = 1;
    int prevDirIndex = 0;
    IFxEffect* castFX = nullptr;

private:
    MonsterRenderComponent* Render() const;
};

class MonsterSmoothComponent : public Engine::EntityComponent<Monster>, public Engine::IUpdateRender {
public:
    static constexpr int MaxErrorFrameRate = 5;

    void Start() override;
    void Tick() override;
    void Update(float delta) override;
    void ResetSmooth();

    // The engine's critically damped spring towards `target`; `velocity` is updated in place.
    static float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime);

    int prevPointIndex = -1;
    int smoothElapseFrame = 0;
    int smoothMoveDist = 0;
    float curVelocity = 1000;
    float normalMoveTime = 0.2f;
    float pursueMoveTime = 0.6f;
    float smoothMoveTime = 0.2f;

private:
    void ChangeMovePoint(int index);
    void UpdateZOrder(int index, int total);
};

}  // namespace Quor
