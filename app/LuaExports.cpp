/*
 * Binds C++ classes into a Lua state under the modules "Engine" and "UI", so that scripts can call
 * them. Three helpers each bind a group of classes, and RegisterEngineExports runs them on the
 * state it is given. Small converters sit between the two sides: dates and vectors are checked
 * field by field on the way in, and a bad one throws std::invalid_argument before the engine
 * function is called. Objects that can be replaced while Lua still holds a handle carry a
 * LiveCheck that compares the handle with the currently published instance. Nil arguments are
 * mapped by the lambdas around each call.
 */
#include "app/LuaExports.h"

#include "app/SDKManager.h"
#include "app/UIGameClient.h"
#include "app/UIHelper.h"
#include "app/UIInterface.h"
#include "engine/DateTime.h"
#include "engine/EngineLogger.h"
#include "engine/LocalDataManager.h"
#include "engine/Localization.h"
#include "engine/TimeUtils.h"
#include "engine/Utils.h"
#include "gui/GObject.h"
#include "host/Sprite.h"
#include "lua/LuaExport.h"
#include "lua/LuaState.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace UI {

namespace {

using Engine::DateTime;
using Engine::Utils;
using LuaBind::LuaTable;
using LuaBind::LuaValue;
using LuaBind::Record;
using TextList = std::optional<std::vector<std::string>>;

// These texts are the ones ToDate accepts for "kind", so a date that goes out to Lua and comes
// back keeps its kind. The default branch covers Unspecified as well as a value outside the enum.
const char* KindName(DateTime::Kind kind) {
    switch (kind) {
        case DateTime::Kind::Utc: return "Utc";
        case DateTime::Kind::Local: return "Local";
        default: return "Unspecified";
    }
}

// The keys are those ToDate reads, so scripts can hand a received table straight back, for example
// from GetDateTime to GetTimeStamp. Renaming a key here without changing ToDate would break that
// round trip.
Record ToRecord(const DateTime& date) {
    return Record{{{"year", date.year},
                   {"month", date.month},
                   {"day", date.day},
                   {"hour", date.hour},
                   {"min", date.minute},
                   {"sec", date.second},
                   {"msec", date.millisecond},
                   {"kind", KindName(date.kind)}}};
}

// An integer field in [lo, hi]; `fallback` when absent, or an error when there is none.
int DateField(const LuaTable& table, const char* key, int lo, int hi, std::optional<int> fallback) {
    const LuaValue value = table.Get(key);
    // A nil without a fallback is not returned here. Its type is neither Integer nor Number, so it
    // cannot pass the check for a whole number, and a missing required field ends as an error.
    if (value.IsNil() && fallback) return *fallback;
    const double number = value.AsNumber();
    // Lua may hold a whole number as a float, so 5.0 is accepted like 5, while 5.5 is refused. The
    // isfinite test is needed because infinity equals its own truncation and would otherwise count
    // as whole. A numeric text such as "5" is refused too, since its type is String.
    const bool whole =
        value.type() == LuaValue::Type::Integer ||
        (value.type() == LuaValue::Type::Number && std::isfinite(number) && std::trunc(number) == number);
    if (!whole) throw std::invalid_argument(std::string("date field '") + key + "' must be an integer");
    // The comparison is made on the double, before the cast. A value such as 1e20 is refused here,
    // where converting it to int first would be undefined behaviour.
    if (number < lo || number > hi) throw std::invalid_argument(std::string("date field '") + key + "' out of range");
    return static_cast<int>(number);
}

// DateField throws on the first bad field, so a partly filled date never leaves this function.
// Each call passes the allowed range and either a default or nullopt, which marks the field as
// required.
DateTime ToDate(const LuaTable& table) {
    DateTime date;
    date.year = DateField(table, "year", 1, 9999, std::nullopt);
    date.month = DateField(table, "month", 1, 12, std::nullopt);
    date.day = DateField(table, "day", 1, 31, std::nullopt);
    date.hour = DateField(table, "hour", 0, 23, 0);
    date.minute = DateField(table, "min", 0, 59, 0);
    date.second = DateField(table, "sec", 0, 59, 0);
    date.millisecond = DateField(table, "msec", 0, 999, 0);
    const LuaValue kind = table.Get("kind");
    // The type is tested before AsString is called, so a number or a table given as kind reaches
    // the final throw. The texts must match exactly: "utc" is refused.
    if (kind.IsNil() || (kind.type() == LuaValue::Type::String && kind.AsString() == "Local"))
        date.kind = DateTime::Kind::Local;
    else if (kind.type() == LuaValue::Type::String && kind.AsString() == "Utc")
        date.kind = DateTime::Kind::Utc;
    else if (kind.type() == LuaValue::Type::String && kind.AsString() == "Unspecified")
        date.kind = DateTime::Kind::Unspecified;
    else
        throw std::invalid_argument("date field 'kind' must be \"Local\", \"Utc\" or \"Unspecified\"");
    return date;
}

// The name of the argument goes into the error text, so a script calling AngleVector360 with a bad
// second vector sees "to.y must be a number" and knows which table to look at.
Host::Vector3 ToVector(const LuaTable& table, const char* name) {
    float parts[3] = {};
    const char* keys[3] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i) {
        const LuaValue value = table.Get(keys[i]);
        // Unlike the time of day in a date, a coordinate has no default: a missing key reads as
        // nil, which fails this test. A flat vector must still give z = 0.
        if (value.type() != LuaValue::Type::Integer && value.type() != LuaValue::Type::Number)
            throw std::invalid_argument(std::string(name) + "." + keys[i] + " must be a number");
        const double number = value.AsNumber();
        // The limit is tested on the double because the engine vector holds floats. For example,
        // 1e39 is finite as a double but beyond the largest float, about 3.4e38, so it is refused
        // before the narrowing cast.
        if (!std::isfinite(number) || std::fabs(number) > std::numeric_limits<float>::max())
            throw std::invalid_argument(std::string(name) + "." + keys[i] + " out of range");
        parts[i] = static_cast<float>(number);
    }
    return Host::Vector3(parts[0], parts[1], parts[2]);
}

