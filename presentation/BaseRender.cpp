/*
 * Keeps a sprite instance's transform, order and atlas in step with the record its render unit
 * draws from. The position, rotation and scale setters only mark the transform as changed, so
 * Update writes one matrix however many of them ran. The unit owns the record and this side holds
 * a bare pointer, given up through DropRecord. The unit and atlas indices outlive the record,
 * which lets SetEnable ask for a new one.
 */
#include "presentation/BaseRender.h"

#include "host/Matrix4x4.h"
#include "presentation/ClusterRenderManager.h"
#include "util/MainThread.h"

namespace Engine {

BaseRender::~BaseRender() {
    if (entity && entity->unit) entity->unit->RemoveEntity(entity);
}

void BaseRender::SetSortingOrder(int value) {
    if (value == sortingOrder) return;
    sortingOrder = value;
    if (entity) entity->sortedOrder = value;
}

void BaseRender::SetPosition(const Host::Vector3& value) {
    if (value == position) return;
    position = value;
    transformUpdate = true;
}

void BaseRender::SetRotation(const Host::Quaternion& value) {
    if (value == rotation) return;
    rotation = value;
    transformUpdate = true;
}

void BaseRender::SetScale(const Host::Vector3& value) {
    if (value == scale) return;
    scale = value;
    transformUpdate = true;
}

void BaseRender::WriteMatrix() {
    if (entity) entity->matrix = Host::Matrix4x4::TRS(position, rotation, scale);
}

void BaseRender::Update(float) {
    QUOR_ASSERT_MAIN_THREAD("BaseRender::Update");
    if (!transformUpdate) return;
    transformUpdate = false;
    WriteMatrix();
}

void BaseRender::SetRenderInfo(int unitIndex, RenderUnit::EntityInfo* record) {
    QUOR_ASSERT_MAIN_THREAD("BaseRender::SetRenderInfo");
    if (entity && entity != record) DropRecord();
    // 254 is the largest index kept; -1 and 255 both become kNone, after which SetEnable(true)
    // makes no new record.
    unit_index = unitIndex >= 0 && unitIndex < kNone ? static_cast<std::uint8_t>(unitIndex) : kNone;
    entity = record;
    if (!entity) return;
    entity->owner = this;
    // Kept so that SetEnable(true) can ask for the same atlas once this record is gone.
    texture_index = entity->texIndex;
    WriteMatrix();
    // A fresh record starts at order 0 and white: it takes what this instance already has.
    entity->sortedOrder = sortingOrder;
    OnRecordAttached();
}

// Through the renderer when it has the unit; a record whose renderer is gone was already dropped
// with its unit, so a live one still has its unit.
void BaseRender::DropRecord() {
    if (!entity) return;
    RenderUnit::EntityInfo* record = entity;
    if (ClusterRenderManager* renderer = ClusterRenderManager::Instance)
        renderer->RenderUnit_RemoveEntity(layer, unit_index, record);
    // When the renderer has removed the record, its unit has already cleared entity, so the
    // comparison fails and the stale record is not read.
    if (entity == record && record->unit) record->unit->RemoveEntity(record);
    entity = nullptr;
}

void BaseRender::SetEnable(bool enable) {
    if (!enable) {
        DropRecord();
    } else if (!entity && unit_index != kNone && texture_index != kNone) {
        if (ClusterRenderManager* renderer = ClusterRenderManager::Instance)
            renderer->RenderUnit_AddComponentEx(this, layer, unit_index, texture_index);
    }
    Reset();
}

void BaseRender::Remove() { DropRecord(); }

void BaseRender::Dispose() {
    DropRecord();
    unit_index = kNone;
    texture_index = kNone;
}

}  // namespace Engine
