#pragma once
// The game's UI client: hands the pause notice and commands to the Lua UI, restarts on its request.
#include "app/UIClient.h"
#include "gui/Types.h"
#include "lua/LuaState.h"
#include "lua/LuaValue.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Gui {
class GObject;
struct SpriteRef;
}  // namespace Gui

namespace Host {
struct Sprite;
}

namespace UI {

class UIGameClient : public UIClient {
public:
    ~UIGameClient() override;
    // "Main.Start", then holds "UIManager.Command" of the running state.
    void StartUpInner() override;
    // Drops the held command function: later commands are dropped, never called into a closed state.
    void Dispose() override;
    void OnApplicationPause(bool paused) override;
    // Loads the package's bundle ("uipanel/{name}.ui") at once and adds it, unless it is loaded.
    void AddPackageIfNot(const std::string& name) override;
    // Exported to Lua: restarts the start-up sequence without a callback.
    static void ReStartUp();

    // Calls the held "UIManager.Command" with `cmdId`, then `args`; `results`, when given, reads its
    // results. Dropped with a log line before "Main.Start" and after Dispose. False when dropped or
    // when the handler failed (logged).
    bool SendCommand(std::string_view cmdId, std::span<const LuaBind::LuaValue> args = {},
                     const LuaBind::ResultReader& results = {});

    // Battle inputs of the HUD. Each answers 0; with no battle (or no battle link) it logs and sends nothing.
    static int BuyBattleHero();
    static int SurrenderBattle();
    static int LaunchHeroSkill(int index);
    static int LaunchTalentSkill(int index);
    // Pattern 2 carries the camp in Data2; any other pattern leaves Data2 at 0.
    static void SelectAttackPattern(int pattern, int camp);
    static void SendExpression(int expressionId);
    static bool IsInBattle();
    static bool IsInBattleScene();
    static bool CheckLobbyConnect();
    static void LobbyConnectionSwitch(const std::string& host, int port);
    // A new random UUID as 32 lower-case hexadecimal digits.
    static std::string getUUID();
    static std::string getDeviceId();
    static void BattleGuideStepComplete(int step);
    // The running battle scene's head icon of the monster, or null outside a battle scene or for a
    // monster without one. What Lua is handed stays valid while the icon is in use.
    static const Host::Sprite* GetBossIcon(int monsterId);
    static const Gui::SpriteRef* GetBossIconTexture(int monsterId);
    // The map's boss-time text ("TextBoss" of the map model) as the battle camera shows it, in the UI
    // root's units; none outside a battle or without that text.
    static std::optional<Gui::Vec2> GetBossTimeTextLocalPos();
    // A screen point (pixels from the bottom left) in the UI root's units.
    static Gui::Vec2 ScreenToRootLocal(float x, float y);

    // The effects inside widgets, through UIEffects. A zero scale plays at (1, 1, 1).
    static void PlaySpineEffect(Gui::GObject& holder, const std::string& url, const std::string& action, bool loop);
    static void PlayParticleEffect(Gui::GObject& holder, const std::string& url, float x, float y, float z,
                                   const std::string& colour);
    static void StopParticleEffect(Gui::GObject& holder, bool clear);
    // A point flight "fx_dazhao_lizi" from holder to target for every active hero `heroId` of the own
    // camp (`isSelf`) or the other one: 0 when at least one started, 1 with no own summoner or no hero.
    static int PlaySuperSkillEffect(Gui::GObject& holder, Gui::GObject& target, int heroId, bool isSelf);
    // The safe area's height in window pixels: the whole window on the desktop.
    static double GetSafeAreaHeight();
    static void InviteCodeCopy(const std::string& text);
    static std::string InviteCodeParse();

    // Scene changes asked for by the Lua UI: each edits a clone of the default world context and
    // loads it. The battle starters are ignored while the current world is of the kind they start
    // (a networked or tutorial battle, or a direct battle); all but StartLobby send "CmdDestroyUI" first.
    static void StartLobby(const std::string& host, int port);
    // Needs the Lua tables "UserDataMgr.data.chief" (its "uid" is the connection token) and
    // "RoomDataMgr"; without them it logs an error and changes nothing.
    static void StartConnectBattle(const std::string& host, int port, int battleType);
    static void StartGuideBattle(int type);
    static void StartDirectBattle();
    static void StartUnloadBattle();
    static void StartGuideUnloadBattle(int type);

    // Exported to Lua: sends `jsonText` (a JSON object) on lobby route `route` (1 to 10000). False,
    // with an error line, for another route, a text that is no JSON object or no lobby link.
    static bool LobbyNetSend(int route, const std::string& jsonText);
    // A lobby message for the Lua UI: "UIManager.OnNetMsg"(route, JSON text), once the Lua client has
    // started.
    static void OnLobbyNetMsg(int route, const std::string& jsonText);

    // The tutorial battle's connection token; it never reaches a server.
    static constexpr const char* GuideToken = "pwlax";
    // The test server of direct battles is a setting (NetDriver::BattleTestSettings), by default a
    // developer's server on this machine.
    static constexpr int DirectBattleType = 1000;

    // The modal-wait resource the UI package shows while a request runs.
    static constexpr const char* ModalWaitingResource = "ui://0anhreylw9di22";

private:
    LuaBind::LuaFunction command_;
};

}  // namespace UI
