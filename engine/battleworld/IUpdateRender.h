#pragma once
// The render update of a component, run once per engine frame with the frame time in seconds.

namespace Engine {

class IUpdateRender {
public:
    virtual ~IUpdateRender() = default;
    virtual void Update(float delta) = 0;
};

}  // namespace Engine
