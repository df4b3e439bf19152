/*
 * Runs the game's lifetime: Init sets up the managers, LoadMap swaps worlds, Tick drives a frame,
 * and Dispose shuts down. A replaced world is cleaned up at once but only parked in a list, which
 * PostFrameTick empties, so PostFrameTick has to follow Tick for old worlds to be freed. The
 * main-thread call queue lives outside the instance, in process-wide state.
 */
#include "engine/GameInstance.h"

#include "app/ResourceManager.h"
#include "app/SDKManager.h"
#include "app/SoundManager.h"
#include "app/UIGLoaderManager.h"
#include "engine/LocalDataManager.h"
#include "engine/MainThreadCaller.h"
#include "host/Application.h"
#include "host/Time.h"
#include "util/FName.h"
#include "util/TimerManager.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

namespace Engine {
namespace {

std::once_flag g_mainCallerOnce;
// The release store pairs with the acquire loads, so a thread that sees a non-null pointer also
// sees a fully built queue, even without going through call_once.
std::atomic<MainThreadCaller*> g_mainCaller{nullptr};

}  // namespace

GameInstance::GameInstance() = default;

GameInstance::~GameInstance() = default;

void GameInstance::Init() {
    Util::FName::Init();
    timerManager = std::make_unique<Util::TimerManager>();
    SDKManager()->Init();
    ResourceManager()->Init();
    // The folder is assigned first, so LoadSetting already finds it set.
    LocalDataManager()->m_strLocalDataDir = Host::Application::persistentDataPath();
    LocalDataManager()->LoadSetting();
    LocalDataManager::SetTimeSource([] { return static_cast<double>(Host::Time::realtimeSinceStartup()); });
    UIGLoaderManager()->Init();
    SoundManager()->Init();
}

Engine::SDKManager* GameInstance::SDKManager() {
    // The class is qualified because the method's own name hides it here. The null check takes no
    // lock, which is why these accessors belong to the main thread.
    if (!sdkManager) sdkManager = std::make_unique<Engine::SDKManager>();
    return sdkManager.get();
}

Engine::ResourceManager* GameInstance::ResourceManager() {
    if (!resourceManager) resourceManager = std::make_unique<Engine::ResourceManager>();
    return resourceManager.get();
}

Engine::UIGLoaderManager* GameInstance::UIGLoaderManager() {
    if (!uiGLoaderManager) uiGLoaderManager = std::make_unique<Engine::UIGLoaderManager>();
    return uiGLoaderManager.get();
}

Engine::SoundManager* GameInstance::SoundManager() {
    if (!soundManager) soundManager = std::make_unique<Engine::SoundManager>();
    return soundManager.get();
}

Engine::LocalDataManager* GameInstance::LocalDataManager() {
    if (!localDataManager) localDataManager = std::make_unique<Engine::LocalDataManager>();
    return localDataManager.get();
}

MainThreadCaller& GameInstance::MainCaller() {
    // Once for the whole process, whichever thread comes first; the others wait for it.
    std::call_once(g_mainCallerOnce, [] { g_mainCaller.store(new MainThreadCaller(), std::memory_order_release); });
    return *g_mainCaller.load(std::memory_order_acquire);
}

bool GameInstance::HasMainCaller() { return g_mainCaller.load(std::memory_order_acquire) != nullptr; }

void GameInstance::Tick() {
    CalcFPS();
    // A stalled frame (a debugger, a slow load) counts as MaxDeltaTime at most, so no timer or
    // network tick tries to catch up on seconds in one go.
    const float dt = std::min(Host::Time::deltaTime(), MaxDeltaTime);
    if (timerManager) timerManager->Tick(dt);
    // Read after the timers have run, so a world switched by a timer callback is the one ticked. A
    // world that calls LoadMap from its own Tick stays alive in the retired list.
    if (world) world->Tick(dt);
    ResourceManager()->LoadAssetBundleByTick();
    ResourceManager()->UnLoadAssetBundleByTick();
    UIGLoaderManager()->OnCheckUIResLoad();
    SoundManager()->Tick();
    if (MainThreadCaller* caller = g_mainCaller.load(std::memory_order_acquire)) caller->Tick();
}

void GameInstance::CalcFPS() {
    if (firstTime) {
        firstTime = false;
        lastUpdate = Host::Time::realtimeSinceStartup();
        frames = 0;
        return;
    }
    ++frames;
    const float t = Host::Time::realtimeSinceStartup();
    // Both limits must be passed: more than 0.25 seconds and at least 11 frames. At a steady 20
    // frames per second the 11th frame comes after 0.55 seconds, giving 11 / 0.55 = 20; until then
    // FPS keeps its old value.
    if (t - lastUpdate > FPS_UPDATE_INTERVAL && frames > FPS_REQUIRED_FRAMES) {
        const float rate = static_cast<float>(frames) / (t - lastUpdate);
        FPS = static_cast<int>(std::nearbyint(rate));  // the default rounding mode: ties to even
        lastUpdate = Host::Time::realtimeSinceStartup();
        frames = 0;
    }
}

void GameInstance::PostFrameTick() {
    // Callbacks run before the release, so they can still reach a world retired during this frame.
    OnPostFrame();
    ReleaseRetiredWorlds();
}

void GameInstance::RetireWorld() {
    // The move leaves `world` null, so GetWorld returns null until a new one is assigned.
    if (world) retiredWorlds_.push_back(std::move(world));
}

void GameInstance::ReleaseRetiredWorlds() { retiredWorlds_.clear(); }

void GameInstance::LoadMap(WorldContext context) {
    ResourceManager()->Cleanup(false);
    SoundManager()->Clear();
    // Built before the old world is cleaned up, because CopyWorldData needs both alive and the old
    // one's data still in place.
    auto newWorld = std::make_unique<World>(std::move(context));
    if (world) {
        world->CopyWorldData(newWorld.get());
        world->Cleanup();
        RetireWorld();
    }
    // Assigned before InitWorld and BeginPlay, so code they run that calls GetWorld gets the new
    // world.
    world = std::move(newWorld);
    world->InitWorld();
    world->BeginPlay();
}

void GameInstance::Cleanup() {
    if (world) {
        world->Cleanup();
        RetireWorld();
    }
    ResourceManager()->Cleanup(false);
    UIGLoaderManager()->ClearUIResLoad();
    SoundManager()->Clear();
}

// Settings are saved before the singleton base's Dispose, which comes last because the steps above
// still use this instance's managers.
void GameInstance::Dispose() {
    if (world) {
        world->Cleanup();
        RetireWorld();
    }
    ResourceManager()->Dispose();
    LocalDataManager()->SaveSetting();
    UIGLoaderManager()->Dispose();
    SoundManager()->Clear();
    Util::TSingleton<GameInstance>::Dispose();
}

}  // namespace Engine
