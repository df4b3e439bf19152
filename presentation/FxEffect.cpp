/*
 * Wraps one sprite instance and tracks whether it got a place in the renderer. Start registers it
 * once, Play picks the clip, and Update advances it until a one-shot ends and goes back to the
 * manager. Without a sprite, Play still records the clip and its loop flag.
 */
#include "presentation/FxEffect.h"

#include "presentation/ClusterRenderManager.h"
#include "presentation/FxManager.h"
#include "util/FName.h"
#include "util/StringFormat.h"

namespace Engine {

FxEffect::FxEffect(FxManager& manager, std::string atlas, bool ground)
    : manager_(manager), atlas_(std::move(atlas)), ground_(ground) {
    render_.SetLayer(ground ? RenderLayer::RL_BkgEffect : RenderLayer::RL_Effect);
}

FxEffect::~FxEffect() { Dispose(); }

void FxEffect::SetEnable(bool enable) {
    if (disposed_ || enable == enable_) return;
    enable_ = enable;
    if (hasSprite_) render_.SetEnable(enable);
}

void FxEffect::SetPosition(const Host::Vector3& position) { render_.SetPosition(position); }

void FxEffect::SetRotation(float degrees) {
    render_.SetRotation(Host::Quaternion::AngleAxis(degrees, Host::Vector3::forward()));
}

void FxEffect::SetScale(float scale) { render_.SetScale({scale, scale, scale}); }

void FxEffect::Start(ClusterRenderManager* renderer, const FrameAnimComponent* model) {
    if (disposed_ || started_) return;
    // Set before the null check, so a first call without a renderer or model is final: later calls
    // do not try again.
    started_ = true;
    if (!renderer || !model) return;
    renderer->AddRenderComp(&render_, model);
    hasSprite_ = render_.UnitIndex() != BaseRender::kNone;
}

void FxEffect::Play(std::string_view clip, bool loop) {
    animName_ = std::string(clip);
    isLoop_ = loop;
    if (!hasSprite_) return;
    render_.SetSequence(Util::FName(animName_));
    // SetSequence takes the loop flag from the sequence's own data, so the caller's choice has to
    // be set after it.
    render_.SetLoop(loop);
}

void FxEffect::Update(float delta) {
    if (disposed_ || !enable_) return;
    if (hasSprite_) render_.Update(delta);
    // Without a sprite the clip counts as ended.
    if (!isLoop_ && (!hasSprite_ || render_.HasReachEnd())) manager_.Recycle(this);
}

void FxEffect::ClearForPool() { recycling = false; }

void FxEffect::Dispose() {
    if (disposed_) return;
    disposed_ = true;
    render_.Dispose();
    hasSprite_ = false;
}

std::string FxEffect::ToString() const { return Util::Format("Atlas:{0},Enable:{1}", atlas_, enable_); }

}  // namespace Engine
