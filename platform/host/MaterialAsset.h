#pragma once
// A material as an asset: what a bundle load hands out for a material name. Users copy the
// material when they change it.
#include "host/Material.h"
#include "host/Object.h"

#include <utility>

namespace Host {

class MaterialAsset final : public Object {
public:
    explicit MaterialAsset(Material m) : material(std::move(m)) {}
    Material material;
};

}  // namespace Host
