/*
 * Implements the three kinds of battle HUD element (glyph texts, frame-animated images and
 * two-quad progress bars), their canvases, and the loading of the package that describes them.
 * FromBundle reads the records from a prefab's JSON, and InitialCanvases hands them to the one
 * live canvas of each kind. Elements look up their records through that canvas and keep pointers
 * to them, so an element must not be used after its canvas is set up again or disposed. The canvas
 * update then drives text curves and image frames, and finished texts return to the pool.
 */
#include "presentation/HUDElements.h"

#include "engine/EngineLogger.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Engine {
namespace {

// One live canvas of each kind; a disposed one stays alive until the next is made, as its own
// Dispose may still be on the stack.
// Never freed at exit: a canvas ends with its scene objects, which are gone by then.
template <class C>
struct Single {
    static C* Get() {
        if (!live) {
            // Retired canvases are freed only here, when a new one is wanted, so by then their
            // Dispose must have returned.
            Retired().clear();
            live = new C();
        }
        return live;
    }
    static void Forget(C* canvas) {
        // A canvas that is no longer the live one is ignored, so it cannot enter the retired list
        // twice and be freed twice.
        if (live != canvas) return;
        Retired().emplace_back(live);
        live = nullptr;
    }
    static std::vector<std::unique_ptr<C>>& Retired() {
        static auto* list = new std::vector<std::unique_ptr<C>>();
        return *list;
    }
    inline static C* live = nullptr;
};

// The last key marks the end of the curve. An empty curve counts as 0 long, so a text playing
// nothing else finishes at its first tick with a positive delta.
float LastKeyTime(const Host::AnimationCurve& curve) { return curve.length() > 0 ? curve.keys().back().time : 0.0f; }

}  // namespace

// Text ---------------------------------------------------------------------------------------------

void HUDText::Start() {
    BaseHUDGraphic::Start();
    // A pooled text still carries its last use. Old text would make SetText skip an equal string,
    // and old handlers would fire for the new owner.
    text.clear();
    infos.clear();
    durationTime = 0.0f;
    elapseTime = 0.0f;
    animState = HUDAnimState::Idle;
    moveCurve = scaleCurve = alphaCurve = nullptr;
    startPos = {0, 0, 0};
    ignoreColorKeys.clear();
    OnUpdateEvent.Clear();
    OnFinishedEvent.Clear();
}

HUDTextCanvas* HUDText::Canvas() const { return dynamic_cast<HUDTextCanvas*>(context); }

void HUDText::SetText(const std::string& value) {
    if (value == text) return;
    text = value;
    infos.clear();
    if (HUDTextCanvas* canvas = Canvas()) {
        const auto& keys = canvas->Keys();
        std::size_t at = 0;
        while (at < text.size()) {
            const HUDTextInfo* found = nullptr;
            // The first key in list order that matches here wins, not the longest. With "1" listed
            // before "12", the text "12" yields the glyph "1" and then looks for a key at "2".
            for (const HUDTextInfo* k : keys)
                if (text.compare(at, k->key.size(), k->key) == 0) {
                    found = k;
                    break;
                }
            if (found) {
                infos.push_back(found);
                at += found->key.size();
            } else {
                // A byte that starts no key is dropped without a glyph, and the scan goes on at
                // the next one.
                ++at;
            }
        }
    }
    UpdateMeshInfo();
}

const Host::Sprite* HUDText::GetSprite(int quad) const {
    return quad >= 0 && quad < static_cast<int>(infos.size()) ? infos[static_cast<std::size_t>(quad)]->sprite.get()
                                                              : nullptr;
}

float HUDText::CalcGraphicWidth() const {
    float width = 0.0f;
    for (const HUDTextInfo* g : infos) width += SpriteWidth(g->sprite.get());
    return width;
}

float HUDText::CalcCenterPosX(int quad) const {
    // The result is the quad's left edge. Glyphs 40 and 60 pixels wide at scale 1 make a width of
    // 1.0, so around x 0 they start at -0.5 and -0.1.
    float x = position.x - graphicWidth / 2;
    for (int q = 0; q < quad; ++q) x += SpriteWidth(GetSprite(q));
    return x;
}

