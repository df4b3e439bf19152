#pragma once
// One sprite effect of the battle (a hit, a death, an aura, a link line, a projectile sprite): a sprite
// instance playing one clip of its atlas, front (RL_Effect) or ground (RL_BkgEffect) kind. Made and
// pooled by its FxManager, which outlives it. Main thread only.
#include "battle/ports/ActorViews.h"
#include "presentation/FrameSeqRender.h"
#include "presentation/RenderLayer.h"

#include <string>
#include <string_view>

namespace Engine {

class ClusterRenderManager;
class FrameAnimComponent;
class FxManager;

class FxEffect : public Quor::IFxEffect {
public:
    // A ground effect is drawn on RL_BkgEffect, any other on RL_Effect.
    FxEffect(FxManager& manager, std::string atlas, bool ground);
    ~FxEffect() override;
    FxEffect(const FxEffect&) = delete;
    FxEffect& operator=(const FxEffect&) = delete;

    // Shown again (the sprite takes a fresh record) or hidden at once.
    void SetEnable(bool enable) override;
    void SetPosition(const Host::Vector3& position) override;
    void SetRotation(float degrees) override;
    void SetRotation(const Host::Quaternion& rotation) { render_.SetRotation(rotation); }
    void SetScale(float scale);

    // Registers the sprite with the renderer on first use (a missing model leaves the effect without one).
    void Start(ClusterRenderManager* renderer, const FrameAnimComponent* model);
    void Play(std::string_view clip, bool loop);
    // The sprite advances; a one-shot whose clip ended (or that has no sprite) recycles itself.
    void Update(float delta);
    // Back to the pool: the sprite keeps its registration.
    void ClearForPool();
    void Dispose();

    RenderLayer Layer() const { return render_.Layer(); }
    bool Enable() const { return enable_; }
    bool HasSprite() const { return hasSprite_; }
    bool IsGround() const { return ground_; }
    const std::string& Atlas() const { return atlas_; }
    const std::string& AnimName() const { return animName_; }
    bool IsLoop() const { return isLoop_; }
    FrameSeqRender& RenderComp() { return render_; }
    const FrameSeqRender& RenderComp() const { return render_; }
    // "Atlas:{0},Enable:{1}".
    std::string ToString() const;

    // Set by Recycle until the effect is pooled: a second recycle is then a no-op.
    bool recycling = false;

private:
    FxManager& manager_;
    std::string atlas_;
    std::string animName_;
    bool ground_;
    bool isLoop_ = false;
    bool enable_ = true;
    bool started_ = false;
    bool hasSprite_ = false;
    bool disposed_ = false;
    FrameSeqRender render_;
};

}  // namespace Engine
