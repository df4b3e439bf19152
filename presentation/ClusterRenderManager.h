#pragma once
// The instanced sprite renderer of a battle: six render layers of units, each unit drawn with one
// instanced draw per pass (hero and monster units add a shadow pass under the sprites), every draw
// of a frame recorded into one command buffer that the battle camera runs before its transparent
// pass. Sprite instances register here and keep one record each in a unit. Main thread only.
#include "host/CommandBuffer.h"
#include "host/Material.h"
#include "host/RenderCamera.h"
#include "presentation/FrameAnimComponent.h"
#include "presentation/RenderLayer.h"
#include "presentation/RenderLayerInfo.h"
#include "presentation/RenderUnit.h"
#include "util/FName.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

class BaseRender;
class GameInstance;

class ClusterRenderManager {
public:
    static constexpr int kShadowRenderQueue = 2999;

    // The renderer made last; null after its Dispose.
    static inline ClusterRenderManager* Instance = nullptr;

    // Draws into `camera`, which must outlive the renderer's Dispose. Loads the shadow material
    // "common/commonshadow" through the resource manager.
    explicit ClusterRenderManager(Host::RenderCamera* camera);
    ~ClusterRenderManager();
    ClusterRenderManager(const ClusterRenderManager&) = delete;
    ClusterRenderManager& operator=(const ClusterRenderManager&) = delete;

    // true: the command buffer goes onto the camera before its transparent pass and the end-of-frame
    // callback onto the game instance; false takes both off. Enabling twice attaches once.
    void SetEnable(bool enable);
    // Compiles the models' atlases into the layer's units, then applies every unit of the layer.
    void AddFrameAnimComponents(RenderLayer layer, const std::vector<const FrameAnimComponent*>& list);
    // Places the instance in a unit of its layer and gives it a fresh record, then resets it. An
    // instance of a sprite layer without animations is disposed instead.
    void AddRenderComp(BaseRender* comp, const FrameAnimComponent* frameSeq);
    void RemoveRenderComp(BaseRender* comp);
    // Draws the instance's unit over the other units of its layer.
    void BringToLayerTop(BaseRender* comp);
    void RenderUnit_AddComponentEx(BaseRender* comp, RenderLayer layer, int unitIndex, int atlasIndex);
    void RenderUnit_RemoveEntity(RenderLayer layer, int unitIndex, RenderUnit::EntityInfo* record);
    bool RenderUnit_HasAnimation(RenderLayer layer, int unitIndex, Util::FName name) const;
    bool RenderUnit_GetAnimInfo(RenderLayer layer, int unitIndex, Util::FName name, KeyFrame& info) const;
    // Records the frame's draws; once per engine frame, after the views updated their instances.
    void LateUpdate(float delta);
    std::string GetRenderUnitInfo(RenderLayer layer) const;
    // Detaches from the camera and the game instance, clears every layer, drops the command buffer.
    void Dispose();

    const Host::CommandBuffer& CommandBuffer() const { return cBuffer; }
    // Null for a value outside the enumeration.
    RenderLayerInfo* GetLayer(RenderLayer layer);
    const RenderLayerInfo* GetLayer(RenderLayer layer) const;
    Host::Material* ShadowMaterial() const { return shadowMaterial.get(); }
    bool IsEnabled() const { return enabled_; }
    bool IsDisposed() const { return disposed_; }

private:
    void OnPostFrame();

    Host::RenderCamera* renderCamera = nullptr;
    Host::CommandBuffer cBuffer;
    std::array<RenderLayerInfo, RenderLayerCount> renderLayers;
    std::unique_ptr<Host::Material> shadowMaterial;
    bool enabled_ = false;
    bool disposed_ = false;
    GameInstance* callbackHost_ = nullptr;  // the game instance holding the end-of-frame callback
};

}  // namespace Engine