bool HUDText::IsDrawColor(int quad) const {
    const Host::Sprite* s = GetSprite(quad);
    // The key is read without a range check, so the quad must be a valid index into infos. Glyphs
    // whose key is in ignoreColorKeys keep their own colours.
    const std::string& key = infos[static_cast<std::size_t>(quad)]->key;
    return !s || std::find(ignoreColorKeys.begin(), ignoreColorKeys.end(), key) == ignoreColorKeys.end();
}

const Host::AnimationCurve* HUDText::Play(std::string_view name) {
    HUDTextCanvas* canvas = Canvas();
    const Host::AnimationCurve* curve = canvas ? canvas->GetCurve(name) : nullptr;
    // An unknown name leaves the state and duration alone; a text that has found no curve stays
    // Idle, and the canvas neither ticks nor recycles it.
    if (!curve) return nullptr;
    animState = HUDAnimState::Play;
    // The text lasts as long as its longest curve. The clock is not reset, so a curve added during
    // play is sampled from the time already elapsed.
    durationTime = std::max(durationTime, LastKeyTime(*curve));
    return curve;
}

HUDText& HUDText::PlayMove(std::string_view name) {
    const Host::Vector3 here = position;
    // The start point moves only when the curve exists. An unknown name still drops the earlier
    // move curve, as PlayScale and PlayAlpha do with theirs.
    if ((moveCurve = Play(name))) startPos = here;
    return *this;
}

HUDText& HUDText::PlayScale(std::string_view name) {
    scaleCurve = Play(name);
    return *this;
}

HUDText& HUDText::PlayAlpha(std::string_view name) {
    alphaCurve = Play(name);
    return *this;
}

void HUDText::Tick(float delta) {
    elapseTime += delta;
    // The end is tested before sampling: with a duration of 0.5, going from 0.48 to 0.51 finishes
    // at once and keeps the values of the previous tick. At exactly 0.5 the curves are still
    // sampled.
    if (elapseTime > durationTime) {
        animState = HUDAnimState::Finished;
        OnFinishedEvent.Invoke();
        return;
    }
    // The curve is a height added to startPos, not to the current position, so offsets do not pile
    // up and a SetPosition made during a move is overwritten at the next tick.
    if (moveCurve) SetPosition({startPos.x, startPos.y + moveCurve->Evaluate(elapseTime), startPos.z});
    if (scaleCurve) SetScale(scaleCurve->Evaluate(elapseTime));
    if (alphaCurve) SetAlpha(alphaCurve->Evaluate(elapseTime));
    OnUpdateEvent.Invoke(*this);
}

HUDTextCanvas* HUDTextCanvas::Instance() { return Single<HUDTextCanvas>::Get(); }

void HUDTextCanvas::OnInitial() {
    // The base Initial has already filled order_ when it calls this. The curves go too, so they
    // have to be registered after Initial.
    keys.clear();
    keyPattern.clear();
    animCurves.clear();
    recycleQueue.clear();
    // Package order decides between keys that match at one place.
    for (const HUDTextInfo* info : order_) {
        // An empty key would match everywhere without advancing the scan in SetText, which would
        // then never end.
        if (info->key.empty()) {
            EngineLogger::LogError("HUD glyph with an empty key refused");
            continue;
        }
        keys.push_back(info);
        keyPattern += (keyPattern.empty() ? "" : "|") + info->key;
    }
}

void HUDTextCanvas::RegisterCurve(const std::string& name, Host::AnimationCurve curve) {
    animCurves.insert_or_assign(name, std::move(curve));
}

const Host::AnimationCurve* HUDTextCanvas::GetCurve(std::string_view name) const {
    auto it = animCurves.find(name);
    return it == animCurves.end() ? nullptr : &it->second;
}

