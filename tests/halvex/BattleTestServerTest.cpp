// The battle test server as players meet it: clients of ENet's own on loopback, several from one host so
// that their datagrams leave together.
#include "RulesFixture.h"
#include "common/BattleServerProcess.h"
#include "common/BattleServerRejoin.h"
#include "net/messages/BattleMsg.h"
#include "net/messages/MsgBattleOpt.h"
#include "net/messages/MsgHero.h"
#include "net/messages/MsgLoginBSRate.h"
#include "net/messages/MsgUserToken.h"

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace GameMsg;
using Testing::DecodeFrame;
using Testing::EncodeFrame;
using Testing::FrameId;
using Testing::Frames;

// One ENet client host with up to 20 peers to the server, serviced by the test itself.
class Clients {
public:
    explicit Clients(int port) {
        enet_initialize();
        host_ = enet_host_create(nullptr, 20, 2, 0, 0);
        enet_address_set_host_ip(&server_, "127.0.0.1");
        server_.port = static_cast<enet_uint16>(port);
    }
    ~Clients() {
        if (host_) enet_host_destroy(host_);
        enet_deinitialize();
    }
    Clients(const Clients&) = delete;
    Clients& operator=(const Clients&) = delete;

    // A new peer; its index.
    int Connect() {
        ENetPeer* peer = enet_host_connect(host_, &server_, 2, 0);
        EXPECT_NE(peer, nullptr);
        peer->data = reinterpret_cast<void*>(static_cast<std::intptr_t>(peers_.size()));
        enet_peer_timeout(peer, 0, 2000, 3000);
        peers_.emplace_back().peer = peer;
        return static_cast<int>(peers_.size()) - 1;
    }
    bool Connected(int i) const { return peers_[i].connected; }
    bool Dropped(int i) const { return peers_[i].dropped; }
    const Frames& Received(int i) const { return peers_[i].frames; }

    // Queued only: the next Service or Flush sends it.
    void Send(int i, const std::vector<std::uint8_t>& frame) {
        enet_peer_send(peers_[i].peer, 0, enet_packet_create(frame.data(), frame.size(), ENET_PACKET_FLAG_RELIABLE));
    }
    void Disconnect(int i) { enet_peer_disconnect(peers_[i].peer, 0); }
    void Flush() { enet_host_flush(host_); }

    // Services the host until `done` or `seconds` pass; whether `done` came.
    template <class F>
    bool ServiceUntil(F done, double seconds = 10.0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            ENetEvent ev;
            while (enet_host_service(host_, &ev, 5) > 0) {
                Peer& p = peers_[static_cast<std::size_t>(reinterpret_cast<std::intptr_t>(ev.peer->data))];
                if (ev.type == ENET_EVENT_TYPE_CONNECT) p.connected = true;
                if (ev.type == ENET_EVENT_TYPE_DISCONNECT) p.dropped = true;
                if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                    p.frames.emplace_back(ev.packet->data, ev.packet->data + ev.packet->dataLength);
                    enet_packet_destroy(ev.packet);
                }
            }
        }
        return true;
    }

    // Logs peer `i` in as `user`; the server's answer, or -1.
    int Login(int i, const std::string& user) {
        MsgUserToken login;
        login.Action = MsgUserToken::ACTION_REQUEST;
        login.Token = "room";
        login.PsUser = user;
        Send(i, EncodeFrame(BattleMsg::_MSG_USER_TOKEN, login));
        if (!ServiceUntil([&] { return Count(i, BattleMsg::_MSG_USER_TOKEN) > 0; })) return -1;
        return DecodeFrame<MsgUserToken>(First(i, BattleMsg::_MSG_USER_TOKEN)).Action;
    }
    void RateDone(int i) {
        MsgLoginBSRate done;
        done.Action = MsgLoginBSRate::ACTION_RATE_DONE;
        Send(i, EncodeFrame(BattleMsg::_MSG_LOGINBS_RATE, done));
    }

    long Count(int i, int id, int rateAction = -1) const {
        const Frames& f = peers_[i].frames;
        return std::count_if(f.begin(), f.end(), [&](const auto& frame) {
            return FrameId(frame) == id && (rateAction < 0 || DecodeFrame<MsgLoginBSRate>(frame).Action == rateAction);
        });
    }

private:
    struct Peer {
        ENetPeer* peer = nullptr;
        bool connected = false;
        bool dropped = false;
        Frames frames;
    };
    const std::vector<std::uint8_t>& First(int i, int id) const {
        return *std::find_if(peers_[i].frames.begin(), peers_[i].frames.end(),
                             [&](const auto& f) { return FrameId(f) == id; });
    }

    ENetHost* host_ = nullptr;
    ENetAddress server_{};
    std::vector<Peer> peers_;
};

TEST(BattleTestServerTest, SilentClientsAreDroppedAndFreeTheirSlots) {
    Testing::BattleServerProcess server({"--tokens", "room", "--players", "2", "--time-limit", "30"});
    Clients clients(server.Port());
    // Every slot the server has, held by clients that never log in.
    std::vector<int> silent;
    for (int i = 0; i < 16; ++i) silent.push_back(clients.Connect());
    ASSERT_TRUE(clients.ServiceUntil(
        [&] { return std::all_of(silent.begin(), silent.end(), [&](int i) { return clients.Connected(i); }); }));
    EXPECT_TRUE(clients.ServiceUntil(
        [&] { return std::all_of(silent.begin(), silent.end(), [&](int i) { return clients.Dropped(i); }); }, 8.0));
    // A player now finds a slot and logs in.
    const int alice = clients.Connect();
    ASSERT_TRUE(clients.ServiceUntil([&] { return clients.Connected(alice); }, 5.0));
    EXPECT_EQ(clients.Login(alice, "alice"), MsgUserToken::ACTION_OK);
}

