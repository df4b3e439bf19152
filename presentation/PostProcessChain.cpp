/*
 * Runs a timed, pulsing overlay in front of the camera. Init starts an asynchronous load whose
 * completion calls OnAlertLoaded to build the quad, material and renderer. AddPostProcess sets a
 * bit in ppcStatus and the time left, Update counts that down and drives the tint through SetTint,
 * and RemovePostProcess ends the effect. The status and timers do not depend on the overlay, so an
 * alert added before the model arrives still runs and becomes visible once the renderer exists.
 */
#include "presentation/PostProcessChain.h"

#include "app/AssetBundleInfo.h"
#include "app/ResourceManager.h"
#include "engine/EngineLogger.h"
#include "engine/GameInstance.h"
#include "engine/world/World.h"
#include "host/Asset.h"
#include "host/Transform.h"
#include "presentation/FrameAnimLoader.h"

#include <algorithm>
#include <cmath>

namespace Engine {
namespace {

// The value serves as the index into times and as the bit number in ppcStatus, so kind 0 has mask
// 1.
constexpr int kBloodAlert = static_cast<int>(PostProcess::BloodAlert);

// The overlay quad in the model's units: 9:16, scaled to the camera's view in Update.
std::shared_ptr<Host::Mesh> OverlayQuad(const Host::Sprite* sprite) {
    auto mesh = std::make_shared<Host::Mesh>();
    const Host::Color32 white{255, 255, 255, 255};
    Host::Vector2 uv0{0, 0}, uv1{1, 1};
    // Entries 0 and 2 are taken as opposite corners of the picture's rectangle. With no sprite, or
    // with any other number of uvs, the quad spans the whole texture.
    if (sprite && sprite->uv.size() == 4) uv0 = sprite->uv[0], uv1 = sprite->uv[2];
    const Host::Vertex v[] = {{{-36, -64, 0}, white, {uv0.x, uv0.y}},
                              {{-36, 64, 0}, white, {uv0.x, uv1.y}},
                              {{36, 64, 0}, white, {uv1.x, uv1.y}},
                              {{36, -64, 0}, white, {uv1.x, uv0.y}}};
    const std::uint16_t i[] = {0, 1, 2, 0, 2, 3};
    mesh->SetVertices(v);
    mesh->SetIndices(i);
    return mesh;
}

Host::Camera* CurrentCamera() {
    if (GameInstance::HasInstance())
        if (World* world = GameInstance::Instance()->GetWorld(); world && world->MainCamera) return world->MainCamera;
    return Host::Camera::main();
}

}  // namespace

void PostProcessChain::Init() {
    ResourceManager* resources = ResourceManager::Instance;
    if (!resources) return;
    // The completion holds the flag weakly and this as a bare pointer, so it must test the flag
    // before it touches a member.
    std::weak_ptr<bool> alive = alive_;
    resources->AsyncLoadModel(
        MODEL_LOAD_TYPE_EFFECT, kAlertModel, {},
        [this, alive](AssetLoader&, AssetBundleInfo* info, const std::shared_ptr<Host::Asset>& asset) {
            // The scene may have gone while the model loaded: then nothing is made on a dead camera.
            if (alive.expired()) return;
            const auto* prefab = dynamic_cast<const Host::Prefab*>(asset.get());
            std::unique_ptr<FrameAnimComponent> frames;
            if (prefab && info && info->assetBundle) frames = FrameAnimLoader::FromBundle(*prefab, *info->assetBundle);
            const Host::Sprite* picture = frames ? frames->anims.front().keyframes.front().get() : nullptr;
            OnAlertLoaded(prefab, picture, nullptr);
            // The release comes after OnAlertLoaded because prefab and picture are only borrowed
            // there. The manager is fetched again since it may be gone by the time the load
            // completes.
            if (ResourceManager* rm = ResourceManager::Instance)
                rm->ClearModel(ResourceManager::GetAssetBundleName(MODEL_LOAD_TYPE_EFFECT, kAlertModel));
        },
        "", 0, false, true);
}

void PostProcessChain::OnAlertLoaded(const Host::Prefab* model, const Host::Sprite* picture, Host::Camera* camera) {
    if (!model) return;  // the load failed: the alert runs on, unseen
    Host::GameObject* copy = model->Instantiate();
    if (!copy) {
        EngineLogger::LogError("Load ALERT EFFECT failed!");
        return;
    }
    if (!camera) camera = CurrentCamera();
    camera_ = camera;
    if (camera) copy->transform()->SetParent(camera->transform(), false);
    copy->SetLayer(0);  // "Default"
    // The quad is 64 units high on either side of its centre, so size / 64 fills the view's
    // height: 9.6 / 64 = 0.15, which is also the scale used without a camera.
    const float s = camera ? camera->orthographicSize / 64.0f : 0.15f;
    copy->transform()->SetLocalRotation(Host::Quaternion::identity());
    copy->transform()->SetLocalScale({s, s, 0});
    // In front of the camera, which looks along +z: 3 units behind it the overlay would be clipped.
    copy->transform()->SetLocalPosition({0, 0, 3});
    alertFx = copy;

    auto* renderer = copy->AddComponent<Host::MeshRenderer>();
    quad_ = OverlayQuad(picture);
    std::shared_ptr<const Host::Texture2D> texture = picture ? picture->texture : nullptr;
    if (!texture) {
        auto white = std::make_shared<Host::Texture2D>(1, 1);
        const Host::Color32 pixel[] = {{255, 255, 255, 255}};
        white->SetPixels32(pixel);
        texture = white;
    }
    renderer->mesh = quad_;
    auto material = std::make_shared<Host::Material>("MyParticles/Alpha Blended");
    material->renderQueue = Host::RenderQueue::Transparent;
    material->blendMode = Host::BlendMode::Alpha;
    material->SetTexture("_MainTex", texture);
    renderer->sharedMaterial = material;
    renderer->sortingOrder = 100;  // over the HUD canvases
    alertRender = renderer;
    // An alert may have been added while the model was loading; the renderer then starts out
    // enabled.
    renderer->SetEnabled(IsActive(PostProcess::BloodAlert));
    c = {1.0f, 1.0f, 1.0f, 0.0f};
    material->SetColor("_TintColor", c);
    SetTint(0.0f);
}

// The alpha goes into the renderer's property block, so pulsing leaves the material itself
// unchanged.
void PostProcessChain::SetTint(float alpha) {
    c.a = alpha;
    if (Host::MeshRenderer* r = alertRender.Get()) {
        r->propertyBlock.SetVector("_TintColor", Host::Vector4(c));
        r->propertyBlock.SetVectorArray("_color", {Host::Vector4(1, 1, 1, 1)});
    }
}

void PostProcessChain::AddPostProcess(PostProcess kind, std::span<const float> args) {
    const int k = static_cast<int>(kind);
    if (k < 0 || k >= static_cast<int>(PostProcess::PPS_End)) return;
    if (k == kBloodAlert && !args.empty()) {
        PpsInfo& info = times[static_cast<std::size_t>(k)];
        // The longer time wins and the two are not summed: with 2 s left, a request for 1 s leaves
        // 2 and a request for 3 s gives 3.
        info.remain = std::max(info.remain, args[0]);
        // Only a hidden overlay starts again from alpha 0; extending a visible one does not break
        // its pulse.
        if (Host::MeshRenderer* r = alertRender.Get(); r && !r->enabled()) {
            SetTint(0.0f);
            r->SetEnabled(true);
        }
    }
    ppcStatus |= 1 << k;
}

void PostProcessChain::RemovePostProcess(PostProcess kind) {
    const int k = static_cast<int>(kind);
    if (k < 0 || k >= static_cast<int>(PostProcess::PPS_End) || !IsActive(kind)) return;
    if (k == kBloodAlert)
        if (Host::MeshRenderer* r = alertRender.Get()) r->SetEnabled(false);
    // The pulse is computed from this time, so the next alert begins at alpha 0.
    times[static_cast<std::size_t>(k)].time = 0.0f;
    ppcStatus &= ~(1 << k);
}

void PostProcessChain::Update(float delta) {
    if (!IsActive(PostProcess::BloodAlert)) return;
    PpsInfo& info = times[static_cast<std::size_t>(kBloodAlert)];
    // Both clocks move before the overlay is looked up, so an alert without a model still ends on
    // time.
    info.remain -= delta;
    info.time += delta;
    if (Host::GameObject* fx = alertFx.Get()) {
        const Host::Camera* camera = camera_.Get();
        const float size = camera ? camera->orthographicSize : 9.6f;
        const float aspect = camera ? camera->aspect : 9.0f / 16.0f;
        const float s = size / 64.0f;
        // The quad is 9:16, so its width is corrected by aspect / (9/16). At aspect 0.5 the factor
        // is 0.889 and the half width 36 becomes 32, which is half of 64 as the view needs.
        fx->transform()->SetLocalScale({s * aspect * 16.0f / 9.0f, s, 0});
        // Ping-pong between 0 and kMaxAlpha.
        const float t = std::fmod(info.time * kPulseRate, 2.0f * kMaxAlpha);
        SetTint(t <= kMaxAlpha ? t : 2.0f * kMaxAlpha - t);
    }
    if (info.remain <= 0.0f) RemovePostProcess(PostProcess::BloodAlert);
}

void PostProcessChain::Clear() {
    if (Host::GameObject* fx = alertFx.Get()) fx->SetActive(false);
}

void PostProcessChain::Dispose() {
    // Dropping the only strong reference expires the weak one held by a pending load, whose
    // completion then returns at once.
    alive_.reset();
    Util::TSingleton<PostProcessChain>::Dispose();
    if (Host::GameObject* fx = alertFx.Get()) Host::GameObject::Destroy(fx);
    alertRender.Reset();
    alertFx.Reset();
}

}  // namespace Engine
