#pragma once
// A mesh sprite cut from an atlas: its pixel rectangle on the texture (origin bottom left), its pivot
// as a fraction of the rectangle, and its mesh in world units (vertices about the pivot, one texture
// coordinate per vertex, a triangle index list).
#include "host/Math.h"
#include "host/RectInt.h"
#include "host/Texture.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Host {

struct Sprite {
    std::string name;
    std::shared_ptr<const Texture2D> texture;  // the atlas it is cut from; shared with its sprite set
    RectInt rect;
    Vector2 pivot{0.5f, 0.5f};
    float pixelsPerUnit = 100.0f;
    std::vector<Vector2> vertices;
    std::vector<Vector2> uv;
    std::vector<std::uint16_t> triangles;
};

}  // namespace Host