TEST(BattleTestServerTest, TheBattleStartsOnlyWhenTheRosterIsFull) {
    Testing::BattleServerProcess server({"--tokens", "room", "--players", "2", "--time-limit", "30"});
    Clients clients(server.Port());
    const int alice = clients.Connect();
    ASSERT_TRUE(clients.ServiceUntil([&] { return clients.Connected(alice); }));
    ASSERT_EQ(clients.Login(alice, "alice"), MsgUserToken::ACTION_OK);
    // Ready before the second player is there: nothing starts.
    clients.RateDone(alice);
    clients.ServiceUntil([] { return false; }, 0.5);
    EXPECT_EQ(clients.Count(alice, BattleMsg::_MSG_SYC_FRAME_NUM), 0);
    EXPECT_EQ(clients.Count(alice, BattleMsg::_MSG_LOGINBS_RATE, MsgLoginBSRate::ACTION_INS_START_BAT), 0);

    const int bob = clients.Connect();
    ASSERT_TRUE(clients.ServiceUntil([&] { return clients.Connected(bob); }));
    ASSERT_EQ(clients.Login(bob, "bob"), MsgUserToken::ACTION_OK);
    for (int p : {alice, bob})
        ASSERT_TRUE(clients.ServiceUntil(
            [&] { return clients.Count(p, BattleMsg::_MSG_LOGINBS_RATE, MsgLoginBSRate::ACTION_ALL_USER) > 0; }));
    clients.RateDone(bob);
    clients.ServiceUntil([] { return false; }, 0.3);
    EXPECT_EQ(clients.Count(bob, BattleMsg::_MSG_SYC_FRAME_NUM), 0);  // alice has not said ready since her roster
    clients.RateDone(alice);
    for (int p : {alice, bob})
        EXPECT_TRUE(clients.ServiceUntil([&] { return clients.Count(p, BattleMsg::_MSG_SYC_FRAME_NUM) >= 2; }));
}

TEST(BattleTestServerTest, ASendToAPlayerWhoLeftFreesItsPacket) {
    Testing::BattleServerProcess server(
        {"--tokens", "room", "--players", "3", "--time-limit", "30", "--linger", "0.2"});
    Clients clients(server.Port());
    std::vector<int> players;
    for (const char* user : {"alice", "bob", "carol"}) {
        const int p = clients.Connect();
        ASSERT_TRUE(clients.ServiceUntil([&] { return clients.Connected(p); }));
        ASSERT_EQ(clients.Login(p, user), MsgUserToken::ACTION_OK);
        players.push_back(p);
    }
    for (int p : players) {
        ASSERT_TRUE(clients.ServiceUntil(
            [&] { return clients.Count(p, BattleMsg::_MSG_LOGINBS_RATE, MsgLoginBSRate::ACTION_ALL_USER) > 0; }));
        clients.RateDone(p);
    }
    ASSERT_TRUE(clients.ServiceUntil([&] { return clients.Count(players[0], BattleMsg::_MSG_SYC_FRAME_NUM) > 0; }));
    // A burst of Alice's operations, and the others leave right behind it: the server passes operations
    // of hers on while their leaving is known to ENet but not yet to it, to two players who are gone.
    MsgBattleOpt opt;
    opt.Action = MsgBattleOpt::actionBuyCard;
    for (int i = 0; i < 100; ++i) clients.Send(players[0], EncodeFrame(BattleMsg::_MSG_BATTLE_OPT, opt));
    clients.Flush();
    clients.Disconnect(players[1]);
    clients.Disconnect(players[2]);
    clients.Flush();
    ASSERT_TRUE(clients.ServiceUntil([&] { return clients.Dropped(players[1]) && clients.Dropped(players[2]); }));
    clients.Disconnect(players[0]);
    ASSERT_TRUE(clients.ServiceUntil([&] { return clients.Dropped(players[0]); }));
    // Every packet it made was freed: it says so by its exit status.
    EXPECT_EQ(server.WaitExit(10.0), 0);
}

TEST(BattleTestServerTest, TheRostersDealHeroesTheGamesTableHas) {
    Testing::BattleServerProcess server({"--tokens", "room", "--players", "2", "--time-limit", "30"});
    Clients clients(server.Port());
    for (const char* user : {"alice", "bob"}) {
        const int p = clients.Connect();
        ASSERT_TRUE(clients.ServiceUntil([&] { return clients.Connected(p); }));
        ASSERT_EQ(clients.Login(p, user), MsgUserToken::ACTION_OK);
    }
    // The rosters come before the all-users line.
    ASSERT_TRUE(clients.ServiceUntil(
        [&] { return clients.Count(0, BattleMsg::_MSG_LOGINBS_RATE, MsgLoginBSRate::ACTION_ALL_USER) > 0; }));
    ASSERT_GT(clients.Count(0, BattleMsg::_MSG_HERO), 0);

    // The rules over the built tables take every hero of both decks: none is skipped as unknown.
    Testing::RulesBattle rules(1);
    ASSERT_NE(rules.battle, nullptr);
    std::size_t players = 0;
    for (const auto& frame : clients.Received(0)) {
        if (FrameId(frame) != BattleMsg::_MSG_HERO) continue;
        for (const auto& info : DecodeFrame<MsgHero>(frame).Infolist) {
            ++players;
            EXPECT_EQ(info.HeroTypeId.size(), 5u) << info.IduserPs.value_or("");
        }
        rules.Send(frame);
    }
    EXPECT_EQ(players, 2u);
    EXPECT_FALSE(rules.Logged("unknown hero")) << ::testing::PrintToString(rules.log);
    EXPECT_FALSE(rules.Logged("1005 dropped")) << ::testing::PrintToString(rules.log);
}

}  // namespace