void HUDTextCanvas::OnUpdate(float delta) {
    // Handlers may create texts: those join after this walk.
    const std::size_t count = huds.size();
    // The walk goes by index because a handler that creates a text may make huds reallocate; the
    // texts themselves stay where they are.
    for (std::size_t i = 0; i < count; ++i) {
        HUDText* t = huds[i].get();
        if (t->AnimState() != HUDAnimState::Play) continue;
        t->Tick(delta);
        // The state is read after the tick, so a finish handler that starts a found curve on the
        // text keeps it out of the queue.
        if (t->AnimState() == HUDAnimState::Finished) recycleQueue.push_back(t);
    }
    // Pooling waits until the walk is over, so a handler cannot be given a text that finished in
    // this same walk. DestroyHUD skips one that its handler has already destroyed.
    for (HUDText* t : recycleQueue) DestroyHUD(t);
    recycleQueue.clear();
}

// This hands `this` over to the retired list, which keeps the object alive while the base Dispose
// returns.
void HUDTextCanvas::OnDispose() { Single<HUDTextCanvas>::Forget(this); }

// Image --------------------------------------------------------------------------------------------

void HUDImage::Start() {
    BaseHUDGraphic::Start();
    // With no record SetSkin cannot take its early exit, so the first skin after reuse is always
    // applied.
    info = nullptr;
    skin.clear();
    totalFrameCount = 0;
    frameIndex = 0;
    playSpeed = 1.0f;
    elapseTime = 0.0f;
    playInterval = FRAMW_INTERVAL;
}

void HUDImage::SetSkin(const std::string& value) {
    if (value == skin && info) return;
    skin = value;
    auto* canvas = dynamic_cast<BaseHUDCanvas<HUDImage, HUDImageInfo>*>(context);
    // A key the package lacks gives the canvas's empty record, not null: the frame count is then 0
    // and GetSprite returns null.
    info = canvas ? &canvas->GetHUDInfo(skin) : nullptr;
    totalFrameCount = info ? static_cast<int>(info->sprites.size()) : 0;
    // GetSprite reads both the frame count and the index, so they are set before UpdateMeshInfo
    // asks for the sprite.
    frameIndex = 0;
    UpdateMeshInfo();
}

void HUDImage::SetPlaySpeed(float value) {
    playSpeed = std::max(value, 0.0f);
    // Speed 2 halves the frame time. Speed 0 makes it infinite, which holds the current frame and
    // avoids a division by zero.
    playInterval = playSpeed > 0 ? FRAMW_INTERVAL / playSpeed : std::numeric_limits<float>::infinity();
}

const Host::Sprite* HUDImage::GetSprite(int /*quad*/) const {
    return info && frameIndex < totalFrameCount ? info->sprites[static_cast<std::size_t>(frameIndex)].get() : nullptr;
}

void HUDImage::Tick(float delta) {
    // Fewer than two frames need no animation, and WriteUv needs room for four corners.
    if (totalFrameCount < 2 || uvs.size() < 4) return;
    elapseTime += delta;
    bool changed = false;
    // A long delta steps several frames and keeps the remainder: with an interval of 0.1, 0.08
    // elapsed and a delta of 0.25, it moves three frames and keeps 0.03. Of four frames, index 3
    // becomes 2.
    while (elapseTime >= playInterval) {
        elapseTime -= playInterval;
        frameIndex = (frameIndex + 1) % totalFrameCount;
        changed = true;
    }
    if (!changed) return;
    // Only the texture coordinates change here; the quad keeps its size until its vertices are
    // next computed.
    WriteUv(0, GetSprite(0));
    PatchUv();
}

HUDImageCanvas* HUDImageCanvas::Instance() { return Single<HUDImageCanvas>::Get(); }

void HUDImageCanvas::OnUpdate(float delta) {
    const std::size_t count = huds.size();
    for (std::size_t i = 0; i < count; ++i) huds[i]->Tick(delta);
}

void HUDImageCanvas::OnDispose() { Single<HUDImageCanvas>::Forget(this); }

// Bar ----------------------------------------------------------------------------------------------

void HUDProgress::Start() {
    BaseHUDGraphic::Start();
    // As with images, dropping the record makes the next SetSkin take effect even for the same
    // skin.
    info = nullptr;
    skin.clear();
    progress = 0;
}

