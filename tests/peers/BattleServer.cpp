// The battle test server: a small battle server over ENet on loopback for the client's tests.
//
//   battle_test_server [--port P] [--tokens T1,T2] [--players N] [--idle K] [--seed S] [--time-limit SEC]
//                      [--linger SEC]
//
// Prints "PORT <p>" once it listens (port 0 picks a free one). A login (1003) is accepted when its
// Token is one of the tokens; once N players are in, each gets 1003 OK, the rosters and seed (1005)
// and 1004 all-users; when every player has sent 1004 rate-done the battle starts (1004 start) and a
// tick (1006) goes to everyone ten times a second. Every 1007 is stamped with the current frame and
// the sender's user id and sent to all players. A surrender (1010 retreat) ends the battle (1009).
// A reconnecting player logs in again under the same user and gets the start with the reconnect
// flag; a query (1010) is answered with the battle so far: 1010 start, the operations in as many
// 1011 as the frame's body limit needs, 1010 over. The server exits when its players have all left
// (for the linger time) or at the time limit. A client that does not log in within a few seconds of
// connecting is dropped, so silent clients cannot hold every slot. It exits with 3 when a packet it
// created was never freed.
// --idle K fills K of the N seats from the start with players that never connect: loaded at once,
// they send nothing, so one client can play a battle of N seats. A direct battle's instance request
// (1001) is answered (1002) with a new platform user id, under which the client then logs in.
#include "net/messages/BaseStructRecv.h"
#include "net/messages/BaseStructSend.h"
#include "net/messages/BattleFrame.h"
#include "net/messages/BattleMsg.h"
#include "net/messages/MsgAction.h"
#include "net/messages/MsgBattleOpt.h"
#include "net/messages/MsgHero.h"
#include "net/messages/MsgLoginBSRate.h"
#include "net/messages/MsgPvpInsEnd.h"
#include "net/messages/MsgSimClientApplyInsRet.h"
#include "net/messages/MsgSycFrameNum.h"
#include "net/messages/MsgUserReconnectOptRet.h"
#include "net/messages/MsgUserToken.h"
#include "net/messages/ProtoBufShared.h"

#include <enet/enet.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace GameMsg;

// How long a connected client may take to log in.
constexpr auto kLoginDeadline = std::chrono::seconds(3);

// Packets created and not yet freed by ENet (each carries the callback that counts it off).
int g_livePackets = 0;
void PacketFreed(ENetPacket*) { --g_livePackets; }

struct Options {
    int port = 0;
    std::set<std::string> tokens{"room"};
    int players = 1;
    int idle = 0;
    std::uint32_t seed = 12345;
    double timeLimit = 60.0;
    double linger = 1.0;
};

struct Player {
    std::string psUser;
    std::uint32_t idUser = 0;
    std::uint32_t camp = 0;
    ENetPeer* peer = nullptr;  // null while away
    bool rateDone = false;
    bool reconnecting = false;
};

class Server {
public:
    explicit Server(const Options& options) : options_(options) {
        for (int i = 0; i < options_.idle; ++i) {
            Player p;
            p.psUser = "idle-" + std::to_string(i + 1);
            p.idUser = static_cast<std::uint32_t>(players_.size() + 1);
            p.camp = static_cast<std::uint32_t>(players_.size());
            p.rateDone = true;
            players_.push_back(p);
        }
    }

    bool Listen() {
        ENetAddress address{};
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = static_cast<enet_uint16>(options_.port);
        host_ = enet_host_create(&address, 16, 2, 0, 0);
        if (!host_) return false;
        ENetAddress bound{};
        enet_socket_get_address(host_->socket, &bound);
        std::printf("PORT %u\n", static_cast<unsigned>(bound.port));
        std::fflush(stdout);
        return true;
    }

    int Run() {
        const auto start = Clock::now();
        auto lastPresent = start;
        auto nextTick = start;
        for (;;) {
            const auto now = Clock::now();
            if (std::chrono::duration<double>(now - start).count() > options_.timeLimit) {
                std::fprintf(stderr, "battle server: time limit\n");
                break;
            }
            if (anyoneConnected()) lastPresent = now;
            if (everLoggedIn_ && !anyoneConnected() &&
                std::chrono::duration<double>(now - lastPresent).count() > options_.linger) {
                std::fprintf(stderr, "battle server: players left\n");
                break;
            }
            if (started_ && !ended_ && now >= nextTick) {
                nextTick = now + std::chrono::milliseconds(100);
                Tick();
            }
            DropSilentClients(now);
            if (ended_ && !closing_ && std::chrono::duration<double>(now - endedAt_).count() > 0.5) {
                closing_ = true;
                for (auto& p : players_)
                    if (p.peer) enet_peer_disconnect(p.peer, 1);
            }
            ENetEvent ev;
            if (enet_host_service(host_, &ev, 5) > 0) Handle(ev);
        }
        enet_host_flush(host_);
        enet_host_destroy(host_);
        if (g_livePackets != 0) {
            std::fprintf(stderr, "battle server: %d packets never freed\n", g_livePackets);
            return 3;
        }
        return 0;
    }

private:
    bool anyoneConnected() const {
        for (const auto& p : players_)
            if (p.peer) return true;
        return false;
    }

