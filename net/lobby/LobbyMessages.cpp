/*
 * Turns lobby JSON into typed records and acts on them, and builds the JSON bodies that go out. A
 * factory picks a receiver by route; its Read fills the receiver's own record and its Process
 * later acts on that record, so Process relies on a Read that succeeded. Senders work the same way
 * in reverse: Build keeps the payload and Send copies it into the frame. Routes without a receiver
 * or sender of their own pass through to Lua. An accepted handshake is what installs the schema
 * tables, starts the heartbeat and sends the acknowledgement.
 */
#include "net/lobby/LobbyMessages.h"

#include "app/UIGameClient.h"
#include "app/UIHelper.h"
#include "engine/EngineLauncher.h"
#include "engine/EngineLogger.h"
#include "engine/world/World.h"
#include "net/NetSystem.h"
#include "net/codec/LobbyMsg.h"
#include "net/lobby/LobbyConnection.h"
#include "net/messages/BaseStructRecv.h"
#include "net/messages/BaseStructSend.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace GameMsg {
namespace {

constexpr std::string_view kRequired = NetDriver::kRequiredMissing;

// Strings come back without quotes and other values as compact JSON, so 5 gives "5" and null gives
// "null". The replace handler swaps invalid UTF-8 for a substitute character, where the default
// handler would throw.
std::string Text(const JsonObject& value) {
    if (value.is_string()) return value.get<std::string>();
    return value.dump(-1, ' ', false, JsonObject::error_handler_t::replace);
}

// A JSON number, boolean or numeric text as a 32-bit integer.
bool Int(const JsonObject& value, int& out) {
    if (value.is_boolean()) {
        out = value.get<bool>() ? 1 : 0;
        return true;
    }
    if (value.is_number_integer()) {
        const auto v = value.get<std::int64_t>();
        // Out-of-range values are refused, not wrapped: 2147483648 fails.
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
        out = static_cast<int>(v);
        return true;
    }
    if (value.is_number()) {
        const double d = value.get<double>();
        // The range is tested before the cast because converting an out-of-range double to int is
        // undefined. The cast then drops the fraction, so 2.9 becomes 2 and -2.9 becomes -2.
        if (!std::isfinite(d) || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
            return false;
        out = static_cast<int>(d);
        return true;
    }
    if (value.is_string()) {
        const std::string& s = value.get_ref<const std::string&>();
        const char* end = s.data() + s.size();
        const auto [ptr, ec] = std::from_chars(s.data(), end, out);
        // The whole text must be one number: "12" passes, while "12a" stops at the "a" and fails,
        // as do "" and " 12". After "12a" the output already holds 12, so callers must not use it
        // when the result is false.
        return ec == std::errc{} && ptr == end && !s.empty();
    }
    return false;
}

// Tells whether missing required keys are forgiven. A nonzero code, 200 included, waives them for
// keys sought in the same object: {"code": 500} reads without an error although "sys" and "user"
// are absent. A code that is missing or unreadable waives nothing.
bool NonzeroCode(const JsonObject& object) {
    int code = 0;
    const auto it = object.find("code");
    return it != object.end() && Int(*it, code) && code != 0;
}

// Reads the integer under `key`: false with an error when it is there but no number, or missing
// while required.
bool ReadInt(const JsonObject& object, const char* key, bool required, int& out, bool& present, std::string& error) {
    const auto it = object.find(key);
    if (it == object.end()) {
        if (required && !NonzeroCode(object)) {
            error = kRequired;
            return false;
        }
        // A tolerated absence is a success that leaves both the value and its present flag
        // untouched, so callers rely on the record having been reset first.
        return true;
    }
    if (!Int(*it, out)) {
        error = std::string("\"") + key + "\" is not a number";
        return false;
    }
    present = true;
    return true;
}

// Fails only for a missing required key, since Text can turn a value of any JSON type into a
// string. With required false it cannot fail, which is why callers may ignore the result.
bool ReadText(const JsonObject& object, const char* key, bool required, std::string& out, bool& present,
              std::string& error) {
    const auto it = object.find(key);
    if (it == object.end()) {
        if (required && !NonzeroCode(object)) {
            error = kRequired;
            return false;
        }
        return true;
    }
    out = Text(*it);
    present = true;
    return true;
}

// The object under `key`: null when missing (an error when required), an error when no object.
const JsonObject* ReadObject(const JsonObject& object, const char* key, bool required, bool& ok, std::string& error) {
    // A null return has two meanings that only this flag separates: true means the key is absent
    // and that is acceptable, false means the read must stop. Callers therefore test it in their
    // else branch.
    ok = true;
    const auto it = object.find(key);
    if (it == object.end()) {
        if (required && !NonzeroCode(object)) {
            error = kRequired;
            ok = false;
        }
        return nullptr;
    }
    if (!it->is_object()) {
        error = std::string("\"") + key + "\" is not an object";
        ok = false;
        return nullptr;
    }
    return &*it;
}

NetDriver::LobbyConnection* WorldLobby() {
    Engine::World* world = Engine::World::Instance;
    if (!world || !world->NetSystem) return nullptr;
    // The cast also gives null when the world's lobby connection is of another class, so callers
    // need just one null check.
    return dynamic_cast<NetDriver::LobbyConnection*>(world->NetSystem->LobbyConnection());
}

// The table of a schema text: an empty or unreadable text gives an empty table.
JsonObject SchemaTable(const std::string& text, bool present) {
    if (!present || text.empty()) return JsonObject::object();
    JsonObject parsed = JsonObject::parse(text, nullptr, false);
    // Parsing runs with exceptions off, so bad text arrives here as a discarded value. Valid JSON
    // of another kind, such as [1], is replaced by an empty table too.
    if (parsed.is_discarded() || !parsed.is_object()) {
        Engine::EngineLogger::LogError("Handshake schema table is no JSON object, an empty table is used");
        return JsonObject::object();
    }
    return parsed;
}

void SendPushBeKicked() { UI::UIHelper::CallLuaFunc("CmdPushBeKicked"); }

void LauncherRestart(Act<> action) {
    Engine::EngineLauncher* launcher = Engine::EngineLauncher::Instance;
    if (!launcher) {
        Engine::EngineLogger::LogError("PushBeKicked: no launcher to restart");
        return;
    }
    // The restart makes a new Lua state, whose server list may not hold the server this link was
    // switched to: the login world goes back to that server.
    const Engine::World* world = Engine::World::Instance;
    // Host and port are read from the existing connection. PushBeKickedRecv::Process has already
    // called Disconnect on it by then, so this depends on both fields outliving a disconnect.
    const NetDriver::Connection* lobby = world && world->NetSystem ? world->NetSystem->LobbyConnection() : nullptr;
    if (lobby && !lobby->host.empty() && lobby->port > 0)
        launcher->ReStartUpAt({lobby->host, lobby->port}, action);
    else
        launcher->ReStartUp(action);
}

}  // namespace

bool HandShakeSyn::ToJson(JsonObject& out, std::string& error) const {
    if (!Sys || !User || !Sys->Version || !Sys->Type) {
        error = kRequired;
        return false;
    }
    out = JsonObject::object();
    out["sys"]["version"] = *Sys->Version;
    out["sys"]["type"] = *Sys->Type;
    // Assigned explicitly so that the "user" key appears as {} although the record has no fields
    // to write.
    out["user"] = JsonObject::object();
    return true;
}

bool HandShakeSynAck::Read(const JsonObject& json, std::string& error) {
    // Starts from a blank record so that values and has flags of an earlier answer cannot survive.
    // After a failure the record may still be partly filled.
    Reset();
    if (!json.is_object()) {
        error = "handshake answer is no JSON object";
        return false;
    }
    if (!ReadInt(json, "code", true, Code, hasCode, error)) return false;
    bool ok = true;
    if (const JsonObject* sys = ReadObject(json, "sys", true, ok, error)) {
        hasSys = true;
        if (!ReadText(*sys, "dictVersion", true, Sys.DictVersion, Sys.hasDictVersion, error) ||
            !ReadInt(*sys, "heartbeat", false, Sys.Heartbeat, Sys.hasHeartbeat, error))
            return false;
        int useDict = 0;
        if (!ReadInt(*sys, "useDict", false, useDict, Sys.hasUseDict, error)) return false;
        // Any nonzero number turns it on, and so does a JSON true, which reads as 1.
        Sys.UseDict = useDict != 0;
        if (const JsonObject* protos = ReadObject(*sys, "protos", false, ok, error)) {
            Sys.hasProtos = true;
            // The results of these three reads are ignored because optional text reads cannot
            // fail; a missing schema just leaves its flag false.
            ReadText(*protos, "server", false, Sys.Protos.Server, Sys.Protos.hasServer, error);
            ReadText(*protos, "client", false, Sys.Protos.Client, Sys.Protos.hasClient, error);
            ReadText(*protos, "version", false, Sys.Protos.Version, Sys.Protos.hasVersion, error);
        } else if (!ok) {
            return false;
        }
        ReadText(*sys, "type", false, Sys.Type, Sys.hasType, error);
        ReadText(*sys, "version", false, Sys.Version, Sys.hasVersion, error);
    } else if (!ok) {
        return false;
    }
    if (const JsonObject* user = ReadObject(json, "user", true, ok, error)) {
        hasUser = true;
        if (!ReadInt(*user, "lv", true, User.Lv, User.hasLv, error)) return false;
    } else if (!ok) {
        return false;
    }
    return true;
}

bool ProtoBuf::PushBeKicked::Read(const JsonObject& json, std::string& error) {
    Reset();
    if (!json.is_object()) {
        error = "kick is no JSON object";
        return false;
    }
    return ReadText(json, "reason", true, Reason, hasReason, error);
}

int HandShakeSynAckRecv::MsgID() const { return LobbyMsg::HandShakeSynAck; }

bool HandShakeSynAckRecv::Read(const NetDriver::BaseStructRecv& view, std::string& error) {
    if (!view.mObj) {
        msg.Reset();
        error = "handshake answer is no JSON object";
        return false;
    }
    return msg.Read(*view.mObj, error);
}

void HandShakeSynAckRecv::Process() {
    NetDriver::LobbyConnection* conn = WorldLobby();
    // A refused handshake can still have been read successfully, so the code is tested here.
    // Nothing is installed and Lua is not told that the handshake is complete.
    if (msg.Code != static_cast<int>(HANDSHAKE_RES::RES_OK) || !conn) {
        Engine::EngineLogger::LogError("Handshake error! Please check your handshake config.");
        return;
    }
    // InitProtocol runs for an accepted answer even without schemas. The empty tables then replace
    // those of an earlier connection, which would otherwise stay in use.
    if (msg.Sys.hasProtos)
        conn->InitProtocol(SchemaTable(msg.Sys.Protos.Server, msg.Sys.Protos.hasServer),
                           SchemaTable(msg.Sys.Protos.Client, msg.Sys.Protos.hasClient));
    else
        conn->InitProtocol(JsonObject::object(), JsonObject::object());
    // The server's "lv" must equal LobbyVersion, 1009. On a mismatch neither heartbeat nor
    // acknowledgement goes out, yet the Lua call at the end still runs.
    if (msg.hasUser && msg.User.hasLv && msg.User.Lv == LobbyVersion) {
        if (msg.Sys.hasHeartbeat && conn->heartbeat) {
            conn->heartbeat->Init(static_cast<float>(msg.Sys.Heartbeat), 1.0f);
            // An interval of 0 or less is passed to Init, but the heartbeat is not started.
            if (msg.Sys.Heartbeat > 0) conn->heartbeat->Start();
        }
        conn->SendMessage(LobbyMsg::HandShakeAck, std::any(HandShakeAck{}));
    } else {
        Engine::EngineLogger::LogError("LOBBY VERSION MISMATCH!!!");
    }
    UI::UIHelper::CallLuaFunc("CmdLoginHandShakeComplete");
}

// Held in a replaceable function pointer, so Process can be run with something other than the real
// launcher restart.
PushBeKickedRecv::RestartFn PushBeKickedRecv::Restart = &LauncherRestart;

bool PushBeKickedRecv::Read(const NetDriver::BaseStructRecv& view, std::string& error) {
    if (!view.mObj) {
        msg.Reset();
        error = "kick is no JSON object";
        return false;
    }
    return msg.Read(*view.mObj, error);
}

void PushBeKickedRecv::Process() {
    Engine::EngineLogger::LogWarning("PushBeKickedRecv");
    if (Engine::World* world = Engine::World::Instance; world && world->NetSystem) {
        // Both links go down before the reason is looked at, so a kick without a reason still
        // disconnects them.
        if (NetDriver::Connection* lobby = world->NetSystem->LobbyConnection()) lobby->Disconnect();
        if (NetDriver::Connection* battle = world->NetSystem->BattleConnection()) battle->Disconnect();
    }
    if (!msg.hasReason) return;
    const std::string& reason = msg.Reason;
    // The reason is compared as exact text. "duplicate" restarts and then tells Lua about the
    // kick, the three login-time reasons do not restart, and any other text, the empty one
    // included, restarts with no follow-up action.
    if (reason == "duplicate") {
        Restart(Act<>(&SendPushBeKicked));
    } else if (reason == "no adult time use out." || reason == "not in login period." ||
               reason == "guest time use out.") {
        // The links stay down; the Lua UI learns of it from the disconnection.
    } else {
        Restart(nullptr);
    }
}

// Copies out of the view what Process needs. It accepts any message; a JSON value that is no
// object is just not kept.
bool MsgLuaReceriver::Read(const NetDriver::BaseStructRecv& view, std::string&) {
    raw_ = view.mRawObj;
    obj_.reset();
    if (view.mObj && view.mObj->is_object()) obj_ = view.mObj;
    return true;
}

void MsgLuaReceriver::Process() {
    // Route 0 is discarded. Otherwise the raw text wins over the parsed object, and a message with
    // neither never reaches Lua.
    if (route_ == 0) return;
    if (raw_)
        UI::UIGameClient::OnLobbyNetMsg(route_, *raw_);
    else if (obj_)
        UI::UIGameClient::OnLobbyNetMsg(route_, obj_->dump(-1, ' ', false, JsonObject::error_handler_t::replace));
}

int HandShakeSynSend::MsgID() const { return LobbyMsg::HandShakeSyn; }

bool HandShakeSynSend::Build(const std::any& data) {
    // The record may come by value or as a pointer to const. any_cast needs the exact type, so a
    // pointer to a non-const HandShakeSyn is not recognised. A null pointer leaves the record null
    // and fails the build.
    const HandShakeSyn* record = nullptr;
    if (const auto* r = std::any_cast<HandShakeSyn>(&data)) record = r;
    if (const auto* p = std::any_cast<const HandShakeSyn*>(&data)) record = *p;
    if (!record) return false;
    std::string error;
    if (!record->ToJson(json_, error)) {
        Engine::EngineLogger::LogErrorFormat("HandShakeSyn: {0}", error);
        return false;
    }
    return true;
}

bool HandShakeSynSend::Send(NetDriver::BaseStructSend& frame) {
    frame.mObj = json_;
    return true;
}

// The body is defined here and not in the header, so a new Record and Id pair needs its own
// explicit instantiation below or it will not link. The frame gets {} instead of no object at all.
template <class Record, int Id>
bool EmptyBodySend<Record, Id>::Send(NetDriver::BaseStructSend& frame) {
    frame.mObj = JsonObject::object();
    return true;
}
template class EmptyBodySend<HandShakeAck, 10003>;
template class EmptyBodySend<HeartBeat, 10004>;

bool MsgLuaSender::Build(const std::any& data) {
    // Cleared first so that a reused sender cannot repeat its previous payload. Build succeeds
    // without an object too, and the frame's mObj is then left empty.
    obj_.reset();
    if (const auto* o = std::any_cast<JsonObject>(&data); o && o->is_object()) obj_ = *o;
    if (const auto* p = std::any_cast<const JsonObject*>(&data); p && *p && (*p)->is_object()) obj_ = **p;
    return true;
}

bool MsgLuaSender::Send(NetDriver::BaseStructSend& frame) {
    frame.mObj = obj_;
    return true;
}

// Mirrors the cases of _GetReceiver: a route given its own receiver there must be excluded here as
// well, or the two will disagree about who handles it.
bool GameLobbySocketReceiverFactory::IsLuaMsg(int route) {
    return route != LobbyMsg::EntryPing && route != LobbyMsg::HandShakeSynAck && route != LobbyMsg::PushBeKicked;
}

std::unique_ptr<NetDriver::IReceiver> GameLobbySocketReceiverFactory::_GetReceiver(int msgID) {
    switch (msgID) {
        case LobbyMsg::EntryPing:
        // Two routes share this receiver class, so it is told which one it stands for and returns
        // that from MsgID.
        case LobbyMsg::PushBeKicked: return std::make_unique<PushBeKickedRecv>(msgID);
        case LobbyMsg::HandShakeSynAck: return std::make_unique<HandShakeSynAckRecv>();
        default: return std::make_unique<MsgLuaReceriver>(msgID);
    }
}

std::unique_ptr<NetDriver::ISender> GameLobbySocketSenderFactory::_GetSender(int msgID) {
    // The case picks the sender by its LobbyMsg constant, but the bodiless senders report the Id
    // of their template argument, so the two must have the same value.
    switch (msgID) {
        case LobbyMsg::HandShakeSyn: return std::make_unique<HandShakeSynSend>();
        case LobbyMsg::HandShakeAck: return std::make_unique<HandShakeAckSend>();
        case LobbyMsg::HeartBeat: return std::make_unique<HeartBeatSend>();
        default: return std::make_unique<MsgLuaSender>(msgID);
    }
}

}  // namespace GameMsg
