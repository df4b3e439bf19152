/*
 * Draws the battle's sprites through one command buffer on the camera, grouped by layer and,
 * within a layer, into units by atlas. AddRenderComp finds or makes the unit for a component's
 * atlas, takes a record from it and passes that back through SetRenderInfo; the component later
 * returns with its layer and unit index. LateUpdate records the units' draws anew each frame, and
 * they reach the screen only while SetEnable has the buffer attached. After Dispose the renderer
 * stays unusable.
 */
#include "presentation/ClusterRenderManager.h"

#include "app/ResourceManager.h"
#include "engine/EngineLogger.h"
#include "engine/GameInstance.h"
#include "engine/ShaderMgr.h"
#include "host/Asset.h"
#include "presentation/BaseRender.h"
#include "util/MainThread.h"

#include <typeindex>

namespace Engine {
namespace {

constexpr const char* kShadowMaterial = "common/commonshadow";
constexpr const char* kSpriteShader = "quor/Universal";

// A unit on the sprite shader; null (the shader lookup logged why) when the shader is missing.
std::unique_ptr<RenderUnit> MakeSpriteUnit(const char* name) {
    // Tested before the material is built, so callers get a null unit and not one that cannot
    // draw.
    if (!ShaderMgr::Find(kSpriteShader)) return nullptr;
    auto material = std::make_unique<Host::Material>(kSpriteShader);
    material->blendMode = Host::BlendMode::Alpha;
    material->renderQueue = Host::RenderQueue::Transparent;
    material->enableInstancing = true;
    return std::make_unique<RenderUnit>(std::move(material), name);
}

}  // namespace

ClusterRenderManager::ClusterRenderManager(Host::RenderCamera* camera) : renderCamera(camera) {
    QUOR_ASSERT_MAIN_THREAD("ClusterRenderManager");
    cBuffer.name = "ClusterRender";
    // Published before the shadow material is loaded, so a failed load costs only the shadows and
    // sprites can still register.
    Instance = this;
    Host::Object* asset = ResourceManager::Instance ? ResourceManager::Instance->SyncLoadModel(
                                                          std::type_index(typeid(Host::MaterialAsset)), kShadowMaterial)
                                                    : nullptr;
    // A cast of null gives null, so a missing resource manager, a missing asset and an asset of
    // another type all end in the same branch.
    const auto* material = dynamic_cast<const Host::MaterialAsset*>(asset);
    if (!material) {
        EngineLogger::LogError("Can't load COMMON_SHADOW resource!");
        return;
    }
    shadowMaterial = material->CreateMaterial();
    if (!shadowMaterial) return;
    shadowMaterial->renderQueue = kShadowRenderQueue;
}

ClusterRenderManager::~ClusterRenderManager() {
    if (!disposed_) Dispose();
}

void ClusterRenderManager::OnPostFrame() {
    // The frame's draws were recorded in LateUpdate and ran with the camera: nothing is left to do
    // after it; the callback marks the renderer as part of the frame while it is enabled.
}

void ClusterRenderManager::SetEnable(bool enable) {
    // Repeating the current state does nothing, which keeps the buffer and the callback from being
    // added twice.
    if (disposed_ || enable == enabled_) return;
    enabled_ = enable;
    // Built alike for both branches, since removal has to name the callback that was added.
    const Act<> callback(this, &ClusterRenderManager::OnPostFrame);
    if (enable) {
        if (renderCamera) renderCamera->AddCommandBuffer(Host::CameraEvent::BeforeForwardAlpha, &cBuffer);
        if (GameInstance::HasInstance()) {
            // Remembered so that the callback is later removed from the game instance that
            // received it.
            callbackHost_ = GameInstance::Instance();
            callbackHost_->AddPostFrameCallBack(callback);
        }
    } else {
        if (renderCamera) renderCamera->RemoveCommandBuffer(Host::CameraEvent::BeforeForwardAlpha, &cBuffer);
        // If the game instance was replaced meanwhile, the old pointer is only compared, not
        // followed.
        if (callbackHost_ && GameInstance::HasInstance() && GameInstance::Instance() == callbackHost_)
            callbackHost_->RemovePostFrameCallBack(callback);
        callbackHost_ = nullptr;
    }
}

RenderLayerInfo* ClusterRenderManager::GetLayer(RenderLayer layer) {
    const int i = static_cast<int>(layer);
    // A layer value outside the array gives null, which callers test before use.
    return i >= 0 && i < RenderLayerCount ? &renderLayers[static_cast<std::size_t>(i)] : nullptr;
}

const RenderLayerInfo* ClusterRenderManager::GetLayer(RenderLayer layer) const {
    const int i = static_cast<int>(layer);
    return i >= 0 && i < RenderLayerCount ? &renderLayers[static_cast<std::size_t>(i)] : nullptr;
}

void ClusterRenderManager::AddFrameAnimComponents(RenderLayer layer,
                                                  const std::vector<const FrameAnimComponent*>& list) {
    RenderLayerInfo* info = GetLayer(layer);
    if (disposed_ || !info) return;
    for (const FrameAnimComponent* component : list) {
        if (!component || component->anims.empty()) continue;
        const std::shared_ptr<const Host::Texture2D> atlas = component->Atlas();
        if (!atlas) continue;
        RenderUnit* unit = nullptr;
        // Components that share an atlas share a unit; a new one is made only for an atlas this
        // layer does not have yet.
        if (info->FindUnitByTexture(atlas.get(), unit) < 0) {
            const int index = info->AddRenderUnit(MakeSpriteUnit("hero"));
            unit = info->GetRenderUnit(index);
            // With no sprite shader there is no unit, and the component is left out.
            if (!unit) continue;
        }
        unit->InitAnims(atlas, component->anims, false);
    }
    // Runs after the whole list is in and covers every unit of the layer, including those from
    // earlier calls.
    for (int i = 0; i < info->Count(); ++i) info->GetRenderUnit(i)->Apply();
}

// Once past the first test, a component ends in Reset, or in Dispose when it has no frames, even
// if it got no record. Subclasses can therefore rely on one of the two being called.
void ClusterRenderManager::AddRenderComp(BaseRender* comp, const FrameAnimComponent* frameSeq) {
    QUOR_ASSERT_MAIN_THREAD("ClusterRenderManager::AddRenderComp");
    if (!comp || disposed_) return;
    RenderLayerInfo* info = GetLayer(comp->Layer());
    if (!info) {
        EngineLogger::LogErrorFormat("AddRenderComp: no render layer {0}", static_cast<int>(comp->Layer()));
        comp->Reset();
        return;
    }
    // All shadows share one quad unit at index 0, made on first use. The frame sequence is not
    // looked at here, so it may be null.
    if (comp->Layer() == RenderLayer::RL_EffectShadow) {
        RenderUnit* unit = info->Count() > 0 ? info->GetFirstRenderUnit() : nullptr;
        if (!unit && shadowMaterial) {
            auto shadowUnit = std::make_unique<RenderUnit>(shadowMaterial.get(), "shadowmesh");
            shadowUnit->InitQuad();
            unit = info->GetRenderUnit(info->AddRenderUnit(std::move(shadowUnit)));
        }
        if (unit) comp->SetRenderInfo(0, unit->AddComponentEx(comp));
        comp->Reset();
        return;
    }
    if (!frameSeq || frameSeq->anims.empty()) {
        // Drops a record from an earlier registration and both indices, so SetEnable(true) cannot
        // bring the old sprite back.
        comp->Dispose();
        return;
    }
    const std::shared_ptr<const Host::Texture2D> atlas = frameSeq->Atlas();
    if (atlas) {
        RenderUnit* unit = nullptr;
        int index = info->FindUnitByTexture(atlas.get(), unit);
        if (index < 0) {
            const RenderLayer layer = comp->Layer();
            const char* name = layer == RenderLayer::RL_Hero ? "hero" : RenderLayerName(static_cast<int>(layer));
            index = info->AddRenderUnit(MakeSpriteUnit(name));
            unit = info->GetRenderUnit(index);
        }
        if (unit) {
            // The result is the atlas's index within the unit; when it is negative the component
            // gets no new record and only Reset follows.
            const int atlasIndex = unit->InitAnims(atlas, frameSeq->anims, true);
            if (atlasIndex >= 0) {
                RenderUnit::EntityInfo* record = unit->AddComponentEx(comp);
                // Has to be written before SetRenderInfo, which copies it into the component.
                if (record) record->texIndex = static_cast<std::uint8_t>(atlasIndex);
                comp->SetRenderInfo(index, record);
            }
        }
    }
    comp->Reset();
}

void ClusterRenderManager::RemoveRenderComp(BaseRender* comp) {
    QUOR_ASSERT_MAIN_THREAD("ClusterRenderManager::RemoveRenderComp");
    if (comp) comp->Remove();
}

void ClusterRenderManager::BringToLayerTop(BaseRender* comp) {
    if (!comp) return;
    // The layer is given the unit, not the instance, so other components in the same unit are
    // affected too. One that was never registered has no unit to move.
    if (RenderLayerInfo* info = GetLayer(comp->Layer()); info && comp->UnitIndex() != BaseRender::kNone)
        info->BringToTop(comp->UnitIndex());
}

void ClusterRenderManager::RenderUnit_AddComponentEx(BaseRender* comp, RenderLayer layer, int unitIndex,
                                                     int atlasIndex) {
    RenderLayerInfo* info = GetLayer(layer);
    RenderUnit* unit = info ? info->GetRenderUnit(unitIndex) : nullptr;
    // The way back for SetEnable(true): it uses the stored indices, makes no unit and leaves Reset
    // to the caller. Atlas index 254 is the last accepted, as 255 means none.
    if (!comp || !unit || atlasIndex < 0 || atlasIndex >= BaseRender::kNone) return;
    RenderUnit::EntityInfo* record = unit->AddComponentEx(comp);
    if (!record) return;
    record->texIndex = static_cast<std::uint8_t>(atlasIndex);
    comp->SetRenderInfo(unitIndex, record);
}

void ClusterRenderManager::RenderUnit_RemoveEntity(RenderLayer layer, int unitIndex, RenderUnit::EntityInfo* record) {
    RenderLayerInfo* info = GetLayer(layer);
    // An index with no unit behind it is passed over; DropRecord then turns to the record's own
    // unit.
    if (RenderUnit* unit = info ? info->GetRenderUnit(unitIndex) : nullptr) unit->RemoveEntity(record);
}

bool ClusterRenderManager::RenderUnit_HasAnimation(RenderLayer layer, int unitIndex, Util::FName name) const {
    const RenderLayerInfo* info = GetLayer(layer);
    const RenderUnit* unit = info ? info->GetRenderUnit(unitIndex) : nullptr;
    // A missing layer or unit answers the same as a missing animation: false.
    return unit && unit->HasAnimSequence(name);
}

bool ClusterRenderManager::RenderUnit_GetAnimInfo(RenderLayer layer, int unitIndex, Util::FName name,
                                                  KeyFrame& keyFrame) const {
    const RenderLayerInfo* info = GetLayer(layer);
    const RenderUnit* unit = info ? info->GetRenderUnit(unitIndex) : nullptr;
    // Without a unit the result is false and keyFrame keeps what the caller put there.
    return unit && unit->GetAnimInfo(name, keyFrame);
}

void ClusterRenderManager::LateUpdate(float) {
    QUOR_ASSERT_MAIN_THREAD("ClusterRenderManager::LateUpdate");
    // Without this, the draws of earlier frames would pile up in the buffer.
    cBuffer.Clear();
    if (disposed_) return;
    // Layers are recorded in index order, so a higher layer is drawn after a lower one.
    for (int layer = 0; layer < RenderLayerCount; ++layer) {
        // Only the hero and monster layers ask their units for the shadow pass.
        const bool shadow =
            layer == static_cast<int>(RenderLayer::RL_Hero) || layer == static_cast<int>(RenderLayer::RL_Monster);
        renderLayers[static_cast<std::size_t>(layer)].RenderAllUnit(cBuffer, shadow);
    }
}

std::string ClusterRenderManager::GetRenderUnitInfo(RenderLayer layer) const {
    const RenderLayerInfo* info = GetLayer(layer);
    if (!info || info->Count() == 0) return "Layer Empty!";
    // Two units with 8 vertices in all start as "Total 2 unit, vertex:8", followed by "#0 " and
    // "#1 " with each unit's own text; a unit with empty text is left out.
    std::string text = Util::Format("Total {0} unit, ", info->Count());
    text += Util::Format("vertex:{0}", info->GetTotalVertexCount());
    for (int i = 0; i < info->Count(); ++i) {
        const std::string unitText = info->GetRenderUnitInfo(i);
        if (!unitText.empty()) text += Util::Format("#{0} {1}", i, unitText);
    }
    return text;
}

void ClusterRenderManager::Dispose() {
    QUOR_ASSERT_MAIN_THREAD("ClusterRenderManager::Dispose");
    if (disposed_) return;
    // Off the camera and the game instance first, so nothing refers to what is cleared below.
    SetEnable(false);
    // Set only after SetEnable(false), which returns early on a disposed renderer and would leave
    // the buffer on the camera.
    disposed_ = true;
    // Dropping the units makes their components forget their records, so a component that outlives
    // the renderer holds no stale pointer.
    for (RenderLayerInfo& layer : renderLayers) layer.Clear();
    cBuffer.Clear();
    renderCamera = nullptr;
    // A newer renderer may have taken the place already; only the own entry is cleared.
    if (Instance == this) Instance = nullptr;
}

}  // namespace Engine
