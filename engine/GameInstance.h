#pragma once
// The process-wide game instance: owns the current world, the timers and the long-lived managers,
// switches worlds at every scene change and is ticked once per engine frame in a fixed order.
// Main thread only, except MainCaller(), which any thread may use first.
#include "engine/world/World.h"
#include "engine/world/WorldContext.h"
#include "util/Delegate.h"
#include "util/TSingleton.h"

#include <memory>
#include <vector>

namespace Util {
class TimerManager;
}

namespace Engine {

class SDKManager;
class ResourceManager;
class LocalDataManager;
class UIGLoaderManager;
class SoundManager;
class MainThreadCaller;

class GameInstance : public Util::TSingleton<GameInstance> {
public:
    static constexpr float FPS_UPDATE_INTERVAL = 0.25f;
    static constexpr int FPS_REQUIRED_FRAMES = 10;
    // The longest frame time handed to the timers and the world.
    static constexpr float MaxDeltaTime = 1.0f / 3.0f;

    GameInstance();
    ~GameInstance() override;

    void Init() override;
    void Dispose() override;

    // Does nothing: the start-up sequence calls it so that the instance exists from then on.
    void Start() {}
    void Tick();
    void PostFrameTick();
    void CalcFPS();
    void AddPostFrameCallBack(Act<> cb) { OnPostFrame.Combine(cb); }
    void RemovePostFrameCallBack(const Act<>& cb) { OnPostFrame.Remove(cb); }
    void LoadMap(WorldContext context);
    void Cleanup();

    int Ping = 0;
    int FPS = 0;
    World* GetWorld() const { return world.get(); }

    // Each constructs its manager on first access (its Init is run by GameInstance::Init only).
    Engine::SDKManager* SDKManager();
    Engine::ResourceManager* ResourceManager();
    Engine::UIGLoaderManager* UIGLoaderManager();
    Engine::SoundManager* SoundManager();
    Engine::LocalDataManager* LocalDataManager();
    // Created by Init; null before.
    Util::TimerManager* TimerManager() const { return timerManager.get(); }
    // The one main-thread call queue of the process, created on first use; safe to reach first
    // from any thread.
    static MainThreadCaller& MainCaller();
    // Whether the queue exists (Tick never creates it).
    static bool HasMainCaller();

    Util::MulticastDelegate<void()> OnPostFrame;

private:
    // Frees worlds whose clean-up ran; their methods may still be on the stack until the frame ends.
    void ReleaseRetiredWorlds();
    void RetireWorld();

    std::unique_ptr<World> world;
    std::vector<std::unique_ptr<World>> retiredWorlds_;
    std::unique_ptr<Engine::SDKManager> sdkManager;
    std::unique_ptr<Util::TimerManager> timerManager;
    std::unique_ptr<Engine::ResourceManager> resourceManager;
    std::unique_ptr<Engine::LocalDataManager> localDataManager;
    std::unique_ptr<Engine::UIGLoaderManager> uiGLoaderManager;
    std::unique_ptr<Engine::SoundManager> soundManager;
    bool firstTime = true;
    int frames = 0;
    float lastUpdate = 0.0f;
};

}  // namespace Engine
