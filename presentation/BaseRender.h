#pragma once
// A sprite instance as a view owns it: its layer, transform and sort order, mirrored into its
// per-instance record in a render unit of the sprite renderer. Main thread only.
#include "host/Math.h"
#include "presentation/RenderLayer.h"
#include "presentation/RenderUnit.h"

#include <cstdint>

namespace Engine {

class BaseRender {
public:
    static constexpr std::uint8_t kNone = 255;

    BaseRender() = default;
    // Takes its record out of its unit.
    virtual ~BaseRender();
    BaseRender(const BaseRender&) = delete;
    BaseRender& operator=(const BaseRender&) = delete;

    RenderLayer Layer() const { return layer; }
    void SetLayer(RenderLayer value) { layer = value; }
    int SortingOrder() const { return sortingOrder; }
    void SetSortingOrder(int value);
    const Host::Vector3& Position() const { return position; }
    void SetPosition(const Host::Vector3& value);
    const Host::Quaternion& Rotation() const { return rotation; }
    void SetRotation(const Host::Quaternion& value);
    const Host::Vector3& Scale() const { return scale; }
    void SetScale(const Host::Vector3& value);

    // Writes the record's matrix when the transform changed.
    virtual void Update(float delta);
    // From the renderer at registration: the unit and the record, whose matrix, order and colour
    // follow this instance at once. A record held before leaves its unit.
    void SetRenderInfo(int unitIndex, RenderUnit::EntityInfo* record);
    // false: the record leaves its unit; true: a fresh record in the same unit with the same atlas.
    // Reset runs afterwards in both cases.
    void SetEnable(bool enable);
    // The record leaves its unit; the unit and atlas indices stay.
    void Remove();
    virtual void Reset() {}
    // The record leaves its unit and both indices become none.
    virtual void Dispose();

    std::uint8_t UnitIndex() const { return unit_index; }
    std::uint8_t TextureIndex() const { return texture_index; }
    RenderUnit::EntityInfo* Entity() const { return entity; }
    bool TransformUpdate() const { return transformUpdate; }

protected:
    // Copies what the instance keeps beyond transform and order into a new record.
    virtual void OnRecordAttached() {}
    void WriteMatrix();
    void DropRecord();

    RenderLayer layer = RenderLayer::RL_EffectShadow;
    std::uint8_t unit_index = kNone;
    std::uint8_t texture_index = kNone;
    int sortingOrder = 0;
    Host::Vector3 position{0, 0, 0};
    Host::Quaternion rotation = Host::Quaternion::identity();
    Host::Vector3 scale{1, 1, 1};
    bool transformUpdate = false;
    RenderUnit::EntityInfo* entity = nullptr;  // owned by its unit, which clears this when it drops it

private:
    friend class RenderUnit;
    void ForgetRecord(RenderUnit::EntityInfo* record) {
        if (entity == record) entity = nullptr;
    }
};

}  // namespace Engine
