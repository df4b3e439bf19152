/*
 * Plays spine, particle and super-skill effects inside UI widgets behind one replaceable
 * interface. Until a player is set, a fallback drops requests and logs them. The real player
 * passes spine and particle requests to two managers built on HostedEffects, which instantiates a
 * prefab, wraps it in the holder's graph and records the url as the wrapper's name. Later calls
 * find the object again through that wrapper, so the widget itself remembers what it shows.
 * Super-skill effects go to the battle effect manager instead, with data taken from the live hero.
 */
#include "app/UIEffects.h"

#include "battle/actors/Hero.h"
#include "battle/actors/HeroCollection.h"
#include "engine/EngineLogger.h"
#include "engine/battleworld/BattleEntity.h"
#include "gui/GObject.h"
#include "gui/GRoot.h"
#include "host/Asset.h"
#include "host/Files.h"
#include "host/HtmlColor.h"
#include "host/ParticleSystem.h"
#include "host/SkeletonAnimation.h"
#include "host/Transform.h"
#include "presentation/UIWrapEffect.h"

#include <algorithm>

namespace UI {
namespace {

class NullUIEffects : public IUIEffects {
public:
    void PlaySpine(Gui::GObject&, const std::string& url, const std::string&, bool) override {
        Drop(spine_, "PlaySpineEffect", url);
    }
    void PlayParticle(Gui::GObject&, const std::string& url, const std::array<float, 3>&, const std::string&) override {
        Drop(particle_, "PlayParticleEffect", url);
    }
    void StopParticle(Gui::GObject&, bool) override { Drop(stop_, "StopParticleEffect", ""); }
    void PlaySuperPoint(Gui::GObject&, Gui::GObject&, int, const std::string& path) override {
        Drop(super_, "PlaySuperSkillEffect", path);
    }

private:
    // Each kind of request passes its own flag, so the first drop of each kind is logged and
    // repeats stay quiet.
    static void Drop(bool& logged, const char* what, const std::string& url) {
        if (logged) return;
        logged = true;
        Engine::EngineLogger::LogWarningFormat("{0}: no UI effect player, {1} dropped", what, url);
    }
    bool spine_ = false, particle_ = false, stop_ = false, super_ = false;
};

NullUIEffects nullEffects;
// A plain pointer that owns nothing: whoever sets a player must clear or replace it before
// destroying that player. Setting null brings the fallback back.
IUIEffects* current = nullptr;

}  // namespace

IUIEffects& UIEffects::Instance() { return current ? *current : nullEffects; }

void UIEffects::Set(IUIEffects* effects) { current = effects; }

}  // namespace UI

