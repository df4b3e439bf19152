#pragma once
// A scene actor that marks an area; its hooks are for derived classes.
#include "engine/world/GameActor.h"

#include <vector>

namespace Engine {

class Trigger : public GameActor {
public:
    virtual void OnEnter(Actor* /*other*/) {}
    virtual void OnLeave(Actor* /*other*/) {}
    void SetData(std::vector<int> data) { datas = std::move(data); }
    void SetExtend(const Host::Vector2& /*rect*/) {}

    std::vector<int> datas;
};

}  // namespace Engine
