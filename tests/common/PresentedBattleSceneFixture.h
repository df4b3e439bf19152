#pragma once

// A battle scene with the program's presentation ports (sprite renderer, preload, HUD, camera,
// post-processing) over the packaged bundles, on a 1080x1920 screen with a main camera.
#include "app/AssetBundleInfo.h"
#include "app/ResourceManager.h"
#include "battle/BattleSceneFixture.h"
#include "host/Camera.h"
#include "host/GameObject.h"
#include "host/Scene.h"
#include "host/Screen.h"
#include "presentation/BattlePresentation.h"
#include "presentation/PostProcessChain.h"

namespace Testing {

class PresentedBattleSceneFixture : public BattleSceneFixture {
protected:
    PresentedBattleSceneFixture() {
        Engine::AssetBundleCache::Reset();
        resources.Init();
        resources.InitManifest();
        resources.OnCommonResLoaded();
        camera = Host::GameObject::Create("Main Camera")->AddComponent<Host::Camera>(true);
        Host::Screen::SetSize(1080, 1920);
        Quor::BattleScenePorts real = ports.Ports();
        presentation.Fill(real);
        Quor::BaseBattleScene::SetDefaultPorts(real);
    }
    ~PresentedBattleSceneFixture() override {
        scene.reset();
        Engine::PostProcessChain::ReleaseDisposed();
        resources.Dispose();
        Engine::AssetBundleCache::Reset();
        Host::Scene::Current().Clear();
    }

    Engine::ResourceManager resources;
    Host::Camera* camera;
    Engine::BattlePresentation presentation;
};

}  // namespace Testing
