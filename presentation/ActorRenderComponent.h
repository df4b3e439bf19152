#pragma once
// The sprite view of a battle object: one sequence player registered with the instanced sprite renderer,
// loaded once from the owner's sprite model, and the last position, rotation, scale and colour kept so
// that a picture loaded later starts in the right place. An actor's view shows nothing while its camp's
// display state is Hide; other owners (effects) are always visible. Main thread only.
#include "battle/actors/Actor.h"
#include "battle/data/BattleDataMgr.h"
#include "battle/ports/ActorViews.h"
#include "engine/EngineLogger.h"
#include "engine/battleworld/EntityComponent.h"
#include "engine/battleworld/IUpdateRender.h"
#include "presentation/ClusterRenderManager.h"
#include "presentation/FrameAnimComponent.h"
#include "presentation/FrameSeqRender.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Quor {

enum class AnimType : int { Idle = 0, Run = 1, Attack = 2 };

// Resource kinds of sprite models: every actor's model is a character, effects are effects.
inline constexpr std::uint8_t kCharacterModel = 1;
inline constexpr std::uint8_t kEffectModel = 4;

// Where views find their sprite models: the program's loaded battle models (cached by name, failures
// remembered), or what a test installs. None installed: no model, so no picture.
class ViewModels {
public:
    using Source = std::function<const Engine::FrameAnimComponent*(std::uint8_t kind, std::string_view name)>;
    static void SetSource(Source source);
    static const Engine::FrameAnimComponent* GetModelSync(std::uint8_t kind, std::string_view name);
};

// The engine's general random generator for view jitter (never the battle's random source); tests
// install their own.
class ViewRandom {
public:
    using Source = std::function<float(float min, float max)>;
    static void SetSource(Source source);
    // A value in [min, max].
    static float Range(float min, float max);
};

template <class T>
class BaseRenderComponent : public Engine::EntityComponent<T>,
                            public IRenderComponent,
                            public IAnimationComponent,
                            public Engine::IUpdateRender {
public:
    ~BaseRenderComponent() override { DisposeSprites(); }

    // Effects are always visible; an actor while its camp is not hidden.
    bool visiable() const {
        if constexpr (std::is_base_of_v<Actor, T>) {
            const T* actor = this->Owner();
            return actor && actor->CampTypeState() != CampState::Hide;
        } else {
            return true;
        }
    }

    void OnEnable() override { SetActive(true); }
    void OnDisable() override { SetActive(false); }

    void Start() override {
        const bool show = visiable();
        if (show) LoadSkin();
        SetActive(show);
        SetPause(false);
        SetGray(false);
        SetScale(scale);
        SetRotate(rotation);
        SetPosition(position);
        SetColor(color);
    }

    void Dispose() override { DisposeSprites(); }

    virtual std::uint8_t GetRenderType() const = 0;
    virtual std::string GetRenderPath() const = 0;
    virtual Engine::RenderLayer GetRenderLayer() const = 0;

    void LoadSkin() override {
        if (!spriteRender.empty()) return;
        const std::string name = GetRenderPath();
        if (name.empty()) return;
        const Engine::FrameAnimComponent* model = ViewModels::GetModelSync(GetRenderType(), name);
        if (!model) return;
        InitRenderer();
        for (auto& sprite : spriteRender) {
            sprite->SetPosition(position);
            sprite->SetRotation(rotation);
            sprite->SetScale({scale, scale, 1});
        }
        if (Engine::ClusterRenderManager* renderer = Engine::ClusterRenderManager::Instance)
            for (auto& sprite : spriteRender) renderer->AddRenderComp(sprite.get(), model);
    }

    virtual void SetActive(bool active) override {
        const bool show = active && visiable();
        if (spriteRender.empty() || !visiable()) return;
        for (auto& sprite : spriteRender) sprite->SetEnable(show);
    }

    virtual void InitRenderer() {
        auto sprite = std::make_unique<Engine::FrameSeqRender>();
        sprite->SetLayer(GetRenderLayer());
        mainRenderer = sprite.get();
        spriteRender.push_back(std::move(sprite));
    }

    float Scale() const final { return scale; }

    void SetPosition(const Host::Vector3& p) override {
        position = p;
        for (auto& sprite : spriteRender) sprite->SetPosition(p);
    }
    void SetRotate(const Host::Quaternion& q) final {
        rotation = q;
        if (!Shown()) return;
        for (auto& sprite : spriteRender) sprite->SetRotation(q);
    }
    void SetScale(float s) override {
        scale = s;
        if (!Shown()) return;
        for (auto& sprite : spriteRender) sprite->SetScale({s, s, 1});
    }
    void SetColor(const Color32& c) final {
        color = c;
        if (Shown()) mainRenderer->SetAddColor({c.r, c.g, c.b, c.a});
    }
    void SetZOrder(int order) override {
        if (Shown()) mainRenderer->SetSortingOrder(order);
    }
    // Not asked of non-hero views; logged once per view kind instead of failing.
    void BringToTop() override {
        static bool logged = false;
        if (logged) return;
        logged = true;
        Engine::EngineLogger::LogWarningFormat("BringToTop: not supported by the view of {0}", GetRenderPath());
    }
    void SetLevelRenderScale(float) override {}
    void SetGray(bool) override {}
    float GetPlaySpeed() const final { return Shown() ? mainRenderer->GetSpeed() : 1.0f; }

    void SetPlaySpeed(float speed) final {
        if (!Shown()) return;
        for (auto& sprite : spriteRender) sprite->SetSpeed(speed);
    }
    void SetPause(bool value) final {
        if (value == pause) return;
        pause = value;
        if (!Shown()) return;
        for (auto& sprite : spriteRender) sprite->SetPause(value);
    }
    bool HasAnimation(const std::string& name) const final { return mainRenderer && mainRenderer->HasAnimation(name); }
    void PlayAnimation(const std::string& name, bool loop) final {
        if (!Shown()) return;
        const Util::FName clip(name);
        for (auto& sprite : spriteRender) {
            sprite->SetSequence(clip);
            sprite->SetLoop(loop);
        }
    }
    bool HasReachEnd() const final { return !mainRenderer || mainRenderer->HasReachEnd(); }

    void Update(float delta) override {
        if (!Shown()) return;
        for (auto& sprite : spriteRender) sprite->Update(delta);
    }

    Engine::FrameSeqRender* MainRenderer() const { return mainRenderer; }
    bool Paused() const { return pause; }
    const Host::Vector3& StoredPosition() const { return position; }
    const Color32& StoredColor() const { return color; }

protected:
    bool Shown() const { return !spriteRender.empty() && visiable(); }

    void DisposeSprites() {
        for (auto& sprite : spriteRender) sprite->Dispose();
        spriteRender.clear();
        mainRenderer = nullptr;
    }

    std::vector<std::unique_ptr<Engine::FrameSeqRender>> spriteRender;
    Engine::FrameSeqRender* mainRenderer = nullptr;
    float scale = 1;
    bool pause = false;
    Host::Vector3 position{0, 0, 0};
    Host::Quaternion rotation = Host::Quaternion::identity();
    Color32 color;
};

}  // namespace Quor
