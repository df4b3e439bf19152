/*
 * Passes an object's life cycle on to its components: Start, Tick and Update reach them only while
 * it is enabled, whereas Clear always does.
 */
#include "engine/battleworld/GObject.h"

namespace Engine {

GObject::GObject() : ctrls(this) {}

GObject::~GObject() = default;

void GObject::Initial() {
    if (initialised || isDispose) return;
    // Set before the hook, so an Initial call made inside OnInitial returns at once.
    initialised = true;
    OnInitial();
    SetEnable(true);
}

void GObject::SetEnable(bool value) {
    if (enable == value || (value && isDispose)) return;
    enable = value;
    if (value) {
        ctrls.Enable();
        OnEnable();
    } else {
        ctrls.Disable();
        OnDisable();
    }
}

void GObject::Start() {
    if (enable) ctrls.Start();
}

void GObject::Clear() { ctrls.Clear(); }

void GObject::Tick() {
    if (enable) ctrls.Tick();
}

void GObject::Update(float delta) {
    if (enable) ctrls.Update(delta);
}

void GObject::Dispose() {
    if (isDispose) return;
    // Set first, so that a SetEnable(true) from OnDisable is refused.
    isDispose = true;
    if (enable) {
        // The object's own hook comes before its components'.
        enable = false;
        OnDisable();
    }
    ctrls.Dispose();
}

}  // namespace Engine