void HUDProgress::SetSkin(const std::string& value) {
    if (value == skin && info) return;
    skin = value;
    auto* canvas = dynamic_cast<BaseHUDCanvas<HUDProgress, HUDProgressInfo>*>(context);
    info = canvas ? &canvas->GetHUDInfo(skin) : nullptr;
    UpdateMeshInfo();
    // The full coordinates are written last in UpdateMeshInfo: the cut follows them.
    Cut();
    // The bar has just left the mesh layout, so the cut coordinates reach the mesh with the coming
    // rebuild.
    PatchUv();
}

void HUDProgress::SetProgress(int value) {
    value = std::clamp(value, 0, 100);
    if (value == progress) return;
    progress = value;
    UpdateVertices();
    // UpdateVertices also cuts the coordinates but patches only the positions, so the coordinates
    // need their own patch.
    PatchUv();
}

const Host::Sprite* HUDProgress::GetSprite(int quad) const {
    if (!info) return nullptr;
    // Quad 0 is the background and quad 1 the fill, whose triangles come later in the mesh and so
    // blend over it.
    return quad == 0 ? info->background.get() : info->progress.get();
}

// Both quads get the same left edge, so the fill starts where the background does.
float HUDProgress::CalcCenterPosX(int /*quad*/) const { return position.x - graphicWidth / 2; }

void HUDProgress::UpdateVertices() {
    if (drawCount != 2 || vertices.size() != 8) return;
    // CalcVertices restores the fill's full width, and Cut then trims it; the other order would
    // undo the cut.
    CalcVertices();
    Cut();
    if (isInitMesh && context) context->UpdateVertices(*this);
}

void HUDProgress::Cut() {
    if (drawCount != 2 || vertices.size() != 8 || uvs.size() != 8 || !info || !info->progress) return;
    const float p = static_cast<float>(progress) / 100.0f;
    const float left = position.x - graphicWidth / 2;
    const float w = enable ? SpriteWidth(info->progress.get()) : 0.0f;
    // Corners 5 and 7 are the right side of the fill quad. At progress 25 a fill 200 pixels wide
    // at scale 1 ends 0.5 to the right of its left edge instead of 2.
    vertices[5].x = left + p * w;
    vertices[7].x = left + p * w;
    const auto s = HudSpriteUv(*info->progress);
    // The coordinates are cut by the same share, so the picture is cropped, not squeezed: u from
    // 0.2 to 0.6 at 25 ends at 0.3. Working from the sprite's full range keeps repeated cuts from
    // adding up.
    uvs[5] = {s[2].x + p * (s[3].x - s[2].x), s[2].y};
    uvs[7] = {s[0].x + p * (s[1].x - s[0].x), s[0].y};
}

HUDProgressCanvas* HUDProgressCanvas::Instance() { return Single<HUDProgressCanvas>::Get(); }

void HUDProgressCanvas::OnDispose() { Single<HUDProgressCanvas>::Forget(this); }

// Package ------------------------------------------------------------------------------------------

namespace {

using Json = nlohmann::json;

std::unique_ptr<HUDPackageComponent> Refuse(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return nullptr;
}

// A missing field and one of the wrong type both give an empty string, so callers have one failure
// to handle.
std::string Field(const Json& j, const char* name) {
    return j.is_object() && j.contains(name) && j[name].is_string() ? j[name].get<std::string>() : std::string();
}

}  // namespace

