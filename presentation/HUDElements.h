#pragma once
// The three kinds of batched HUD element and their single canvases: sprite-glyph texts that float
// and fade along named curves (damage numbers), frame-animated icons (state icons) and two-quad bars
// (HP bars); and the HUD package that sets them up. Main thread only.
#include "host/AnimationCurve.h"
#include "host/Asset.h"
#include "host/AssetBundle.h"
#include "presentation/HUDCanvas.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Engine {

struct HUDTextInfo : IHUDInfo {
    std::string key;
    std::shared_ptr<const Host::Sprite> sprite;
    const std::string& GetKey() const override { return key; }
    std::shared_ptr<const Host::Texture2D> GetTexture() const override { return sprite ? sprite->texture : nullptr; }
};

struct HUDImageInfo : IHUDInfo {
    std::string key;
    std::vector<std::shared_ptr<const Host::Sprite>> sprites;
    const std::string& GetKey() const override { return key; }
    std::shared_ptr<const Host::Texture2D> GetTexture() const override {
        return sprites.empty() || !sprites.front() ? nullptr : sprites.front()->texture;
    }
};

struct HUDProgressInfo : IHUDInfo {
    std::string key;
    std::shared_ptr<const Host::Sprite> background;
    std::shared_ptr<const Host::Sprite> progress;
    const std::string& GetKey() const override { return key; }
    std::shared_ptr<const Host::Texture2D> GetTexture() const override {
        return background ? background->texture : nullptr;
    }
};

struct HUDKeyframeInfo {
    std::string name;
    Host::AnimationCurve curve;
};

enum class HUDAnimState { Idle = 0, Play = 1, Finished = 2 };

// Handlers added and removed by handle. While they run, a removed one is only marked (it may be the
// one running) and skipped from then on, and an added one waits for the next run.
template <class... Args>
class HUDEvent {
public:
    int Add(std::function<void(Args...)> handler) {
        (running_ ? pending_ : handlers_).push_back({++last_, true, std::move(handler)});
        return last_;
    }
    void Remove(int handle) {
        for (auto* list : {&handlers_, &pending_})
            for (Slot& h : *list)
                if (h.id == handle) h.live = false;
        if (running_ == 0) Compact();
    }
    void Clear() {
        for (auto* list : {&handlers_, &pending_})
            for (Slot& h : *list) h.live = false;
        if (running_ == 0) Compact();
    }
    void Invoke(Args... args) {
        ++running_;
        for (Slot& h : handlers_)
            if (h.live) h.fn(args...);
        if (--running_ == 0) Compact();
    }
    bool empty() const { return handlers_.empty() && pending_.empty(); }

private:
    struct Slot {
        int id;
        bool live;
        std::function<void(Args...)> fn;
    };
    void Compact() {
        for (Slot& h : pending_) handlers_.push_back(std::move(h));
        pending_.clear();
        std::erase_if(handlers_, [](const Slot& h) { return !h.live; });
    }
    std::vector<Slot> handlers_;
    std::vector<Slot> pending_;
    int last_ = 0;
    int running_ = 0;
};

class HUDTextCanvas;

class HUDText : public BaseHUDGraphic {
public:
    static constexpr const char* kObjectName = "HUDText";

    void Start() override;
    const std::string& Text() const { return text; }
    // Lays the glyphs out: at each place the first package key (in package order) that matches wins;
    // characters no key matches are not drawn.
    void SetText(const std::string& value);
    void AddIgnoreColorKey(const std::string& key) {
        if (std::find(ignoreColorKeys.begin(), ignoreColorKeys.end(), key) == ignoreColorKeys.end())
            ignoreColorKeys.push_back(key);
    }
    // Each looks the curve up in the canvas; a name it lacks plays nothing.
    HUDText& PlayMove(std::string_view curve);
    HUDText& PlayScale(std::string_view curve);
    HUDText& PlayAlpha(std::string_view curve);
    HUDAnimState AnimState() const { return animState; }
    float DurationTime() const { return durationTime; }
    float ElapseTime() const { return elapseTime; }
    const std::vector<const HUDTextInfo*>& Glyphs() const { return infos; }
    // The canvas's step for a playing text.
    void Tick(float delta);

    HUDEvent<HUDText&> OnUpdateEvent;
    HUDEvent<> OnFinishedEvent;

protected:
    const Host::Sprite* GetSprite(int quad) const override;
    int SetDrawCount() override { return static_cast<int>(infos.size()); }
    float CalcCenterPosX(int quad) const override;
    float CalcGraphicWidth() const override;
    bool IsDrawColor(int quad) const override;

private:
    HUDTextCanvas* Canvas() const;
    const Host::AnimationCurve* Play(std::string_view name);

