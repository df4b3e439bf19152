#pragma once
// A mesh sprite cut from an atlas: 2D vertices in the sprite's local units, one texture coordinate
// per vertex and a triangle index list, with the pixel rectangle it covers in its texture.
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
    std::shared_ptr<const Texture2D> texture;
    Rect rect;
    std::vector<Vector2> vertices;
    std::vector<Vector2> uv;
    std::vector<std::uint16_t> triangles;
};

}  // namespace Host