// Turns an absent list into a null pointer and a present one into a pointer to the vector inside
// the optional. The result is borrowed: it is valid only while that TextList lives, which the
// lambdas below ensure by holding the list as their own parameter for the whole call.
const std::vector<std::string>* ListOf(const TextList& list) { return list ? &*list : nullptr; }

// Binds the static helpers of Utils. A name registered twice has two forms: one takes a single
// text, the other a list with an index. For a nil text the lambda answers by itself with false or
// zero and never calls Utils; a nil list is passed on as a null pointer, so Utils decides the
// result.
void ExportUtils(LuaBind::LuaState& lua) {
    lua.ExportModule("Engine")
        .Class<Utils>("Utils")
        .Function("IsLoadLuaFromAssetBundle", &Utils::IsLoadLuaFromAssetBundle)
        .Function("IsLoadUIFromAssetBundle", &Utils::IsLoadUIFromAssetBundle)
        // The text forms take nil as the null text; the list forms a nil list as the null list.
        .Function("GetBool",
                  [](std::optional<std::string> text) { return text && Utils::GetBool(std::string_view(*text)); })
        .Function("GetBool", [](TextList list, int index) { return Utils::GetBool(ListOf(list), index); })
        .Function("GetUInt",
                  [](std::optional<std::string> text) { return text ? Utils::GetUInt(std::string_view(*text)) : 0u; })
        .Function("GetInt",
                  [](std::optional<std::string> text) { return text ? Utils::GetInt(std::string_view(*text)) : 0; })
        .Function("GetInt", [](TextList list, int index) { return Utils::GetInt(ListOf(list), index); })
        .Function("GetLong",
                  [](std::optional<std::string> text) {
                      return text ? Utils::GetLong(std::string_view(*text)) : std::int64_t{0};
                  })
        .Function("GetLong", [](TextList list, int index) { return Utils::GetLong(ListOf(list), index); })
        .Function(
            "GetFloat",
            [](std::optional<std::string> text) { return text ? Utils::GetFloat(std::string_view(*text)) : 0.0f; })
        .Function("GetFloat", [](TextList list, int index) { return Utils::GetFloat(ListOf(list), index); })
        .Function("GetString", [](TextList list, int index) { return Utils::GetString(ListOf(list), index); })
        .Function("AngleVector360",
                  [](const LuaTable& from, const LuaTable& to) {
                      return Utils::AngleVector360(ToVector(from, "from"), ToVector(to, "to"));
                  })
        // The out parameters come back as results: name, path.
        .Function("GetResName",
                  [](const std::string& strName) {
                      std::string name, path;
                      Utils::GetResName(strName, name, path);
                      return std::make_tuple(name, path);
                  })
        .Function("GetDateTime", [](int stamp) { return ToRecord(Utils::GetDateTime(stamp)); })
        .Function("GetTimeStamp", [](const LuaTable& date) { return Utils::GetTimeStamp(ToDate(date)); })
        .Function("GetLocalTimeWithDateTime", []() { return ToRecord(Utils::GetLocalTimeWithDateTime()); })
        .Function("GetLocalTimeWithTimeStamp", &Utils::GetLocalTimeWithTimeStamp)
        // The ref parameters go in and come back after the result: ok, key, value.
        .Function("GetSplitStringByLast",
                  [](const std::string& src, const std::string& split, std::optional<std::string> key,
                     std::optional<std::string> value) {
                      // Lua has no character type, so the separator arrives as a string. The size
                      // is counted in bytes: an empty text is refused, and so is a single
                      // non-ASCII character in UTF-8, which takes two bytes or more.
                      if (split.size() != 1) throw std::invalid_argument("the split character must be one character");
                      // The working copies start from the caller's values, so whatever the call
                      // leaves alone comes back as it went in. A nil starts as the empty text
                      // because the C++ side needs a real string to refer to.
                      std::string k = key.value_or(""), v = value.value_or("");
                      const bool found = Utils::GetSplitStringByLast(src, split[0], k, v);
                      // Outputs are only ever set to non-empty texts, so an empty one left a nil untouched.
                      if (key || !k.empty()) key = k;
                      // Example: with key nil and value "x", and a call that sets neither, k is
                      // still empty, so key stays nil, while value is given "x" again. Without the
                      // two conditions, a nil would come back to Lua as an empty text.
                      if (value || !v.empty()) value = v;
                      return std::make_tuple(found, key, value);
                  })
        .Function("ToolSet_InitRandSeed", &Utils::ToolSet_InitRandSeed)
        .Function("ToolSet_GetRand", &Utils::ToolSet_GetRand)
        .Function("ToolSet_RandDiscard", &Utils::ToolSet_RandDiscard)
        .Function("TOOLUnCompress", &Utils::TOOLUnCompress);
}

