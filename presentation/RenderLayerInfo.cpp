/*
 * Owns the units of one layer in lstRenderUnit and keeps their drawing order apart from them, in
 * renderOrder, as byte indices into that list. AddRenderUnit appends to both, BringToTop
 * rearranges only renderOrder, and RenderAllUnit walks it backwards. A unit's index therefore
 * stays valid until Clear, however the drawing order changes.
 */
#include "presentation/RenderLayerInfo.h"

#include "engine/EngineLogger.h"
#include "util/MainThread.h"

#include <algorithm>

namespace Engine {

int RenderLayerInfo::AddRenderUnit(std::unique_ptr<RenderUnit> unit) {
    QUOR_ASSERT_MAIN_THREAD("RenderLayerInfo::AddRenderUnit");
    if (!unit) return -1;
    if (!listMade_) {
        lstRenderUnit.reserve(4);
        listMade_ = true;
    }
    if (Count() >= kMaxUnits) return -1;
    // Each unit needs exactly one order entry; adding to lists of different lengths would pair the
    // new index with the wrong position.
    if (!lstRenderUnit.empty() && lstRenderUnit.size() != renderOrder.size()) {
        EngineLogger::LogErrorFormat("AddRenderUnit Error!! order array {0}, list {1}", renderOrder.size(),
                                     lstRenderUnit.size() + 1);
        return -1;
    }
    lstRenderUnit.push_back(std::move(unit));
    const int index = Count() - 1;
    // A new unit is drawn first, under the units already there.
    renderOrder.push_back(static_cast<std::uint8_t>(index));
    return index;
}

int RenderLayerInfo::FindUnitByTexture(const Host::Texture2D* texture, RenderUnit*& unit) const {
    unit = nullptr;
    if (!texture || lstRenderUnit.empty()) return -1;
    for (std::size_t i = 0; i < lstRenderUnit.size(); ++i) {
        const auto [w, h] = lstRenderUnit[i]->GetTextureRes();
        // Only the size is compared, so a texture the unit has never seen can match and join it as
        // a further atlas.
        if (w == texture->width() && h == texture->height()) {
            unit = lstRenderUnit[i].get();
            return static_cast<int>(i);
        }
    }
    return -1;
}

RenderUnit* RenderLayerInfo::GetFirstRenderUnit() const {
    // The flag stays set after Clear, so an emptied layer gives null without the error that a
    // never used one logs.
    if (!listMade_) {
        EngineLogger::LogError("GetFirstRenderUnit Error! list is null");
        return nullptr;
    }
    return lstRenderUnit.empty() ? nullptr : lstRenderUnit.front().get();
}

RenderUnit* RenderLayerInfo::GetRenderUnit(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return lstRenderUnit[static_cast<std::size_t>(index)].get();
}

void RenderLayerInfo::BringToTop(int index) {
    auto it = std::find(renderOrder.begin(), renderOrder.end(), static_cast<std::uint8_t>(index));
    // The cast above keeps only the low byte, so 261 would find entry 5; the range test rejects it
    // before anything moves.
    if (index < 0 || index > 255 || it == renderOrder.end()) return;
    // Moves the entry to the front and shifts those before it back by one: {0, 1, 2} with index 2
    // becomes {2, 0, 1}.
    std::rotate(renderOrder.begin(), it, it + 1);
}

void RenderLayerInfo::RenderAllUnit(Host::CommandBuffer& buffer, bool shadow) {
    QUOR_ASSERT_MAIN_THREAD("RenderLayerInfo::RenderAllUnit");
    for (int i = static_cast<int>(renderOrder.size()) - 1; i >= 0; --i) {
        const std::uint8_t index = renderOrder[static_cast<std::size_t>(i)];
        // A bad entry is logged and passed over, so the rest of the layer is still drawn.
        if (index == 255 || index >= Count()) {
            EngineLogger::LogErrorFormat("RenderAllUnit Error! i:{0} index:{1}", i, static_cast<int>(index));
            continue;
        }
        RenderUnit& unit = *lstRenderUnit[index];
        if (unit.Count() == 0) continue;
        unit.Render(buffer, shadow);
    }
}

int RenderLayerInfo::GetTotalVertexCount() const {
    int total = 0;
    for (const auto& unit : lstRenderUnit) total += unit->VerticesCount();
    return total;
}

std::string RenderLayerInfo::GetRenderUnitInfo(int index) const {
    const RenderUnit* unit = GetRenderUnit(index);
    return unit ? unit->GetRenderUnitInfo() : std::string();
}

void RenderLayerInfo::Clear() {
    for (auto& unit : lstRenderUnit) unit->Clear();
    lstRenderUnit.clear();
    renderOrder.clear();
}

}  // namespace Engine
