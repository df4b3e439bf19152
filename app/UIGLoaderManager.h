#pragma once
// Pending UI texture loads, checked once per frame by the game instance.
namespace Engine {

class UIGLoaderManager {
public:
    UIGLoaderManager() = default;
    void Init() {}
    void OnCheckUIResLoad() {}
    void ClearUIResLoad() { pending_ = 0; }
    void Dispose() { pending_ = 0; }
    int Pending() const { return pending_; }

private:
    int pending_ = 0;
};

}  // namespace Engine