// Binds the time, local data, SDK and language classes. TimeUtils and Localization are reached
// through plain functions and a property. LocalDataManager and SDKManager are objects: a script
// reads Instance first and then calls methods on that handle.
void ExportSettings(LuaBind::LuaState& lua) {
    using Engine::LocalDataManager;
    // The getter runs on each read and builds a new table, so a script that changes the table it
    // received does not change the engine's initTime.
    lua.ExportModule("Engine")
        .Class<Engine::TimeUtils>("TimeUtils")
        .Property("initTime", []() { return ToRecord(Engine::TimeUtils::initTime()); })
        .Function("GetCurrSystemTime", &Engine::TimeUtils::GetCurrSystemTime);

    // The game instance owns the manager and never tells Lua when it goes: a handle is good while
    // its manager is still the published one.
    lua.ExportModule("Engine")
        .Class<LocalDataManager>("LocalDataManager")
        .LiveCheck([](const LocalDataManager* manager) { return manager == LocalDataManager::Instance; })
        .Property("Instance", []() { return LocalDataManager::Instance; })
        .Method("LoadSetting", &LocalDataManager::LoadSetting)
        .Method("SaveSetting", &LocalDataManager::SaveSetting)
        // A nil value is stored as the empty text, as a missing value is written.
        .Method("AddLocalData",
                [](LocalDataManager& manager, const std::string& key, std::optional<std::string> value) {
                    // The form without `save` leaves that choice to the C++ side, while the other
                    // form passes the script's flag on. Both must map nil in the same way, or the
                    // stored text would depend on which form a script used.
                    return manager.AddLocalData(key, value.value_or(""));
                })
        .Method("AddLocalData", [](LocalDataManager& manager, const std::string& key, std::optional<std::string> value,
                                   bool save) { return manager.AddLocalData(key, value.value_or(""), save); })
        .Method("GetLocalDataStr",
                [](LocalDataManager& manager, const std::string& key) { return manager.GetLocalDataStr(key); })
        .Method("Clear", &LocalDataManager::Clear);

    // The game instance owns the facade; a handle is good while it is still the published one.
    using Engine::SDKManager;
    // IsPC has a getter and a setter, so scripts can assign it as well as read it. Instance has
    // only a getter: the published manager is chosen by C++, and reading it yields whatever is
    // published at that moment.
    lua.ExportModule("Engine")
        .Class<SDKManager>("SDKManager")
        .LiveCheck([](const SDKManager* manager) { return manager == SDKManager::Instance; })
        .Property("Instance", []() { return SDKManager::Instance; })
        .Field(
            "IsPC", [](SDKManager& m) { return m.IsPC; }, [](SDKManager& m, bool pc) { m.IsPC = pc; })
        .Method("SetCrashTag", &SDKManager::SetCrashTag)
        .Method("SetUserInfo", &SDKManager::SetUserInfo)
        .Method("LoadBytes", [](SDKManager& m, const std::string& path) { return m.LoadBytes(path); })
        .Method("CurrentCultureName", &SDKManager::CurrentCultureName)
        .Method("Login", &SDKManager::Login)
        .Method("SubmitRoleInfo", &SDKManager::SubmitRoleInfo)
        .Method("Logout", &SDKManager::Logout)
        .Method("Log", &SDKManager::Log)
        .Method("SetUser", &SDKManager::SetUser)
        .Method("Pay", &SDKManager::Pay);

    // The lambda around SetLanguage returns nothing, so a script that wants to know the language
    // in force has to call GetLanguage afterwards.
    lua.ExportModule("Engine")
        .Class<Engine::Localization>("Localization")
        .Function("GetLanguage", &Engine::Localization::GetLanguage)
        .Function("SetLanguage", [](const std::string& language) { Engine::Localization::SetLanguage(language); })
        .Function("GetSystemLanguage", &Engine::Localization::GetSystemLanguage);
}