    void Send(ENetPeer* peer, int id, const BattleRecord& record) {
        if (!peer) return;
        NetDriver::BaseStructSend frame;
        frame.Reset(id);
        if (!NetDriver::ProtoBufShared::WriteBody(record, frame)) {
            std::fprintf(stderr, "battle server: message %d does not fit a battle frame, not sent\n", id);
            return;
        }
        frame.package();
        ENetPacket* packet = enet_packet_create(frame.buffer.data(), frame.buffer.size(), ENET_PACKET_FLAG_RELIABLE);
        if (!packet) return;
        ++g_livePackets;
        packet->freeCallback = &PacketFreed;
        // A peer that is no longer connected (leaving, or lost in this same service) refuses the packet,
        // which then is ours to free.
        if (enet_peer_send(peer, 0, packet) != 0) {
            std::fprintf(stderr, "battle server: send of %d to a peer that left failed\n", id);
            enet_packet_destroy(packet);
        }
    }

    // Drops every client that connected and has not logged in within the deadline.
    void DropSilentClients(Clock::time_point now) {
        for (auto it = awaitingLogin_.begin(); it != awaitingLogin_.end();) {
            if (now - it->second < kLoginDeadline) {
                ++it;
                continue;
            }
            std::fprintf(stderr, "battle server: a client that did not log in was dropped\n");
            enet_peer_disconnect_now(it->first, 0);
            it = awaitingLogin_.erase(it);
        }
    }

    void Broadcast(int id, const BattleRecord& record) {
        for (auto& p : players_) Send(p.peer, id, record);
    }

    Player* ByPeer(ENetPeer* peer) {
        for (auto& p : players_)
            if (p.peer == peer) return &p;
        return nullptr;
    }

    void Tick() {
        ++frame_;
        if (firstTick_ == 0) firstTick_ = frame_;
        MsgSycFrameNum tick;
        tick.FrameNum = frame_;
        Broadcast(BattleMsg::_MSG_SYC_FRAME_NUM, tick);
        enet_host_flush(host_);
    }

    void Handle(const ENetEvent& ev) {
        switch (ev.type) {
            case ENET_EVENT_TYPE_CONNECT: awaitingLogin_[ev.peer] = Clock::now(); break;
            case ENET_EVENT_TYPE_DISCONNECT:
                awaitingLogin_.erase(ev.peer);
                if (Player* p = ByPeer(ev.peer)) p->peer = nullptr;
                break;
            case ENET_EVENT_TYPE_RECEIVE:
                OnFrame(ev.peer, ev.packet->data, static_cast<int>(ev.packet->dataLength));
                enet_packet_destroy(ev.packet);
                break;
            case ENET_EVENT_TYPE_NONE: break;
        }
    }

    template <class R>
    bool Decode(const std::uint8_t* data, int length, R& record) {
        NetDriver::BaseStructRecv view(0);
        view.PointAtFrame(data, length);
        std::string error;
        return NetDriver::ProtoBufShared::ReadBody(view, record, error);
    }

