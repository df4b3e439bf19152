#pragma once
// In-memory HUD art: sprites of given pixel sizes cut side by side from one atlas.
#include "common/SpriteAtlases.h"
#include "host/Sprite.h"

#include <memory>
#include <string>

namespace Testing {

struct HudAtlas {
    std::shared_ptr<Host::Texture2D> texture = MakeAtlas(512, 64);
    int nextX = 0;
    // A sprite `w` x `h` pixels, the next free cell from the left.
    std::shared_ptr<const Host::Sprite> Sprite(const std::string& name, int w, int h) {
        auto s = std::make_shared<Host::Sprite>();
        s->name = name;
        s->texture = texture;
        s->rect = {nextX, 0, w, h};
        nextX += w;
        return s;
    }
};

}  // namespace Testing
