#pragma once
// The authored animations of a sprite model: named sequences of key-frame sprites, all cut from one
// atlas. Read-only here; the sprite renderer compiles them into its units.
#include "host/Sprite.h"

#include <memory>
#include <string>
#include <vector>

namespace Engine {

struct AnimStruct {
    std::string name;
    bool loop = false;
    float interval = 0.033f;  // seconds per frame
    std::vector<std::shared_ptr<const Host::Sprite>> keyframes;
};

class FrameAnimComponent {
public:
    std::vector<AnimStruct> anims;

    // The texture of the first key frame of the first animation, which names the model's atlas; null
    // when there is none.
    std::shared_ptr<const Host::Texture2D> Atlas() const {
        if (anims.empty() || anims.front().keyframes.empty() || !anims.front().keyframes.front()) return nullptr;
        return anims.front().keyframes.front()->texture;
    }
};

}  // namespace Engine
