#pragma once
// The only gate to the battle library's battle logic: opens and closes its battle, hands it the received
// battle frames and the player's operations (as operation lines), answers its requests for configuration
// (as JSON) and queues the command lines it sends, which OnFrame drains once per battle-scene tick into the
// command handler. Entry points are bound through one table, filled by name from "libHalvex.so" at Init or
// handed in by a test. OnRecvMainLogic may run on any thread; everything else runs on the main thread.
#include "battle/LogicCmdHandler.h"
#include "halvex/Halvex.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <type_traits>

// The operation numbers the library takes.
enum class EN_BATTLE_UI_TO_DLL : int {
    ACT_TYPE_UI_BUY = 1,
    ACT_TYPE_UI_COMPOSE = 2,
    ACT_TYPE_UI_COMPOSE_UN = 3,
    ACT_TYPE_UI_COMPOSE_UPSTAR = 4,
    ACT_TYPE_UI_COMPOSE_COPY = 5,
    ACT_TYPE_UI_CHANGE = 6,
    ACT_TYPE_UI_PRE_SUPER_SKILL = 7,
    ACT_TYPE_UI_TALENT_SKILL = 8,
    ACT_TYPE_RECONNECT_QUERY_INPUT = 9,
};

// One argument of an operation: an integer, an enumeration value (written as its number) or null (an
// empty field).
class CmdArg {
public:
    template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) CmdArg(T value)
        : value_(static_cast<std::int64_t>(value)) {}
    template <class T>
    requires std::is_enum_v<T> CmdArg(T value)
        : value_(static_cast<std::int64_t>(static_cast<std::underlying_type_t<T>>(value))) {}
    CmdArg(std::nullptr_t) {}

    bool IsNull() const { return !value_.has_value(); }
    std::int64_t Value() const { return value_.value_or(0); }

private:
    std::optional<std::int64_t> value_;
};

// Every battle entry point of the library; Init fails the battle when one is missing.
struct MainLogicEntries {
    Halvex_ApiVersion_t ApiVersion = nullptr;
    MainLogic_Create_t Create = nullptr;
    MainLogic_InitModule_t InitModule = nullptr;
    MainLogic_BattleInit_t BattleInit = nullptr;
    MainLogic_OnRcvMsg_t OnRcvMsg = nullptr;
    MainLogic_SendCmd_t SendCmd = nullptr;
    MainLogic_BattleStart_t BattleStart = nullptr;
    MainLogic_OnDisconnect_t OnDisconnect = nullptr;
    MainLogic_Release_t Release = nullptr;
};

class MainLogic {
public:
    // Where the operations go in tutorial battles, in place of the library.
    class ISimulateServer {
    public:
        virtual ~ISimulateServer() = default;
        // `id` is set only for the form with an id.
        virtual void OnSendCmd(EN_BATTLE_UI_TO_DLL action, const std::uint32_t* id, std::span<const CmdArg> args) = 0;
    };

    MainLogic() = delete;

    // Opens the battle: new queue, builder and command handler, then create, init module, battle init.
    // False (logged) when an entry point is missing, the library is of another version or its battle init
    // refuses; the library is then released and the other operations do nothing until the next Init.
    static bool Init(int insType);
    // Releases the library's battle and drops the lines still queued. The handler stays until the next Init.
    static void Dispose();
    // One battle frame for the library, with the own user id.
    static void OnRcvMsg(const std::uint8_t* buffer, std::uint32_t length);
    static void BattleStart(bool bReconnect);
    // The battle connection disconnected.
    static void OnDisconnect();
    // Drains the queue into the command handler, in arrival order, until it is empty.
    static void OnFrame();

    static void SendCmdToDll(EN_BATTLE_UI_TO_DLL action, std::span<const CmdArg> args = {});
    static void SendCmdToDll(EN_BATTLE_UI_TO_DLL action, std::initializer_list<CmdArg> args) {
        SendCmdToDll(action, std::span<const CmdArg>(args.begin(), args.size()));
    }
    // As above; the id reaches only the simulated server.
    static void SendCmdToDll(EN_BATTLE_UI_TO_DLL action, std::uint32_t id, std::span<const CmdArg> args);
    static void SendCmdToDll(EN_BATTLE_UI_TO_DLL action, std::uint32_t id, std::initializer_list<CmdArg> args) {
        SendCmdToDll(action, id, std::span<const CmdArg>(args.begin(), args.size()));
    }

    // The library's callbacks. The JSON answer stays valid until the next call or Dispose.
    static const char* OnConfigJson(const char* key, std::uint32_t length);
    static void OnRecvMainLogic(const char* buffer, std::uint32_t length);

    // Tests: the entry points to bind at the next Init in place of the library's; none = the library.
    static void SetEntries(std::optional<MainLogicEntries> entries);
    // The simulated server of a tutorial battle, or null. Not owned.
    static void SetSimulateServer(ISimulateServer* server);

    static Quor::LogicCmdHandler* CmdHandler();
    // Whether the library's battle is open (Init succeeded, no Dispose since).
    static bool IsOpen();
    // The last operation line built.
    static std::string_view LastCmdLine();
};
