// Clients of the real libHalvex.so, each its own copy of the library with its own transport, on the
// battle test server: in one PvP battle one loses its link, stays away and rejoins, and both must
// still play the same battle; a melee of fifty seats gets its roster in several frames and plays.
#include "common/BattleServerRejoin.h"
#include "halvex/RulesFixture.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using Lines = std::vector<std::string>;
using namespace GameMsg;
using namespace std::chrono_literals;

const char* Serve(const char* name, uint32_t) { return Testing::BuiltGameData().Get(name); }

// A client as the program drives one: frames from its transport go to its battle library on the
// test's thread, the login handshake answered, the start and the reconnect query made; it plays
// as an automatic player that buys and merges.
template <int Slot>
class Client {
public:
    explicit Client(std::string user) : user_(std::move(user)) {
        EXPECT_NE(Engine::NativeLibrary::Halvex().Resolve("Raknet_Init"), nullptr);  // the program's copy first
        const auto dir = std::filesystem::read_symlink("/proc/self/exe").parent_path();
        copy_ = std::filesystem::temp_directory_path() /
                ("libHalvexRejoin" + std::to_string(Slot) + "-" + std::to_string(::getpid()) + ".so");
        std::filesystem::copy_file(dir / "libHalvex.so", copy_, std::filesystem::copy_options::overwrite_existing);
        handle_ = ::dlopen(copy_.c_str(), RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(handle_, nullptr) << ::dlerror();
        Lines_().clear();
        Queue().clear();
    }
    ~Client() {
        if (handle_) {
            Get<MainLogic_Release_t>("MainLogic_Release")();
            Get<Raknet_Dispose_t>("Raknet_Dispose")();
            ::dlclose(handle_);
        }
        std::error_code ignored;
        std::filesystem::remove(copy_, ignored);
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool Open(int port, int battleType = 1) {
        if (!handle_) return false;
        port_ = port;
        Get<MainLogic_Create_t>("MainLogic_Create")();
        Get<MainLogic_InitModule_t>("MainLogic_InitModule")(&Serve);
        if (Get<MainLogic_BattleInit_t>("MainLogic_BattleInit")(battleType, &OnLine) != 0) return false;
        Get<Raknet_Init_t>("Raknet_Init")(&OnRead, &OnConnect, &OnFail, &OnDisconnect, 1, 0);
        return Join();
    }
    // The link drops: the transport closes and the program tells the library.
    void Drop() {
        Get<Raknet_Disconnect_t>("Raknet_Disconnect")();
        Get<MainLogic_OnDisconnect_t>("MainLogic_OnDisconnect")();
        std::lock_guard lock(Mutex());
        Queue().clear();
    }
    // Connects again and logs in under the same user.
    bool Join() {
        if (Get<Raknet_Connect_t>("Raknet_Connect")("127.0.0.1", static_cast<std::uint32_t>(port_)) == 0) return false;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (Get<Raknet_GetConnectState_t>("Raknet_GetConnectState")() != RAKNET_STATUS_CONNECTED) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        MsgUserToken login;
        login.Action = MsgUserToken::ACTION_REQUEST;
        login.Token = "room";
        login.PsUser = user_;
        Send(Testing::EncodeFrame(BattleMsg::_MSG_USER_TOKEN, login));
        return true;
    }

    // Hands every frame received to the library, then plays the next frame's operations.
    void Pump() {
        std::deque<std::vector<std::uint8_t>> frames;
        {
            std::lock_guard lock(Mutex());
            frames.swap(Queue());
        }
        for (const auto& f : frames) Handle(f);
        if (loading_ && std::chrono::steady_clock::now() >= loaded_) {
            loading_ = false;
            MsgLoginBSRate done;
            done.Action = MsgLoginBSRate::ACTION_RATE_DONE;
            Send(Testing::EncodeFrame(BattleMsg::_MSG_LOGINBS_RATE, done));
        }
        Lines& lines = Lines_();
        for (; seen_ < lines.size(); ++seen_) {
            if (player_) player_->Observe(lines[seen_]);
            const auto fields = Testing::Fields(lines[seen_]);
            if (fields[0] == 63) frame_ = fields[1];
        }
        if (!player_ || frame_ == planned_ || Ended()) return;
        planned_ = frame_;
        std::vector<HalvexTools::TimedOp> ops;
        player_->Plan(frame_ + 1, ops);
        for (const auto& op : ops) {
            const std::string line = std::to_string(op.action) + "," + std::to_string(camp_) + "," +
                                     std::to_string(op.data1) + "," + std::to_string(op.data2);
            Get<MainLogic_SendCmd_t>("MainLogic_SendCmd")(line.c_str(), static_cast<std::uint32_t>(line.size()));
        }
    }
    void Surrender() {
        MsgAction retreat;
        retreat.Action = MsgAction::actionRetreat;
        Send(Testing::EncodeFrame(BattleMsg::_MSG_ACTION, retreat));
    }

    std::int32_t Frame() const { return frame_; }
    int RosterFrames() const { return rosterFrames_; }
    const Lines& AllLines() const { return Lines_(); }
    bool Ended() const { return !Lines_().empty() && Lines_().back().rfind("66,", 0) == 0; }
    // Every line of the library but the catch-up's brackets.
    Lines Stream() const {
        Lines out;
        for (const auto& l : Lines_())
            if (l.rfind("64,", 0) != 0) out.push_back(l);
        return out;
    }
    bool CaughtUp() const {
        for (const auto& l : Lines_())
            if (l.rfind("64,", 0) == 0 && l.back() == '2') return true;
        return false;
    }

private:
    template <class Fn>
    Fn Get(const char* name) {
        return reinterpret_cast<Fn>(::dlsym(handle_, name));
    }
    void Send(const std::vector<std::uint8_t>& frame) {
        Get<Raknet_SendMsg_t>("Raknet_SendMsg")(frame.data(), static_cast<std::uint32_t>(frame.size()), 3);
    }
    void Handle(const std::vector<std::uint8_t>& f) {
        const int id = Testing::FrameId(f);
        if (id == BattleMsg::_MSG_HERO) ++rosterFrames_;
        Get<MainLogic_OnRcvMsg_t>("MainLogic_OnRcvMsg")(static_cast<std::int32_t>(idUser_), f.data(),
                                                        static_cast<uint16_t>(f.size()));
        if (id != BattleMsg::_MSG_LOGINBS_RATE) return;
        const auto rate = Testing::DecodeFrame<MsgLoginBSRate>(f);
        if (rate.Action == MsgLoginBSRate::ACTION_ALL_USER) {
            idUser_ = rate.Iduser;
            for (const auto& u : rate.Camp)
                if (u.Iduser == idUser_) camp_ = static_cast<std::int32_t>(u.CampType);
            // Loading the battle takes a while on a rejoin, and the server's ticks keep coming meanwhile.
            loaded_ = std::chrono::steady_clock::now() + (player_ ? std::chrono::milliseconds(1500) : 0ms);
            if (!player_) player_.emplace(idUser_, camp_, 10, 1, HalvexTools::Strength::Merge);
            loading_ = true;
        } else if (rate.Action == MsgLoginBSRate::ACTION_INS_START_BAT) {
            Get<MainLogic_BattleStart_t>("MainLogic_BattleStart")(rate.IsClientReconnect ? 1 : 0);
            if (rate.IsClientReconnect) Get<MainLogic_SendCmd_t>("MainLogic_SendCmd")("9,0", 3);
        }
    }

    static std::mutex& Mutex() {
        static std::mutex m;
        return m;
    }
    static std::deque<std::vector<std::uint8_t>>& Queue() {
        static std::deque<std::vector<std::uint8_t>> q;
        return q;
    }
    static Lines& Lines_() {
        static Lines l;
        return l;
    }
    static void OnRead(const std::uint8_t* data, std::uint32_t length, std::uint16_t) {
        std::lock_guard lock(Mutex());
        Queue().emplace_back(data, data + length);
    }
    static void OnLine(const char* line, uint32_t len) { Lines_().emplace_back(line, len); }
    static void OnConnect() {}
    static void OnFail(std::int32_t) {}
    static void OnDisconnect(std::int32_t) {}

    std::string user_;
    std::filesystem::path copy_;
    void* handle_ = nullptr;
    int port_ = 0;
    std::uint32_t idUser_ = 0;
    std::int32_t camp_ = 0;
    std::optional<HalvexTools::AutoPlayer> player_;
    bool loading_ = false;
    std::chrono::steady_clock::time_point loaded_;
    std::size_t seen_ = 0;
    std::int32_t frame_ = 0;
    std::int32_t planned_ = -1;
    int rosterFrames_ = 0;
};

template <class Done>
bool PumpUntil(Client<1>& a, Client<2>& b, bool pumpA, Done done, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        if (pumpA) a.Pump();
        b.Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

TEST(ClientRejoinTest, AClientThatLostItsLinkRejoinsTheSameBattle) {
    Testing::BattleServerProcess server({"--tokens", "room", "--players", "2", "--seed", "2024", "--time-limit", "60"});
    ASSERT_GT(server.Port(), 0);
    Client<1> a("alice");
    Client<2> b("bob");
    ASSERT_TRUE(a.Open(server.Port()));
    ASSERT_TRUE(b.Open(server.Port()));

    ASSERT_TRUE(PumpUntil(
        a, b, true, [&] { return a.Frame() >= 90; }, 20))
        << "the battle did not reach frame 90";
    a.Drop();
    // Away for four seconds while the other player keeps buying and merging.
    const auto back = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    PumpUntil(
        a, b, false, [&] { return std::chrono::steady_clock::now() >= back; }, 5);
    ASSERT_TRUE(a.Join());
    ASSERT_TRUE(PumpUntil(
        a, b, true, [&] { return a.CaughtUp(); }, 10))
        << "no catch-up after the rejoin";
    // A while more of both playing, then the end.
    const std::int32_t end = b.Frame() + 40;
    ASSERT_TRUE(PumpUntil(
        a, b, true, [&] { return b.Frame() >= end; }, 10));
    b.Surrender();
    ASSERT_TRUE(PumpUntil(
        a, b, true, [&] { return a.Ended() && b.Ended(); }, 10))
        << "the battle did not end";

    const Lines la = a.Stream();
    const Lines lb = b.Stream();
    std::size_t i = 0;
    while (i < la.size() && i < lb.size() && la[i] == lb[i]) ++i;
    EXPECT_EQ(la.size(), lb.size());
    EXPECT_EQ(i, la.size()) << "first difference at line " << i << ": " << (i < la.size() ? la[i] : "(end)") << " vs "
                            << (i < lb.size() ? lb[i] : "(end)");
    // The other player bought or merged while the first was away (frames 91 to 130).
    std::size_t away = 0;
    for (const auto& l : lb) {
        const auto f = Testing::Fields(l);
        if ((f[0] == 1 || f[0] == 2) && f[1] > 90 && f[1] <= 130) ++away;
    }
    EXPECT_GT(away, 0u);
}

TEST(ClientRejoinTest, AMeleeOfFiftySeatsGetsItsRosterInSeveralFramesAndPlays) {
    // One client and 49 seats that never connect (loaded at once, they never buy).
    Testing::BattleServerProcess server(
        {"--tokens", "room", "--players", "50", "--idle", "49", "--seed", "77", "--time-limit", "60"});
    ASSERT_GT(server.Port(), 0);
    Client<3> c("carol");
    ASSERT_TRUE(c.Open(server.Port(), 1000));
    const auto pump = [&](auto done, double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            c.Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    };
    ASSERT_TRUE(pump([&] { return c.Frame() >= 60; }, 20)) << "the melee did not reach frame 60";
    EXPECT_GT(c.RosterFrames(), 1) << "fifty rosters do not fit one battle frame";
    // Every seat has its player (life at frame 0) and monsters on its lane; the client bought heroes.
    std::set<std::int32_t> lives, lanes;
    bool bought = false;
    for (const auto& l : c.AllLines()) {
        const auto f = Testing::Fields(l);
        if (f[0] == 62 && f[1] == 0) lives.insert(f[2]);
        if (f[0] == 21) lanes.insert(f[2]);
        if (f[0] == 1) bought = true;
    }
    EXPECT_EQ(lives.size(), 50u);
    EXPECT_EQ(lanes.size(), 50u);
    EXPECT_TRUE(bought);
    c.Surrender();
    ASSERT_TRUE(pump([&] { return c.Ended(); }, 10)) << "the melee did not end";
}

}  // namespace
