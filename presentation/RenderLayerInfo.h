#pragma once
// One render layer of the sprite renderer: its units, and the order they are drawn in (from the
// last entry to the first, so entry 0 is drawn over the others). Main thread only.
#include "host/CommandBuffer.h"
#include "host/Texture.h"
#include "presentation/RenderUnit.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

class RenderLayerInfo {
public:
    static constexpr int kMaxUnits = 254;  // unit indices 0 to 253; 255 means none

    // The new unit's index, or -1 (the unit is dropped) when the layer is full or its order is broken.
    int AddRenderUnit(std::unique_ptr<RenderUnit> unit);
    // The first unit whose first atlas has the texture's pixel size; -1 and null when none.
    int FindUnitByTexture(const Host::Texture2D* texture, RenderUnit*& unit) const;
    int Count() const { return static_cast<int>(lstRenderUnit.size()); }
    RenderUnit* GetFirstRenderUnit() const;
    // Null for an index outside the list.
    RenderUnit* GetRenderUnit(int index) const;
    void BringToTop(int index);
    void RenderAllUnit(Host::CommandBuffer& buffer, bool shadow);
    int GetTotalVertexCount() const;
    std::string GetRenderUnitInfo(int index) const;
    void Clear();

    const std::vector<std::uint8_t>& RenderOrder() const { return renderOrder; }

private:
    friend class ClusterRenderManager;
    bool listMade_ = false;
    std::vector<std::unique_ptr<RenderUnit>> lstRenderUnit;
    std::vector<std::uint8_t> renderOrder;
};

}  // namespace Engine