    void OnFrame(ENetPeer* peer, const std::uint8_t* data, int length) {
        if (length < NetDriver::BattleFrame::HEAD_SIZE || (data[0] | (data[1] << 8)) != length) return;
        const int id = data[2] | (data[3] << 8);
        switch (id) {
            case BattleMsg::_MSG_SIM_CLIENT_APPLY_INS: {
                MsgSimClientApplyInsRet answer;
                answer.Result = true;
                answer.UserPsId = {"direct-" + std::to_string(++directUsers_)};
                Send(peer, BattleMsg::_MSG_SIM_CLIENT_APPLY_INS_RET, answer);
                enet_host_flush(host_);
                break;
            }
            case BattleMsg::_MSG_USER_TOKEN: {
                MsgUserToken token;
                if (Decode(data, length, token)) Login(peer, token);
                break;
            }
            case BattleMsg::_MSG_LOGINBS_RATE: {
                MsgLoginBSRate rate;
                if (Decode(data, length, rate) && rate.Action == MsgLoginBSRate::ACTION_RATE_DONE) RateDone(peer);
                break;
            }
            case BattleMsg::_MSG_BATTLE_OPT: {
                MsgBattleOpt opt;
                Player* p = ByPeer(peer);
                if (!p || !started_ || ended_ || !Decode(data, length, opt)) break;
                opt.FrameNum = frame_;
                opt.IdUser = p->idUser;
                history_.push_back(opt);
                Broadcast(BattleMsg::_MSG_BATTLE_OPT, opt);
                enet_host_flush(host_);
                break;
            }
            case BattleMsg::_MSG_ACTION: {
                MsgAction action;
                Player* p = ByPeer(peer);
                if (!p || !Decode(data, length, action)) break;
                if (action.Action == MsgAction::actionRetreat && started_ && !ended_) {
                    MsgPvpInsEnd end;
                    end.FrameNum = frame_;
                    end.WinCamp = p->camp == 0 ? 1 : 0;
                    Broadcast(BattleMsg::_MSG_PVP_INS_END, end);
                    ended_ = true;
                    endedAt_ = Clock::now();
                } else if (action.Action == MsgAction::actionQueryBattleData) {
                    SendReplay(*p);
                }
                break;
            }
            default: break;
        }
    }

    void Login(ENetPeer* peer, const MsgUserToken& token) {
        const std::string psUser = token.PsUser.value_or("");
        MsgUserToken answer;
        answer.PsUser = psUser;
        answer.Token = token.Token.value_or("");
        if (!options_.tokens.count(token.Token.value_or("")) || psUser.empty()) {
            std::fprintf(stderr, "battle server: login of '%s' refused\n", psUser.c_str());
            answer.Action = MsgUserToken::ACTION_FAILED;
            Send(peer, BattleMsg::_MSG_USER_TOKEN, answer);
            return;
        }
        Player* player = nullptr;
        for (auto& p : players_)
            if (p.psUser == psUser) player = &p;
        if (!player) {
            if (static_cast<int>(players_.size()) >= options_.players) {
                answer.Action = MsgUserToken::ACTION_FAILED;
                Send(peer, BattleMsg::_MSG_USER_TOKEN, answer);
                return;
            }
            Player p;
            p.psUser = psUser;
            p.idUser = static_cast<std::uint32_t>(players_.size() + 1);
            p.camp = static_cast<std::uint32_t>(players_.size());
            players_.push_back(p);
            player = &players_.back();
        } else {
            player->reconnecting = started_;
            player->rateDone = false;
        }
        player->peer = peer;
        awaitingLogin_.erase(peer);
        everLoggedIn_ = true;
        std::fprintf(stderr, "battle server: %s logged in (%zu of %d)\n", psUser.c_str(), players_.size(),
                     options_.players);
        answer.Action = MsgUserToken::ACTION_OK;
        Send(peer, BattleMsg::_MSG_USER_TOKEN, answer);
        if (static_cast<int>(players_.size()) < options_.players) return;
        if (player->reconnecting) {
            SendRoster(*player);
        } else {
            for (auto& p : players_) SendRoster(p);
        }
        enet_host_flush(host_);
    }

    void SendRoster(Player& to) {
        MsgHero hero;
        hero.FrameNum = frame_;
        hero.RndSeed = options_.seed;
        for (const auto& p : players_) {
            MsgHero::HEROINFO info;
            info.Iduser = p.idUser;
            info.IduserPs = p.psUser;
            info.Camp = p.camp;
            info.Life = 10;
            info.Money = 100;
            // Heroes of the game's table: the rules leave out a hero they have no row for.
            info.HeroTypeId = {1001, 1002, 1003, 1004, 1005};
            info.HeroLev = {1, 1, 1, 1, 1};
            // As many 1005 as the rosters need, each body within the frame's limit, players in order.
            hero.Infolist.push_back(info);
            if (hero.Infolist.size() > 1 && hero.ByteSize() > NetDriver::BattleFrame::MAX_BODY) {
                hero.Infolist.pop_back();
                Send(to.peer, BattleMsg::_MSG_HERO, hero);
                hero.Infolist.assign(1, info);
            }
        }
        Send(to.peer, BattleMsg::_MSG_HERO, hero);
        MsgLoginBSRate all;
        all.Action = MsgLoginBSRate::ACTION_ALL_USER;
        all.Iduser = to.idUser;
        for (const auto& p : players_) {
            MsgLoginBSRate::USERINFO user;
            user.Iduser = p.idUser;
            user.CampType = p.camp;
            user.PsId = p.psUser;
            all.Camp.push_back(user);
        }
        Send(to.peer, BattleMsg::_MSG_LOGINBS_RATE, all);
    }

