#pragma once
// The lobby link's own records, their receivers and senders, the Lua hand-off receiver and sender,
// and the two lobby factories.
#include "net/IReceiver.h"
#include "net/SocketReceiverFactory.h"
#include "net/codec/JsonObject.h"
#include "util/Delegate.h"

#include <cstdint>
#include <optional>
#include <string>

namespace GameMsg {

using NetDriver::JsonObject;

// The client's hello.
struct HandShakeSyn {
    struct SysObj {
        std::optional<std::string> Version;
        std::optional<std::string> Type;
    };
    struct UserObj {};
    std::optional<SysObj> Sys;
    std::optional<UserObj> User;

    // {"sys": {"version", "type"}, "user": {}}; false with "Required by proto specification." when a
    // part is missing.
    bool ToJson(JsonObject& out, std::string& error) const;
};

// The server's answer to the hello.
struct HandShakeSynAck {
    struct SysProtosObj {
        std::string Server, Client, Version;
        bool hasServer = false, hasClient = false, hasVersion = false;
    };
    struct SysObj {
        std::string DictVersion;
        int Heartbeat = 0;
        bool UseDict = false;
        SysProtosObj Protos;
        std::string Type, Version;
        bool hasDictVersion = false, hasHeartbeat = false, hasUseDict = false, hasProtos = false, hasType = false,
             hasVersion = false;
    };
    struct UserObj {
        int Lv = 0;
        bool hasLv = false;
    };
    int Code = 0;
    SysObj Sys;
    UserObj User;
    bool hasCode = false, hasSys = false, hasUser = false;

    void Reset() { *this = HandShakeSynAck{}; }
    // Reads the answer; false with the failure when it is no object or a required key is missing.
    bool Read(const JsonObject& json, std::string& error);
};

struct HandShakeAck {};
struct HeartBeat {};

namespace ProtoBuf {
struct PushBeKicked {
    std::string Reason;
    bool hasReason = false;
    void Reset() { *this = PushBeKicked{}; }
    bool Read(const JsonObject& json, std::string& error);
};
}  // namespace ProtoBuf

enum class HANDSHAKE_RES : int { RES_OK = 200, RES_FAIL = 500, RES_OLD_CLIENT = 501 };

// The client type the hello names, and the client version it sends.
inline constexpr const char* HandShakeClientType = "android";
inline constexpr const char* HandShakeClientVersion = "0.3.0";
inline constexpr int LobbyVersion = 1009;

class HandShakeSynAckRecv : public NetDriver::IReceiver {
public:
    int MsgID() const override;
    bool Read(const NetDriver::BaseStructRecv& view, std::string& error) override;
    void Process() override;
    HandShakeSynAck msg;
};

class PushBeKickedRecv : public NetDriver::IReceiver {
public:
    // Restarts the application, then runs the action (may be null): the launcher's restart.
    using RestartFn = void (*)(Act<> action);
    static RestartFn Restart;

    explicit PushBeKickedRecv(int route) : route_(route) {}
    int MsgID() const override { return route_; }
    bool Read(const NetDriver::BaseStructRecv& view, std::string& error) override;
    void Process() override;
    ProtoBuf::PushBeKicked msg;

private:
    int route_;
};

class MsgLuaReceriver : public NetDriver::IReceiver {
public:
    explicit MsgLuaReceriver(int route) : route_(route) {}
    int MsgID() const override { return route_; }
    bool Read(const NetDriver::BaseStructRecv& view, std::string& error) override;
    void Process() override;

private:
    int route_;
    std::optional<std::string> raw_;
    std::optional<JsonObject> obj_;
};

class HandShakeSynSend : public NetDriver::ISender {
public:
    int MsgID() const override;
    bool Build(const std::any& data) override;
    bool Send(NetDriver::BaseStructSend& frame) override;

private:
    JsonObject json_;
};

// The two bodiless senders: the handshake acknowledgement and the heartbeat.
template <class Record, int Id>
class EmptyBodySend : public NetDriver::ISender {
public:
    int MsgID() const override { return Id; }
    bool Build(const std::any& data) override {
        return !data.has_value() || std::any_cast<Record>(&data) || std::any_cast<const Record*>(&data);
    }
    bool Send(NetDriver::BaseStructSend& frame) override;
};
using HandShakeAckSend = EmptyBodySend<HandShakeAck, 10003>;
using HeartBeatSend = EmptyBodySend<HeartBeat, 10004>;

class MsgLuaSender : public NetDriver::ISender {
public:
    explicit MsgLuaSender(int route) : route_(route) {}
    int MsgID() const override { return route_; }
    // Keeps a JSON object payload (a JsonObject or a pointer to one); anything else leaves none.
    bool Build(const std::any& data) override;
    bool Send(NetDriver::BaseStructSend& frame) override;

private:
    int route_;
    std::optional<JsonObject> obj_;
};

class GameLobbySocketReceiverFactory : public NetDriver::SocketReceiverFactory {
public:
    static bool IsLuaMsg(int route);

protected:
    std::unique_ptr<NetDriver::IReceiver> _GetReceiver(int msgID) override;
};

class GameLobbySocketSenderFactory : public NetDriver::SocketSenderFactory {
protected:
    std::unique_ptr<NetDriver::ISender> _GetSender(int msgID) override;
};

}  // namespace GameMsg
