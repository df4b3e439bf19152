/*
 * Builds the set of ports a battle scene runs on. Lua, sound, the battle link and the actors' view
 * factories lead to working parts of the program; the other ports filled in here are null forms
 * that let the battle logic run without them. What a null form drops goes through Dropped, which
 * warns once per port and call, while calls such as Update, LateUpdate and Dispose do nothing
 * silently. The port objects are shared by the whole process, so sets handed out at different
 * times point at the same ones.
 */
#include "battle/ports/ProgramPorts.h"

#include "app/LuaManager.h"
#include "app/SoundManager.h"
#include "app/UIHelper.h"
#include "battle/ports/ActorViews.h"
#include "battle/ports/BattleAlert.h"
#include "engine/EngineLogger.h"
#include "net/battle/BattleLinkPort.h"
#include "presentation/ActorViewFactory.h"
#include "presentation/TrajectoryViews.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace Quor {
namespace {

// One warning per port and call for the whole process: the battle runs on without it.
void Dropped(std::string_view port, std::string_view call) {
    static std::set<std::string> seen;
    // The key is port and call joined by a dot, for example "assets.LoadHudPackage"; insert
    // reports false in `second` when the key is already there, which ends every repeat before it
    // logs.
    std::string key = std::string(port) + "." + std::string(call);
    if (!seen.insert(key).second) return;
    Engine::EngineLogger::LogWarningFormat("{0}: not built in this program, dropped", key);
}

// Converts by the alternative the variant holds. Each alternative needs its own overload: without
// the one for bool, a bool would silently be promoted to int and reach Lua as a number.
LuaBind::LuaValue ToLua(const LuaArg& arg) {
    struct V {
        LuaBind::LuaValue operator()(int v) const { return LuaBind::LuaValue(v); }
        LuaBind::LuaValue operator()(float v) const { return LuaBind::LuaValue(static_cast<double>(v)); }
        LuaBind::LuaValue operator()(bool v) const { return LuaBind::LuaValue(v); }
        LuaBind::LuaValue operator()(const std::string& v) const { return LuaBind::LuaValue(v); }
        LuaBind::LuaValue operator()(const std::vector<int>& v) const { return LuaBind::LuaValue(v); }
        LuaBind::LuaValue operator()(const std::vector<LuaVec3>& v) const { return LuaBind::LuaValue(v); }
    };
    return std::visit(V{}, arg);
}

struct UiLua final : ILuaSink {
    void CallLuaFunc(std::string_view name, const std::vector<LuaArg>& args) override {
        std::vector<LuaBind::LuaValue> values;
        values.reserve(args.size());
        for (const LuaArg& a : args) values.push_back(ToLua(a));
        UI::UIHelper::CallLuaFunc(name, values);
    }
    // Answers before returning, with the name passed as the single argument of
    // "UIManager.Command". Only a first result that is a Lua boolean true gives true; no manager,
    // no Lua state, a failed call, no results or another type, such as the number 1, all give
    // false.
    void CallLuaFuncResult(std::string_view name, const std::function<void(bool)>& result) override {
        bool answer = false;
        if (UI::LuaManager::HasInstance())
            if (LuaBind::LuaState* lua = UI::LuaManager::Instance()->lua()) {
                const LuaBind::LuaValue args[] = {LuaBind::LuaValue(std::string(name))};
                const auto results = lua->Call("UIManager.Command", args);
                answer = results && !results->empty() && (*results)[0].type() == LuaBind::LuaValue::Type::Boolean &&
                         (*results)[0].AsBoolean();
            }
        // Runs on every path, so a caller waiting for the answer gets it even when Lua is not up.
        if (result) result(answer);
    }
};

struct NullRenderer final : ISpriteRenderer {
    void Create() override {}
    void AddToLayer(std::string_view, std::string_view) override { Dropped("renderer", "AddToLayer"); }
    void LateUpdate(float) override {}
    void Dispose() override {}
};

// Deriving from IPostProcess, which is itself an IScenePool, lets one type fill both kinds of
// port. `name` is kept as a bare pointer, so it has to outlive the pool; string literals do.
struct NullPool final : IPostProcess {
    explicit NullPool(const char* name_) : name(name_) {}
    void Update(float) override {}
    void Dispose() override {}
    void Clear() override { Dropped(name, "Clear"); }
    const char* name;
};

struct NullAssets final : IBattleAssets {
    bool LoadHeroModel(std::string_view) override { return Drop("LoadHeroModel"); }
    bool LoadMonsterAtlas(std::string_view) override { return Drop("LoadMonsterAtlas"); }
    bool LoadEffectAtlas(std::string_view) override { return Drop("LoadEffectAtlas"); }
    bool LoadHudPackage() override { return Drop("LoadHudPackage"); }
    bool LoadBossIcons() override { return Drop("LoadBossIcons"); }
    // Reports false, which the preload reads as a missing model.
    static bool Drop(std::string_view call) {
        Dropped("assets", call);
        return false;
    }
};

struct NullCamera final : ICameraFitter {
    void CorrectInSize() override { Dropped("camera", "CorrectInSize"); }
    void PlayInAnimation() override { Dropped("camera", "PlayInAnimation"); }
    // No animation to wait for: the end of the battle goes on at once.
    void PlayOutAnimation(std::function<void()> done) override {
        Dropped("camera", "PlayOutAnimation");
        if (done) done();
    }
};

// The battle music and sound effects through the process's sound manager.
struct ProgramSound final : ISoundPlayer {
    // Without a sound manager the request is skipped, with no warning.
    void PlayMusic(int soundId) override {
        if (Engine::SoundManager::Instance) Engine::SoundManager::Instance->PlayMusic(soundId);
    }
    void PlayEffect(int soundId) override {
        if (Engine::SoundManager::Instance) Engine::SoundManager::Instance->PlayEffectWithoutLoop(soundId);
    }
};

// Makes no effect, so the actors keep none: a long battle holds no memory for effects nobody draws.
struct NullFx final : IFxManager {
    IFxEffect* CreatePlay(std::string_view, const Host::Vector3&, bool, bool, Engine::RenderLayer) override {
        // Effects are asked for every frame: the check costs nothing after the first.
        if (!logged) Dropped("fx", "CreatePlay");
        // Kept apart from the set in Dropped so that later calls skip building the key string,
        // which could allocate on each one.
        logged = true;
        return nullptr;
    }
    // Nothing to take back, since CreatePlay hands out only null.
    void Recycle(IFxEffect*) override {}
    bool logged = false;
};

struct NullAlert final : IBattleAlert {
    // The effect's name stands in the place of the call, so each different post-process name gets
    // a warning of its own.
    void AddPostProcess(std::string_view name, float) override { Dropped("alert", name); }
};

struct NullHud final : IBattleHud {
    void ShowText(std::string_view, const Host::Vector3&) override { Dropped("hud", "ShowText"); }
};

}  // namespace

