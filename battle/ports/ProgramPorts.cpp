#include "battle/ports/ProgramPorts.h"

#include "app/LuaManager.h"
#include "app/UIHelper.h"
#include "battle/ports/BattleAlert.h"
#include "battle/ports/LuaCommandSink.h"
#include "engine/EngineLogger.h"
#include "net/battle/BattleLinkPort.h"

#include <set>
#include <string>

namespace Quor {
namespace {

// One warning per port and call for the whole process: the battle runs on without it.
void Dropped(std::string_view port, std::string_view call) {
    static std::set<std::string> seen;
    std::string key = std::string(port) + "." + std::string(call);
    if (!seen.insert(key).second) return;
    Engine::EngineLogger::LogWarningFormat("{0}: not built in this program, dropped", key);
}

LuaBind::LuaValue ToLua(const LuaArg& arg) {
    struct V {
        LuaBind::LuaValue operator()(int v) const { return LuaBind::LuaValue(v); }
        LuaBind::LuaValue operator()(float v) const { return LuaBind::LuaValue(static_cast<double>(v)); }
        LuaBind::LuaValue operator()(bool v) const { return LuaBind::LuaValue(v); }
        LuaBind::LuaValue operator()(const std::string& v) const { return LuaBind::LuaValue(v); }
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
    void CallLuaFuncResult(std::string_view name, const std::function<void(bool)>& result) override {
        bool answer = false;
        if (UI::LuaManager::HasInstance())
            if (LuaBind::LuaState* lua = UI::LuaManager::Instance()->lua()) {
                const LuaBind::LuaValue args[] = {LuaBind::LuaValue(std::string(name))};
                const auto results = lua->Call("UIManager.Command", args);
                answer = results && !results->empty() && (*results)[0].type() == LuaBind::LuaValue::Type::Boolean &&
                         (*results)[0].AsBoolean();
            }
        if (result) result(answer);
    }
};

struct NullRenderer final : ISpriteRenderer {
    void Create() override {}
    void AddToLayer(std::string_view, std::string_view) override { Dropped("renderer", "AddToLayer"); }
    void LateUpdate(float) override {}
    void Dispose() override {}
};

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

struct NullSound final : ISoundPlayer {
    void PlayMusic(int) override { Dropped("sound", "PlayMusic"); }
};

// The actors' Lua commands, through the UI bridge. The bridge cannot build a Lua table yet, so a
// command with an integer array is dropped whole (logged once) rather than sent with fewer arguments.
struct UiLuaCommands final : ILuaCommandTarget {
    void OnLuaCommand(std::string_view name, const std::vector<LuaCmdArg>& args) override {
        std::vector<LuaBind::LuaValue> values;
        values.reserve(args.size());
        for (const LuaCmdArg& a : args) {
            if (const int* i = std::get_if<int>(&a)) {
                values.emplace_back(*i);
            } else if (const bool* b = std::get_if<bool>(&a)) {
                values.emplace_back(*b);
            } else {
                Dropped("lua", name);
                return;
            }
        }
        UI::UIHelper::CallLuaFunc(name, values);
    }
};

struct NullAlert final : IBattleAlert {
    void AddPostProcess(std::string_view name, float) override { Dropped("alert", name); }
};

struct NullHud final : IBattleHud {
    void ShowText(std::string_view, const Host::Vector3&) override { Dropped("hud", "ShowText"); }
};

}  // namespace

void InstallProgramSeams() {
    static UiLuaCommands commands;
    static NullAlert alert;
    static NullHud hud;
    LuaCommandSink::SetTarget(&commands);
    BattleAlert::SetTarget(&alert);
    BattleHud::SetTarget(&hud);
}

BattleScenePorts ProgramPorts() {
    static UiLua lua;
    static NullRenderer renderer;
    static NullPool effects("effects"), particles("particles"), postProcess("postProcess"), hudText("hudText"),
        hudProgress("hudProgress"), hudImage("hudImage"), uiEffects("uiEffects");
    static NullAssets assets;
    static NullCamera camera;
    static NullSound sound;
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
    return p;
}

}  // namespace Quor