    void RateDone(ENetPeer* peer) {
        Player* player = ByPeer(peer);
        if (!player) return;
        // Before the roster is full no roster has gone out, so there is nothing to be ready for.
        if (static_cast<int>(players_.size()) < options_.players) {
            std::fprintf(stderr, "battle server: rate-done of %s before the roster is full ignored\n",
                         player->psUser.c_str());
            return;
        }
        player->rateDone = true;
        MsgLoginBSRate start;
        start.Action = MsgLoginBSRate::ACTION_INS_START_BAT;
        if (player->reconnecting) {
            player->reconnecting = false;
            start.Iduser = player->idUser;
            start.BattleTime = frame_;
            start.IsClientReconnect = 1;
            Send(peer, BattleMsg::_MSG_LOGINBS_RATE, start);
            return;
        }
        if (started_) return;
        for (const auto& p : players_)
            if (!p.rateDone) return;
        started_ = true;
        Broadcast(BattleMsg::_MSG_LOGINBS_RATE, start);
        enet_host_flush(host_);
    }

    void SendReplay(Player& to) {
        MsgAction begin;
        begin.Action = MsgAction::actionSendBattleDataStart;
        begin.FrameNum = frame_;
        begin.IdData1 = firstTick_;
        begin.IdData2 = frame_;
        Send(to.peer, BattleMsg::_MSG_ACTION, begin);
        // As many 1011 as the operations need, each body within the frame's limit, in order.
        MsgUserReconnectOptRet replay;
        bool sent = false;
        for (const auto& opt : history_) {
            BattleOpt o;
            o.Action = static_cast<std::uint32_t>(opt.Action);
            o.FrameNum = opt.FrameNum;
            o.IdUser = opt.IdUser;
            o.Data1 = opt.Data1;
            o.Data2 = opt.Data2;
            o.Data3 = opt.Data3;
            replay.BattleOpt.push_back(o);
            if (replay.BattleOpt.size() > 1 && replay.ByteSize() > NetDriver::BattleFrame::MAX_BODY) {
                replay.BattleOpt.pop_back();
                Send(to.peer, BattleMsg::_MSG_USER_RECONNECT_OPT_RET, replay);
                sent = true;
                replay.BattleOpt.assign(1, o);
            }
        }
        if (!replay.BattleOpt.empty() || !sent) Send(to.peer, BattleMsg::_MSG_USER_RECONNECT_OPT_RET, replay);
        MsgAction over;
        over.Action = MsgAction::actionSendBattleDataOver;
        over.FrameNum = frame_;
        Send(to.peer, BattleMsg::_MSG_ACTION, over);
        enet_host_flush(host_);
    }

    Options options_;
    ENetHost* host_ = nullptr;
    std::map<ENetPeer*, Clock::time_point> awaitingLogin_;  // connected, not logged in yet
    std::vector<Player> players_;
    std::vector<MsgBattleOpt> history_;
    std::uint32_t frame_ = 0;
    std::uint32_t firstTick_ = 0;
    bool started_ = false;
    bool ended_ = false;
    bool everLoggedIn_ = false;
    bool closing_ = false;
    int directUsers_ = 0;
    Clock::time_point endedAt_;
};

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return false;
        const std::string value = argv[++i];
        if (arg == "--port") {
            options.port = std::atoi(value.c_str());
        } else if (arg == "--tokens") {
            options.tokens.clear();
            std::stringstream in(value);
            std::string token;
            while (std::getline(in, token, ','))
                if (!token.empty()) options.tokens.insert(token);
        } else if (arg == "--players") {
            options.players = std::atoi(value.c_str());
        } else if (arg == "--idle") {
            options.idle = std::atoi(value.c_str());
        } else if (arg == "--seed") {
            options.seed = static_cast<std::uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
        } else if (arg == "--time-limit") {
            options.timeLimit = std::atof(value.c_str());
        } else if (arg == "--linger") {
            options.linger = std::atof(value.c_str());
        } else {
            return false;
        }
    }
    return options.port >= 0 && options.port <= 65535 && options.players > 0 && options.idle >= 0 &&
           options.idle < options.players;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: battle_test_server [--port P] [--tokens T1,T2] [--players N] [--idle K] [--seed S] "
                     "[--time-limit SEC] [--linger SEC]\n");
        return 2;
    }
    if (enet_initialize() != 0) return 1;
    Server server(options);
    if (!server.Listen()) {
        std::fprintf(stderr, "battle server: cannot listen on port %d\n", options.port);
        return 1;
    }
    const int rc = server.Run();
    enet_deinitialize();
    return rc;
}