BattleScenePorts ProgramPorts() {
    // Function statics, because the returned struct holds plain pointers: they stay valid after
    // this call and are the same on the next one, along with state such as the `logged` flag of
    // NullFx.
    static UiLua lua;
    static NullRenderer renderer;
    static NullPool effects("effects"), particles("particles"), postProcess("postProcess"), hudText("hudText"),
        hudProgress("hudProgress"), hudImage("hudImage"), uiEffects("uiEffects");
    static NullAssets assets;
    static NullCamera camera;
    static ProgramSound sound;
    static NullFx fx;
    static NullAlert alert;
    static NullHud hud;
    // Starts with every port null, so a port not assigned below stays null and does nothing.
    BattleScenePorts p;
    p.lua = &lua;
    p.renderer = &renderer;
    p.effects = &effects;
    p.particles = &particles;
    p.postProcess = &postProcess;
    p.hudText = &hudText;
    p.hudProgress = &hudProgress;
    p.hudImage = &hudImage;
    p.uiEffects = &uiEffects;
    p.assets = &assets;
    p.camera = &camera;
    p.sound = &sound;
    p.link = &NetDriver::BattleLinkPort::Program();
    p.fx = &fx;
    p.alert = &alert;
    p.hud = &hud;
    // Every actor gets the program's views: sprites for heroes and monsters, projectile and pitfall views.
    p.heroViews = &MakeHeroViews;
    p.monsterViews = &MakeMonsterViews;
    p.trajectoryViews = &Engine::MakeTrajectoryView;
    p.pitfallViews = &Engine::MakePitfallView;
    return p;
}

}  // namespace Quor
