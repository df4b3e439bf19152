#pragma once
// Turns a bundled sprite model into what the sprite renderer compiles: the prefab's
// "FrameAnimComponent" lists each animation (name, loop, interval, frames) and names its key frames
// by sprite in the atlas sprite set it names. Main thread only.
#include "host/Asset.h"
#include "host/AssetBundle.h"
#include "presentation/FrameAnimComponent.h"

#include <memory>
#include <string>

namespace Engine {

class FrameAnimLoader {
public:
    // The prefab's animations over `atlas`; null, with the error in `error`, when the prefab has no
    // "FrameAnimComponent", its properties are not the animation list, an animation has no frames
    // to show, or a frame names a sprite the set lacks or cut from another texture. The key frames
    // share the sprite set's sprites and keep the set alive.
    static std::unique_ptr<FrameAnimComponent> FromPrefab(const Host::Prefab& prefab,
                                                          const std::shared_ptr<const Host::SpriteSet>& atlas,
                                                          std::string* error = nullptr);
    // The same with the atlas the component names, loaded from `bundle` (a model bundle holds its
    // prefab and its atlas).
    static std::unique_ptr<FrameAnimComponent> FromBundle(const Host::Prefab& prefab, Host::AssetBundle& bundle,
                                                          std::string* error = nullptr);
    // The sprite set the prefab's component names; empty when there is none.
    static std::string AtlasName(const Host::Prefab& prefab);
};

}  // namespace Engine
