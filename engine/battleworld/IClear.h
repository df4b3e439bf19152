#pragma once
// What a pooled object runs when it returns to its pool.

namespace Engine {

class IClear {
public:
    virtual ~IClear() = default;
    virtual void Clear() = 0;
};

}  // namespace Engine
