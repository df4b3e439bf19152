/*
 * Holds the one set of ports the battle runs against, and implements a recording set that writes
 * calls as text lines into a journal. RunningPorts hands out the set last given to
 * SetRunningPorts, or a default one when that is null. RecordingPorts owns its recorders inside
 * Impl and Ports gives out raw pointers to them, so the object must outlive their use. The
 * recorders share the caller's vector, which keeps calls to different ports in one order. The
 * effect pool fx is the exception: its plays stay in its own list, reached through Fx.
 */
#include "battle/ports/BattleScenePorts.h"

#include "battle/ports/ActorViews.h"
#include "battle/ports/BattleAlert.h"

#include <cstdio>
#include <memory>

namespace Quor {

namespace {
// Not owned: the struct given to SetRunningPorts has to stay alive until it is replaced or cleared
// with null.
const BattleScenePorts* running = nullptr;
}  // namespace

const BattleScenePorts& RunningPorts() {
    static const BattleScenePorts none;
    return running ? *running : none;
}

void SetRunningPorts(const BattleScenePorts* ports) { running = ports; }

std::string LuaArgText(const LuaArg& a) {
    struct V {
        std::string operator()(int v) const { return std::to_string(v); }
        std::string operator()(float v) const {
            char buf[32];
            // %g keeps six significant digits and drops trailing zeros: 1.5 gives "1.5" and 2.0
            // gives "2", where to_string would give "2.000000".
            std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
            return buf;
        }
        std::string operator()(bool v) const { return v ? "true" : "false"; }
        std::string operator()(const std::string& v) const { return v; }
        std::string operator()(const std::vector<int>& v) const {
            std::string text = "[";
            // The comma goes before each element but the first: {3, 5} becomes "[3,5]", and an
            // empty list "[]".
            for (std::size_t i = 0; i < v.size(); ++i) text += (i ? "," : "") + std::to_string(v[i]);
            return text + "]";
        }
        std::string operator()(const std::vector<LuaVec3>& v) const {
            std::string text = "[";
            for (std::size_t i = 0; i < v.size(); ++i) {
                // Three numbers of at most 12 characters, as in -1.17549e-38, with the brackets
                // and commas make 41 characters plus the terminator, so 64 is enough.
                char buf[64];
                std::snprintf(buf, sizeof buf, "%s(%g,%g,%g)", i ? "," : "", static_cast<double>(v[i][0]),
                              static_cast<double>(v[i][1]), static_cast<double>(v[i][2]));
                text += buf;
            }
            return text + "]";
        }
    };
    return std::visit(V{}, a);
}

namespace {

struct Journal {
    // The caller's vector, not a copy, so it must outlive the recorders.
    std::vector<std::string>& lines;
    void Add(std::string line) { lines.push_back(std::move(line)); }
};

struct Lua final : ILuaSink {
    Journal& j;
    RecordingPorts& owner;
    Lua(Journal& j_, RecordingPorts& o) : j(j_), owner(o) {}
    void CallLuaFunc(std::string_view name, const std::vector<LuaArg>& args) override {
        std::string line = "lua." + std::string(name);
        // Arguments follow the name with one space before each: 3 and true after "lua.F" give
        // "lua.F 3 true".
        for (const LuaArg& a : args) line += " " + LuaArgText(a);
        j.Add(line);
    }
    void CallLuaFuncResult(std::string_view name, const std::function<void(bool)>& result) override {
        j.Add("lua." + std::string(name) + "?");
        // Answers before returning, with the value luaAnswer has at this moment, so it can be
        // changed between calls; an empty callback is only journaled.
        if (result) result(owner.luaAnswer);
    }
};

struct Renderer final : ISpriteRenderer {
    Journal& j;
    explicit Renderer(Journal& j_) : j(j_) {}
    void Create() override { j.Add("renderer.Create"); }
    void AddToLayer(std::string_view layer, std::string_view model) override {
        j.Add("renderer.AddToLayer " + std::string(layer) + " " + std::string(model));
    }
    void LateUpdate(float) override { j.Add("renderer.LateUpdate"); }
    void Dispose() override { j.Add("renderer.Dispose"); }
};

// One type serves seven ports; the name given at construction tells their lines apart, as in
// "hudText.Clear".
struct Pool : IPostProcess {
    Journal& j;
    std::string name;
    Pool(Journal& j_, std::string n) : j(j_), name(std::move(n)) {}
    void Update(float) override { j.Add(name + ".Update"); }
    void Dispose() override { j.Add(name + ".Dispose"); }
    void Clear() override { j.Add(name + ".Clear"); }
};

struct Assets final : IBattleAssets {
    Journal& j;
    explicit Assets(Journal& j_) : j(j_) {}
    bool LoadHeroModel(std::string_view s) override { return Add("assets.Hero ", s); }
    bool LoadMonsterAtlas(std::string_view s) override { return Add("assets.Monster ", s); }
    bool LoadEffectAtlas(std::string_view s) override { return Add("assets.Effect ", s); }
    bool LoadHudPackage() override { return Add("assets.Hud", ""); }
    bool LoadBossIcons() override { return Add("assets.BossIcons", ""); }
    // Reports success for whatever is asked, so callers never see a failed load with these ports.
    bool Add(const char* what, std::string_view s) {
        j.Add(what + std::string(s));
        return true;
    }
};

struct Camera final : ICameraFitter {
    Journal& j;
    RecordingPorts& owner;
    Camera(Journal& j_, RecordingPorts& o) : j(j_), owner(o) {}
    void CorrectInSize() override { j.Add("camera.CorrectInSize"); }
    void PlayInAnimation() override { j.Add("camera.PlayInAnimation"); }
    void PlayOutAnimation(std::function<void()> done) override {
        j.Add("camera.PlayOutAnimation");
        // Kept and not called, so the zoom-out stays pending until someone runs zoomOutDone; a
        // second call replaces the first callback.
        owner.zoomOutDone = std::move(done);
    }
};

struct Sound final : ISoundPlayer {
    Journal& j;
    explicit Sound(Journal& j_) : j(j_) {}
    void PlayMusic(int id) override { j.Add("sound.PlayMusic " + std::to_string(id)); }
    void PlayEffect(int id) override { j.Add("sound.PlayEffect " + std::to_string(id)); }
};

struct Alert final : IBattleAlert {
    Journal& j;
    explicit Alert(Journal& j_) : j(j_) {}
    void AddPostProcess(std::string_view name, float arg) override {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", static_cast<double>(arg));
        j.Add("alert." + std::string(name) + " " + buf);
    }
};

struct Hud final : IBattleHud {
    Journal& j;
    explicit Hud(Journal& j_) : j(j_) {}
    // The position isn't journaled, so the same text at two places gives two equal lines.
    void ShowText(std::string_view text, const Host::Vector3&) override { j.Add("hud.ShowText " + std::string(text)); }
};

struct Link final : IBattleLink {
    Journal& j;
    explicit Link(Journal& j_) : j(j_) {}
    void SendRateDone() override { j.Add("link.SendRateDone"); }
    void Disconnect() override { j.Add("link.Disconnect"); }
    void ActiveClose() override { j.Add("link.ActiveClose"); }
    void StartHeartbeat() override { j.Add("link.StartHeartbeat"); }
    void StartUnloadBattle() override { j.Add("link.StartUnloadBattle"); }
    void SendSurrender() override { j.Add("link.SendSurrender"); }
    void SendExpression(int id) override { j.Add("link.SendExpression " + std::to_string(id)); }
    void SelectAttackPattern(int pattern, int camp) override {
        j.Add("link.SelectAttackPattern " + std::to_string(pattern) + " " + std::to_string(camp));
    }
    void SendBattlePM(std::string_view words) override { j.Add("link.SendBattlePM " + std::string(words)); }
};

}  // namespace

struct RecordingPorts::Impl {
    // Has to stay the first member: members are built in declaration order, and the recorders
    // below bind references to it in their constructors.
    Journal journal;
    Lua lua;
    Renderer renderer;
    Pool effects, particles, postProcess, hudText, hudProgress, hudImage, uiEffects;
    Assets assets;
    Camera camera;
    Sound sound;
    Link link;
    NullFxManager fx;
    Alert alert;
    Hud hud;
    Impl(std::vector<std::string>& lines, RecordingPorts& owner)
        : journal{lines},
          lua(journal, owner),
          renderer(journal),
          effects(journal, "effects"),
          particles(journal, "particles"),
          postProcess(journal, "postProcess"),
          hudText(journal, "hudText"),
          hudProgress(journal, "hudProgress"),
          hudImage(journal, "hudImage"),
          uiEffects(journal, "uiEffects"),
          assets(journal),
          camera(journal, owner),
          sound(journal),
          link(journal),
          alert(journal),
          hud(journal) {}
};

// The object is still being built when Impl gets the reference, which is fine because Impl only
// stores it; luaAnswer and zoomOutDone are first touched by later port calls.
RecordingPorts::RecordingPorts(std::vector<std::string>& journal) : impl(std::make_unique<Impl>(journal, *this)) {}

RecordingPorts::~RecordingPorts() = default;

BattleScenePorts RecordingPorts::Ports() {
    // The result is a copy, but SetRunningPorts keeps an address, so the caller has to hold it in
    // a variable that lives as long as it is running. uiFx keeps its default here; uiEffects is a
    // different port, one of the journaling pools.
    BattleScenePorts p;
    p.lua = &impl->lua;
    p.renderer = &impl->renderer;
    p.effects = &impl->effects;
    p.particles = &impl->particles;
    p.postProcess = &impl->postProcess;
    p.hudText = &impl->hudText;
    p.hudProgress = &impl->hudProgress;
    p.hudImage = &impl->hudImage;
    p.uiEffects = &impl->uiEffects;
    p.assets = &impl->assets;
    p.camera = &impl->camera;
    p.sound = &impl->sound;
    p.link = &impl->link;
    p.fx = &impl->fx;
    p.alert = &impl->alert;
    p.hud = &impl->hud;
    return p;
}

NullFxManager& RecordingPorts::Fx() { return impl->fx; }

}  // namespace Quor