// Binds the client of the UI, its base class, sprites and the logging functions. Most of
// UIGameClient is exported as static functions that need no handle; the entries after its
// LiveCheck are methods, called on the object that Instance gives.
void ExportShell(LuaBind::LuaState& lua) {
    // Instance is null when no client is published, and also when the published one is not a
    // UIGameClient; the UIClient export below still returns it in that second case. LoginGame
    // ignores its argument and runs the same Lua command as LoginScene::StartPlay. Several methods
    // further down take a client they do not use: the C++ functions are static, but scripts call
    // them in the object form, so the parameter is there to receive self.
    lua.ExportModule("UI")
        .Class<UIGameClient>("UIGameClient")
        .Property("Instance", []() { return dynamic_cast<UIGameClient*>(UIClient::Instance); })
        .Function("ReStartUp", &UIGameClient::ReStartUp)
        .Function("LoginGame", [](LuaValue) { UIHelper::CallLuaFunc(UIHelper::CmdStartLogin); })
        .Function("StartLobby", &UIGameClient::StartLobby)
        .Function("StartConnectBattle", &UIGameClient::StartConnectBattle)
        .Function("StartGuideBattle", &UIGameClient::StartGuideBattle)
        .Function("StartDirectBattle", &UIGameClient::StartDirectBattle)
        .Function("StartUnloadBattle", &UIGameClient::StartUnloadBattle)
        .Function("StartGuideUnloadBattle", &UIGameClient::StartGuideUnloadBattle)
        .Function("LobbyNetSend", &UIGameClient::LobbyNetSend)
        .Function("CheckLobbyConnect", &UIGameClient::CheckLobbyConnect)
        .Function("LobbyConnectionSwitch", &UIGameClient::LobbyConnectionSwitch)
        .Function("getUUID", &UIGameClient::getUUID)
        .Function("getDeviceId", &UIGameClient::getDeviceId)
        .Function("IsInBattle", &UIGameClient::IsInBattle)
        .Function("IsInBattleScene", &UIGameClient::IsInBattleScene)
        .Function("BuyBattleHero", &UIGameClient::BuyBattleHero)
        .Function("SurrenderBattle", &UIGameClient::SurrenderBattle)
        .Function("LaunchHeroSkill", &UIGameClient::LaunchHeroSkill)
        .Function("LaunchTalentSkill", &UIGameClient::LaunchTalentSkill)
        // The pattern alone selects camp 0.
        .Function("SelectAttackPattern", [](int pattern) { UIGameClient::SelectAttackPattern(pattern, 0); })
        .Function("SelectAttackPattern", &UIGameClient::SelectAttackPattern)
        .Function("SendExpression", &UIGameClient::SendExpression)
        .Function("BattleGuideStepComplete", &UIGameClient::BattleGuideStepComplete)
        .Function("GetBossIcon", &UIGameClient::GetBossIcon)
        .Function("GetBossIconTexture", &UIGameClient::GetBossIconTexture)
        .Function("GetBossTimeTextLocalPos",
                  []() -> std::optional<LuaBind::Record> {
                      const auto p = UIGameClient::GetBossTimeTextLocalPos();
                      // An empty result is kept apart from a real position: the script can tell
                      // "no position" from a point at x = 0, y = 0. Callers in Lua must therefore
                      // test the result before reading its fields.
                      if (!p) return std::nullopt;
                      return LuaBind::Record{{{"x", static_cast<double>(p->x)}, {"y", static_cast<double>(p->y)}}};
                  })
        // The client lives for the process but is replaced at a restart: a handle is good while its
        // client is the published one.
        .LiveCheck([](const UIGameClient* client) { return client && client == UIClient::Instance; })
        .Method("AddPackageIfNot", [](UIGameClient& client, const std::string& name) { client.AddPackageIfNot(name); })
        .Method("GetSafeAreaHeight", [](UIGameClient&) { return UIGameClient::GetSafeAreaHeight(); })
        .Method("InviteCodeCopy", [](UIGameClient&, const std::string& text) { UIGameClient::InviteCodeCopy(text); })
        .Method("InviteCodeParse", [](UIGameClient&) { return UIGameClient::InviteCodeParse(); })
        .Method("PlaySpineEffect",
                [](UIGameClient&, Gui::GObject& holder, const std::string& url, const std::string& action, bool loop) {
                    UIGameClient::PlaySpineEffect(holder, url, action, loop);
                })
        .Method("PlayParticleEffect",
                [](UIGameClient&, Gui::GObject& holder, const std::string& url, float x, float y, float z,
                   const std::string& colour) { UIGameClient::PlayParticleEffect(holder, url, x, y, z, colour); })
        .Method("StopParticleEffect", [](UIGameClient&, Gui::GObject& holder,
                                         bool clear) { UIGameClient::StopParticleEffect(holder, clear); })
        .Method("PlaySuperSkillEffect",
                [](UIGameClient&, Gui::GObject& holder, Gui::GObject& target, int heroId, bool isSelf) {
                    return UIGameClient::PlaySuperSkillEffect(holder, target, heroId, isSelf);
                });
    // The name is the one thing of a sprite exported here. It is a method, so scripts write
    // sprite:GetName() and not sprite.name.
    lua.ExportModule("UI").Class<Host::Sprite>("Sprite").Method("GetName",
                                                                [](Host::Sprite& sprite) { return sprite.name; });
    // This is the same published object as UIGameClient.Instance, seen as its base class and
    // without the cast. RemovePackage is bound here and not among the methods of UIGameClient.
    lua.ExportModule("UI")
        .Class<UIClient>("UIClient")
        .LiveCheck([](const UIClient* client) { return client && client == UIClient::Instance; })
        .Property("Instance", []() { return UIClient::Instance; })
        .Method("AddPackageIfNot", [](UIClient& client, const std::string& name) { client.AddPackageIfNot(name); })
        .Method("RemovePackage", [](UIClient& client, const std::string& name) { client.RemovePackage(name); })
        // (self, name, onComplete); the completion may be nil.
        .RawFunction("AddPackageAsyncIfNot", [](LuaBind::CallContext& call) {
            // Arguments count from 0, and self is optional. In client:AddPackageAsyncIfNot("Main",
            // fn) the handle is argument 0, so the name is 1 and the function 2. In
            // UIClient.AddPackageAsyncIfNot("Main", fn) there is no handle, so they are 0 and 1.
            const int first = call.KindOf(0) == LuaBind::CallContext::Kind::Handle ? 1 : 0;
            const std::string name = call.ToString(first);
            std::function<void()> done;
            // Nil is an argument passed as nil and None one that was left out. Both have to be
            // tested, since either leaves `done` empty; ToFunction is called only when something
            // was really given.
            if (call.KindOf(first + 1) != LuaBind::CallContext::Kind::Nil &&
                call.KindOf(first + 1) != LuaBind::CallContext::Kind::None) {
                // The Lua function is captured by copy, because the completion may run after this
                // call has returned and its local variables are gone. It is called without
                // arguments, and its result is dropped.
                LuaBind::LuaFunction fn = call.ToFunction(first + 1);
                done = [fn] { fn.Call(); };
            }
            // The work goes to the published client and not to the handle in argument 0, since the
            // form without self has no handle at all. The test comes first because there may be no
            // client at that moment.
            if (!UIClient::Instance) throw std::runtime_error("AddPackageAsyncIfNot: no UI client");
            UIClient::Instance->AddPackageAsyncIfNot(name, std::move(done));
            return 0;
        });
    // GetFPS and GetPing come from UIInterface, but the three logging functions go straight to
    // EngineLogger, so script messages land in the same log as those of the engine.
    lua.ExportModule("UI")
        .Class<UIInterface>("UIInterface")
        .Function("GetFPS", &UIInterface::GetFPS)
        .Function("GetPing", &UIInterface::GetPing)
        .Function("Log", [](const std::string& text) { Engine::EngineLogger::Log(text); })
        .Function("LogWarning", [](const std::string& text) { Engine::EngineLogger::LogWarning(text); })
        .Function("LogError", [](const std::string& text) { Engine::EngineLogger::LogError(text); });
}

}  // namespace

// LuaManager::Init calls this right after making the state and before any script bundle is loaded,
// so the classes are already there when "Main" is required. A new state starts without them, so
// each one needs its own call.
void RegisterEngineExports(LuaBind::LuaState& lua) {
    ExportUtils(lua);
    ExportSettings(lua);
    ExportShell(lua);
}

}  // namespace UI