    std::vector<const HUDTextInfo*> infos;
    std::string text;
    HUDAnimState animState = HUDAnimState::Idle;
    float elapseTime = 0.0f;
    float durationTime = 0.0f;
    const Host::AnimationCurve* moveCurve = nullptr;
    const Host::AnimationCurve* scaleCurve = nullptr;
    const Host::AnimationCurve* alphaCurve = nullptr;
    Host::Vector3 startPos{0, 0, 0};
    // A few keys at most; a pooled text keeps the list's room, so a critical hit allocates nothing.
    std::vector<std::string> ignoreColorKeys;
};

class HUDImageCanvas;

class HUDImage : public BaseHUDGraphic {
public:
    static constexpr const char* kObjectName = "HUDImage";
    static constexpr float FRAMW_INTERVAL = 1.0f / 24.0f;

    void Start() override;
    const std::string& Skin() const { return skin; }
    void SetSkin(const std::string& value);
    float PlaySpeed() const { return playSpeed; }
    void SetPlaySpeed(float value);
    int FrameIndex() const { return frameIndex; }
    void Tick(float delta);

protected:
    const Host::Sprite* GetSprite(int quad) const override;
    int SetDrawCount() override { return 1; }
    float CalcGraphicWidth() const override { return SpriteWidth(GetSprite(0)); }

private:
    const HUDImageInfo* info = nullptr;
    std::string skin;
    float playSpeed = 1.0f;
    float playInterval = FRAMW_INTERVAL;
    int totalFrameCount = 0;
    int frameIndex = 0;
    float elapseTime = 0.0f;
};

class HUDProgress : public BaseHUDGraphic {
public:
    static constexpr const char* kObjectName = "HUDProgress";

    void Start() override;
    const std::string& Skin() const { return skin; }
    void SetSkin(const std::string& value);
    int Progress() const { return progress; }
    void SetProgress(int value);  // clamped to 0 to 100

protected:
    const Host::Sprite* GetSprite(int quad) const override;
    int SetDrawCount() override { return info && info->background ? 2 : 0; }
    float CalcCenterPosX(int quad) const override;
    float CalcGraphicWidth() const override { return SpriteWidth(info ? info->background.get() : nullptr); }
    void UpdateVertices() override;

private:
    // The fill's right corners (vertices and coordinates) at the progress.
    void Cut();

    const HUDProgressInfo* info = nullptr;
    std::string skin;
    int progress = 0;
};

class HUDTextCanvas : public BaseHUDCanvas<HUDText, HUDTextInfo> {
public:
    static HUDTextCanvas* Instance();
    const std::string& KeyPattern() const { return keyPattern; }
    // The package's glyph keys in package order (the empty key is refused at set-up).
    const std::vector<const HUDTextInfo*>& Keys() const { return keys; }
    void RegisterCurve(const std::string& name, Host::AnimationCurve curve);
    const Host::AnimationCurve* GetCurve(std::string_view name) const;

protected:
    void OnInitial() override;
    void OnUpdate(float delta) override;
    void OnDispose() override;

private:
    std::string keyPattern;
    std::vector<const HUDTextInfo*> keys;
    std::map<std::string, Host::AnimationCurve, std::less<>> animCurves;
    std::vector<HUDText*> recycleQueue;
};

class HUDImageCanvas : public BaseHUDCanvas<HUDImage, HUDImageInfo> {
public:
    static HUDImageCanvas* Instance();

protected:
    void OnUpdate(float delta) override;
    void OnDispose() override;
};

class HUDProgressCanvas : public BaseHUDCanvas<HUDProgress, HUDProgressInfo> {
public:
    static HUDProgressCanvas* Instance();

protected:
    void OnDispose() override;
};

// The HUD package model "hudpackage": its "HUDPackageComponent" lists the glyphs, images and bars
// by sprite of its atlas, and the curves by name in its curve set.
struct HUDPackageComponent {
    std::vector<HUDTextInfo> textInfos;
    std::vector<HUDProgressInfo> progressInfos;
    std::vector<HUDImageInfo> imageInfos;
    std::vector<HUDKeyframeInfo> keyframeInfos;

    // Null, with the reason in `error`, when the prefab has no such component or it names sprites
    // or curves its bundle lacks.
    static std::unique_ptr<HUDPackageComponent> FromBundle(const Host::Prefab& prefab, Host::AssetBundle& bundle,
                                                           std::string* error = nullptr);
    // The canvases in the battle's order: images (order 1), bars (2), texts (3) with the curves.
    void InitialCanvases() const;
};

}  // namespace Engine