namespace UI {
namespace {

template <class T>
void ForEachInTree(Host::Transform* node, const std::function<void(T&)>& visit) {
    // Parent first, then children depth-first. The walk has no early exit, so a caller wanting one
    // match must ignore the rest.
    for (const auto& component : node->gameObject()->components())
        if (auto* t = dynamic_cast<T*>(component.get())) visit(*t);
    for (Host::Transform* child : node->children()) ForEachInTree(child, visit);
}

// Undo the UI root's scale so a template keeps its authored size in the widget.
Host::Vector3 ModelScale() {
    const Gui::GRoot& root = Gui::GRoot::inst();
    // With a root height of 2000 and a scale of 2, h is 2 and the result is 1 / 2 / 2 = 0.25 on x
    // and y. A zero or negative height or scale counts as 1, which avoids dividing by zero.
    const float h = root.height() > 0 ? root.height() / 1000.0f : 1.0f;
    const float sx = root.scaleX > 0 ? root.scaleX : 1.0f, sy = root.scaleY > 0 ? root.scaleY : 1.0f;
    return {1.0f / sx / h, 1.0f / sy / h, 1.0f};
}

}  // namespace

Host::GameObject* HostedEffects::Hosted(Gui::GObject& holder, std::string* url) {
    auto* graph = dynamic_cast<Gui::GGraph*>(&holder);
    Gui::GoWrapper* wrapper = graph ? graph->wrapper() : nullptr;
    // Null also covers a holder that is not a graph. In both cases the caller's url is left as it
    // was.
    if (!wrapper) return nullptr;
    if (url) *url = wrapper->name();
    return wrapper->wrapTarget();
}

Host::GameObject* HostedEffects::CreateHolderEffect(const std::string& url, Gui::GObject& holder) {
    auto* graph = dynamic_cast<Gui::GGraph*>(&holder);
    // Names from Lua: bundle names only, never a way out of the effect folder.
    if (!graph || !Host::IsSafeRelativePath(url)) {
        Engine::EngineLogger::LogErrorFormat("UI effect {0}: not a safe effect name", url);
        return nullptr;
    }
    // A missing template source or an unknown name gives null without a log entry, and the holder
    // is left untouched.
    const std::shared_ptr<const Host::Prefab> prefab = templates_ ? templates_(url) : nullptr;
    if (!prefab) return nullptr;
    Host::GameObject* object = prefab->Instantiate();
    object->transform()->SetLocalPosition({0, 0, 0});
    object->transform()->SetLocalScale(ModelScale());
    // The url becomes the wrapper's name, which Hosted hands back and ParticleManager::Play
    // compares to decide between reuse and replacement.
    graph->SetNativeObject(std::make_unique<Gui::GoWrapper>(url, object));
    effects.push_back(object);
    return object;
}

void HostedEffects::Destroy(Host::GameObject* object) {
    if (!object) return;
    // Taken off the list before it is destroyed, so the list keeps no pointer to a dead object.
    effects.erase(std::remove(effects.begin(), effects.end(), object), effects.end());
    Host::GameObject::Destroy(object);
}

void HostedEffects::Stop(Gui::GObject& holder) {
    if (Host::GameObject* object = Hosted(holder)) object->SetActive(false);
}

void HostedEffects::Stop(Gui::GObject& holder, bool clear) {
    Host::GameObject* object = Hosted(holder);
    if (!object) return;
    if (!clear) {
        // Only hidden: the object stays in the wrapper, and the next Play switches it on again
        // instead of instantiating.
        object->SetActive(false);
        return;
    }
    Destroy(object);
    // The wrapper itself stays but must forget the destroyed object. Hosted then returns null, and
    // the next Play creates a new effect.
    if (auto* graph = dynamic_cast<Gui::GGraph*>(&holder); graph && graph->wrapper())
        graph->wrapper()->SetWrapTarget(nullptr);
}

void ParticleManager::Play(Gui::GObject& holder, const std::string& url, const std::array<float, 3>& scale,
                           const std::string& colour) {
    std::string hostedUrl;
    Host::GameObject* object = Hosted(holder, &hostedUrl);
    if (!object) {
        object = CreateHolderEffect(url, holder);
    } else if (hostedUrl == url) {
        // Same effect as before: it is switched back on, and the loop below restarts just those
        // systems that are not playing.
        object->SetActive(true);
    } else {
        Destroy(object);
        object = CreateHolderEffect(url, holder);
    }
    if (!object) return;
    Host::Color start;
    // An empty or unparsable colour leaves the start colours alone.
    const bool tint = !colour.empty() && Host::ParseHtmlColor(colour, start);
    // A scale of {1, 1, 1} means "leave it". Other values replace each system's local scale and
    // are not multiplied into it, so playing again doesn't make the effect grow.
    const bool scaled = scale != std::array<float, 3>{1, 1, 1};
    ForEachInTree<Host::ParticleSystem>(object->transform(), [&](Host::ParticleSystem& ps) {
        if (scaled) ps.transform()->SetLocalScale({scale[0], scale[1], scale[2]});
        if (!ps.isPlaying()) ps.Play();
        if (tint) ps.SetStartColor(start);
    });
}

void SpineManager::Play(Gui::GObject& holder, const std::string& url, const std::string& action, bool loop) {
    Host::GameObject* object = Hosted(holder);
    if (object) {
        object->SetActive(true);
    } else {
        object = CreateHolderEffect(url, holder);
    }
    if (!object) return;
    Host::TimedSkeletonAnimation* skeleton = nullptr;
    ForEachInTree<Host::TimedSkeletonAnimation>(object->transform(), [&](Host::TimedSkeletonAnimation& s) {
        // Keeps the first skeleton in tree order and passes over later ones.
        if (!skeleton) skeleton = &s;
    });
    if (!skeleton) return;
    // Pose and tracks are reset first, so nothing of the previous action shows through in the new
    // one.
    skeleton->SetToSetupPose();
    skeleton->ClearTracks();
    if (!skeleton->SetAnimation(0, action, loop))
        Engine::EngineLogger::LogErrorFormat("Spine {0} has no animation {1}", url, action);
    // One handler however often a one-shot is played: each completion reaches Lua once.
    skeleton->RemoveCompleteHandlers();
    // A looping play has just lost any handler left by an earlier one-shot and gets none of its
    // own, so its rounds are not reported to Lua. The handler holds a copy of the callback and
    // does not depend on this manager staying alive.
    if (!loop)
        skeleton->AddCompleteHandler([lua = lua_](const std::string& animation) {
            if (lua) lua(animation);
        });
}

// The battle effect manager is held by reference and has to outlive this object. The template
// source is shared by both managers.
ProgramUIEffects::ProgramUIEffects(Engine::UIWrapEffectManager& battleEffects, HostedEffects::TemplateSource templates,
                                   SpineManager::LuaCommand lua)
    : particles(templates), spines(templates, std::move(lua)), battleEffects_(battleEffects) {}

void ProgramUIEffects::PlaySpine(Gui::GObject& holder, const std::string& url, const std::string& action, bool loop) {
    spines.Play(holder, url, action, loop);
}

void ProgramUIEffects::PlayParticle(Gui::GObject& holder, const std::string& url, const std::array<float, 3>& scale,
                                    const std::string& colour) {
    particles.Play(holder, url, scale, colour);
}

void ProgramUIEffects::StopParticle(Gui::GObject& holder, bool clear) { particles.Stop(holder, clear); }

void ProgramUIEffects::PlaySuperPoint(Gui::GObject& holder, Gui::GObject& target, int heroInstanceId,
                                      const std::string& path) {
    Engine::BattleEntity* world = Engine::BattleEntity::Instance();
    if (!world) return;
    // Only the instance id is known, so camp 0 is searched and then camp 1, and the first active
    // match wins. Without a battle world or a matching hero nothing is played.
    for (int camp = 0; camp < 2; ++camp)
        if (const Quor::Hero* hero = world->Heroes().FindActiveEntityByInstanceId(camp, heroInstanceId)) {
            battleEffects_.PlaySuperPointFX(holder, target, hero->Pos.ToVector3(), hero->StarLevel, hero->IsOwnCamp(),
                                            path);
            return;
        }
}

}  // namespace UI
