#pragma once
// Screen effects over the battle camera, addressed by kind; one kind exists, the blood alert: a
// full-screen overlay ("fx_yujing") in front of the camera whose tint pulses while the local
// player's life is hit. Made on first access (which starts the overlay's load), forgotten by
// Dispose. Main thread only.
#include "host/Asset.h"
#include "host/Camera.h"
#include "host/GameObject.h"
#include "host/Math.h"
#include "host/Mesh.h"
#include "host/Renderer.h"
#include "host/Sprite.h"
#include "util/TSingleton.h"

#include <array>
#include <memory>
#include <span>
#include <string>

namespace Engine {

enum class PostProcess : int { BloodAlert = 0, PPS_End = 1 };

class PostProcessChain : public Util::TSingleton<PostProcessChain> {
public:
    static constexpr const char* kAlertModel = "fx_yujing";
    static constexpr float kMaxAlpha = 0.8f;
    static constexpr float kPulseRate = 1.5f;

    struct PpsInfo {
        float time = 0.0f;    // seconds since the kind started
        float remain = 0.0f;  // seconds left
    };

    // Asks the resource manager for the overlay model (an effect, as a common resource).
    void Init() override;
    // Starts or extends a kind; for BloodAlert args[0] is the duration in seconds.
    void AddPostProcess(PostProcess kind, std::span<const float> args);
    void RemovePostProcess(PostProcess kind);
    // The per-frame step, after the sprite renderer.
    void Update(float delta);
    // Hides the overlay (the battle ended).
    void Clear();
    // Forgets the instance and destroys the overlay; a load still running finds nothing to attach to.
    void Dispose() override;

    // What the load completion does with the loaded model: a copy in front of `camera` (null: the
    // current world's main camera, else the scene's), showing `picture` (the model's first frame;
    // null: white).
    void OnAlertLoaded(const Host::Prefab* model, const Host::Sprite* picture, Host::Camera* camera);

    bool IsActive(PostProcess kind) const { return (ppcStatus & (1 << static_cast<int>(kind))) != 0; }
    const PpsInfo& Info(PostProcess kind) const { return times[static_cast<std::size_t>(kind)]; }
    Host::GameObject* AlertObject() const { return alertFx.Get(); }
    Host::MeshRenderer* AlertRenderer() const { return alertRender.Get(); }
    const Host::Color& TintColor() const { return c; }

private:
    void SetTint(float alpha);

    int ppcStatus = 0;
    std::array<PpsInfo, static_cast<std::size_t>(PostProcess::PPS_End)> times{};
    Host::Ref<Host::GameObject> alertFx;
    Host::Ref<Host::MeshRenderer> alertRender;
    Host::Ref<Host::Camera> camera_;
    Host::Color c{1.0f, 1.0f, 1.0f, 0.0f};
    std::shared_ptr<Host::Mesh> quad_;
    // Held while this chain lives: the load completion checks it before touching anything.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace Engine