std::unique_ptr<HUDPackageComponent> HUDPackageComponent::FromBundle(const Host::Prefab& prefab,
                                                                     Host::AssetBundle& bundle, std::string* error) {
    const Host::PrefabComponent* found = nullptr;
    // There is no early exit, so the last matching component on the root is the one used.
    for (const Host::PrefabComponent& c : prefab.root().components)
        if (c.type == "HUDPackageComponent") found = &c;
    if (!found) return Refuse(error, prefab.name() + ": no HUDPackageComponent");
    // Exceptions are off: malformed text gives a discarded value, which fails the object test
    // below.
    const Json j = Json::parse(found->properties, nullptr, false);
    if (!j.is_object()) return Refuse(error, prefab.name() + ": HUDPackageComponent is not an object");
    auto atlas = bundle.LoadAsset<Host::SpriteSet>(Field(j, "atlas"));
    if (!atlas) return Refuse(error, prefab.name() + ": no sprite set " + Field(j, "atlas"));
    // The bars may have a sheet of their own (each canvas draws from one texture).
    std::shared_ptr<Host::SpriteSet> barAtlas = atlas;
    if (!Field(j, "barAtlas").empty()) {
        barAtlas = bundle.LoadAsset<Host::SpriteSet>(Field(j, "barAtlas"));
        if (!barAtlas) return Refuse(error, prefab.name() + ": no sprite set " + Field(j, "barAtlas"));
    }
    bool lacking = false;
    std::string missing;
    auto from = [&](const std::shared_ptr<Host::SpriteSet>& set,
                    const std::string& name) -> std::shared_ptr<const Host::Sprite> {
        const Host::Sprite* s = set->Find(name);
        // Only the first missing name is kept; reading goes on, and the whole package is refused
        // after the lists.
        if (!s && !lacking) lacking = true, missing = name;
        // The pointer aims at the sprite but shares ownership of its set, so a sprite held by a
        // record keeps the whole set alive.
        return s ? std::shared_ptr<const Host::Sprite>(set, s) : nullptr;
    };
    auto sprite = [&](const std::string& name) { return from(atlas, name); };
    // An absent list, or one that is not an array, counts as empty and is no error.
    auto list = [&](const char* name) { return j.contains(name) && j[name].is_array() ? j[name] : Json::array(); };
    auto package = std::make_unique<HUDPackageComponent>();
    for (const Json& t : list("textInfos")) {
        HUDTextInfo info;
        info.key = Field(t, "key");
        info.sprite = sprite(Field(t, "sprite"));
        package->textInfos.push_back(std::move(info));
    }
    for (const Json& i : list("imageInfos")) {
        HUDImageInfo info;
        info.key = Field(i, "key");
        if (i.contains("sprites") && i["sprites"].is_array())
            for (const Json& f : i["sprites"])
                info.sprites.push_back(sprite(f.is_string() ? f.get<std::string>() : ""));
        package->imageInfos.push_back(std::move(info));
    }
    for (const Json& b : list("progressInfos")) {
        HUDProgressInfo info;
        info.key = Field(b, "key");
        info.background = from(barAtlas, Field(b, "background"));
        info.progress = from(barAtlas, Field(b, "progress"));
        package->progressInfos.push_back(std::move(info));
    }
    if (lacking) return Refuse(error, prefab.name() + ": no sprite \"" + missing + "\"");
    const Json names = list("keyframeInfos");
    // The curve set is needed only when curves are named, so a package without them may leave it
    // out.
    if (!names.empty()) {
        auto curves = bundle.LoadAsset<Host::CurveSet>(Field(j, "curves"));
        if (!curves) return Refuse(error, prefab.name() + ": no curve set " + Field(j, "curves"));
        for (const Json& n : names) {
            const std::string name = n.is_string() ? n.get<std::string>() : "";
            const Host::AnimationCurve* curve = curves->Find(name);
            if (!curve) return Refuse(error, prefab.name() + ": no curve " + name);
            package->keyframeInfos.push_back({name, *curve});
        }
    }
    return package;
}

void HUDPackageComponent::InitialCanvases() const {
    HUDImageCanvas::Instance()->Initial(imageInfos);
    HUDProgressCanvas* bars = HUDProgressCanvas::Instance();
    // The order must be set before Initial, which copies it into the renderer it creates.
    bars->SortingOrder = 2;
    bars->Initial(progressInfos);
    HUDTextCanvas* texts = HUDTextCanvas::Instance();
    texts->SortingOrder = 3;
    texts->Initial(textInfos);
    // Registered last, because Initial on the text canvas empties its curves.
    for (const HUDKeyframeInfo& k : keyframeInfos) texts->RegisterCurve(k.name, k.curve);
}

}  // namespace Engine
