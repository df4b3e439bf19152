#pragma once
// The views of a hero: its body sprite with the star badge of its base object "HeroBed", the clip choice
// with the pop-in of a new hero, and the star-level sprite. Heroes stand on their cells, so the views only
// follow cell changes, drags and camp refreshes. Main thread only.
#include "battle/actors/Hero.h"
#include "presentation/ActorRenderComponent.h"

#include <memory>
#include <string>

namespace Quor {

class HeroRenderComponent : public BaseRenderComponent<Hero> {
public:
    static constexpr const char* kBedModel = "HeroBed";
    static constexpr int kBadgeOrderOffset = 13;

    void Start() override;
    void Dispose() override;
    std::uint8_t GetRenderType() const override { return kCharacterModel; }
    std::string GetRenderPath() const override;
    Engine::RenderLayer GetRenderLayer() const override { return Engine::RenderLayer::RL_Hero; }
    void LoadSkin() override;
    void SetActive(bool active) override;
    void SetPosition(const Host::Vector3& p) override;
    void SetScale(float s) override;
    void SetZOrder(int order) override;
    void BringToTop() override;
    void SetGray(bool gray) override;
    void Update(float delta) override;

    // The star badge ("Lev" of the base object); null until the base object is loaded.
    Engine::FrameSeqRender* LevelRender() const { return levelRender.get(); }
    const Engine::FrameAnimComponent* BedModel() const { return frameAnim; }

private:
    void SetLevelView();

    const Engine::FrameAnimComponent* frameAnim = nullptr;
    std::unique_ptr<Engine::FrameSeqRender> levelRender;
};

class HeroAnimationComponent : public Engine::EntityComponent<Hero>,
                               public Engine::IUpdateRender,
                               public ISkinComponent,
                               public IAnimationComponent {
public:
    enum class AnimState : int { Play = 0, Idle = 1 };
    static constexpr float kAttackSpeed = 0.7f;
    static constexpr float kIdleSpeed = 0.5f;

    using IAnimationComponent::PlayAnimation;
    void PlayAnimation(AnimType type, bool focus);
    // "{skin}{ext}_atk_{dir}", "{skin}{ext}_idle_{dir}"; empty for Run.
    std::string GetAnimName(AnimType type, int skin) const;

    void Start() override;
    void Update(float delta) override;
    int CurrentSkinId() const override { return skinId; }
    void SwitchSkin(int id) override;
    // Ends a pop-in and plays idle, forced (the camp refresh).
    void PlayIdle() override;
    void SetPause(bool pause) override;

    AnimState appearState = AnimState::Idle;
    float appearScale = 0;
    float appearScaleSpeed = 4;
    AnimType animType = AnimType::Idle;
    int skinId = 1;

private:
    IRenderComponent* Render() const;
};

class HeroLevelRenderComponent : public Engine::EntityComponent<Hero> {
public:
    // The highest star level.
    static constexpr int kMaxStarGlobal = 2;

    void Start() override { ChangeStarLevel(); }
    void ChangeStarLevel();
    // The star index shown for a star level with G levels at most (G 0: no wrap).
    static int StarIndex(int starLevel, int maxStar);

    Engine::FrameSeqRender* levelRender = nullptr;
    int levelSprites = 0;  // frames of the badge clip, one per star level
    int shownIndex = -1;   // -1: no star sprite
};

}  // namespace Quor
