#pragma once
// Plays a battle of the rules headless: the frames a battle server would send (roster, all players
// present, one tick per logic frame, each timed operation as a 1007 before the tick of its frame).
#include "halvex/rules/Wire.h"

#include <charconv>
#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace HalvexTools {

struct TimedOp {
    std::int32_t frame = 0;  // applied at the start of this logic frame
    std::uint32_t user = 0;
    std::int32_t action = 0;
    std::uint32_t data1 = 0;
    std::uint32_t data2 = 0;
    std::uint32_t data3 = 0;
};

// Two players: users 101 (camp 0) and 102 (camp 1), the same deck and talents.
inline HalvexRules::HeroMsg DefaultRoster(std::uint32_t seed, int players = 2) {
    HalvexRules::HeroMsg msg;
    msg.rndSeed = seed;
    for (int i = 0; i < players; ++i) {
        HalvexRules::HeroInfo info;
        info.userId = 101 + static_cast<std::uint32_t>(i);
        info.psUser = "player" + std::to_string(i + 1);
        info.camp = static_cast<std::uint32_t>(i);
        info.heroTypeId = {1001, 1002, 1003, 1004, 1005};
        info.heroLev = {1, 1, 1, 1, 1};
        info.initiativeTalentId = {800001, 800002};
        info.criteBase = 1500;
        msg.infos.push_back(info);
    }
    return msg;
}

// Server frames of the ticks: logic frame F is server frame F + kServerFrameOffset.
constexpr std::uint32_t kServerFrameOffset = 1000;

struct Feed {
    std::function<void(const std::vector<std::uint8_t>& frame)> frame;
    std::function<void(bool reconnect)> start;
    std::function<bool()> ended;
};

// The 1007 of an operation, stamped with the server frame of the tick before it.
inline std::vector<std::uint8_t> OptFrame(const TimedOp& op) {
    HalvexRules::OptMsg opt;
    opt.action = op.action;
    opt.frameNum = static_cast<std::uint32_t>(op.frame - 1) + kServerFrameOffset;
    opt.idUser = op.user;
    opt.data1 = op.data1;
    opt.data2 = op.data2;
    opt.data3 = op.data3;
    return HalvexRules::EncodeOpt(opt);
}

// The operations to apply at the start of logic frame F.
using Planner = std::function<void(std::int32_t frame, std::vector<TimedOp>& out)>;

// Roster (in as many 1005s as it needs), 1004, start, then ticks 1..frames (stopping at the battle's end).
inline void Play(const Feed& feed, const HalvexRules::HeroMsg& roster, const Planner& plan, std::int32_t frames) {
    for (const auto& part : HalvexRules::EncodeHeroFrames(roster)) feed.frame(part);
    HalvexRules::LoginRateMsg all;
    all.action = 1;
    feed.frame(HalvexRules::EncodeLoginRate(all));
    feed.start(false);
    std::vector<TimedOp> ops;
    for (std::int32_t f = 1; f <= frames; ++f) {
        ops.clear();
        if (plan) plan(f, ops);
        for (TimedOp& op : ops) {
            op.frame = f;
            feed.frame(OptFrame(op));
        }
        feed.frame(HalvexRules::EncodeFrameNum(static_cast<std::uint32_t>(f) + kServerFrameOffset));
        if (feed.ended && feed.ended()) break;
    }
}

// A fixed list of operations, sorted by frame, as a planner.
inline Planner ListPlanner(std::vector<TimedOp> list) {
    auto next = std::make_shared<std::size_t>(0);
    auto ops = std::make_shared<std::vector<TimedOp>>(std::move(list));
    return [next, ops](std::int32_t frame, std::vector<TimedOp>& out) {
        while (*next < ops->size() && (*ops)[*next].frame <= frame) out.push_back((*ops)[(*next)++]);
    };
}

// How much an automatic player does.
enum class Strength {
    Idle = 0,    // nothing
    Buy = 1,     // buys only
    Merge = 2,   // buys and merges equal heroes
    Master = 3,  // also raises, changes and copies by the heroes' drop operations and uses its talents
};

// Drop operations of the hero table, by hero id (the Operation column), for a Master player.
using HeroOperations = std::map<std::int32_t, std::int32_t>;

// A player that reads the command lines of its camp: buys every `buyEvery` frames and, by its
// strength, merges a pair of equal heroes whenever it has one, drops a hero onto another where its
// operation allows, and fires its talents while monsters walk its lane.
class AutoPlayer {
public:
    AutoPlayer(std::uint32_t user, std::int32_t camp, std::int32_t buyEvery, std::int32_t firstFrame,
               Strength strength = Strength::Merge, HeroOperations operations = {})
        : user_(user),
          camp_(camp),
          buyEvery_(buyEvery),
          first_(firstFrame),
          strength_(strength),
          operations_(std::move(operations)) {}

    void Observe(std::string_view line) {
        std::int32_t f[8] = {};
        std::size_t n = 0;
        while (n < 8 && !line.empty()) {
            const auto comma = line.find(',');
            const std::string_view field = line.substr(0, comma);
            std::from_chars(field.data(), field.data() + field.size(), f[n++]);
            line = comma == std::string_view::npos ? std::string_view() : line.substr(comma + 1);
        }
        if (n < 3 || f[2] != camp_) return;
        switch (f[0]) {
            case 61: energy_ = f[3]; break;
            case 1: tried_ = false; [[fallthrough]];
            case 2:
            case 3:
            case 6:
                if (n >= 7) heroes_[f[6]] = {f[3], f[5], f[4]};
                break;
            case 5:
                for (auto it = heroes_.begin(); it != heroes_.end(); ++it)
                    if (it->second.inst == f[3]) {
                        heroes_.erase(it);
                        break;
                    }
                break;
            case 4:
                if (n >= 5) std::swap(heroes_[f[3]], heroes_[f[4]]);
                break;
            case 21: ++monsters_; break;
            case 22:
                if (monsters_ > 0) --monsters_;
                break;
            default: break;
        }
    }

    void Plan(std::int32_t frame, std::vector<TimedOp>& out) {
        if (strength_ == Strength::Idle || frame < first_) return;
        if (strength_ >= Strength::Merge && PlanDrop(frame, out)) return;
        if (strength_ == Strength::Master && monsters_ >= kTalentCrowd && (frame - first_) % kTalentEvery == 0) {
            out.push_back({frame, user_, 8, 0, 0, 0});
            out.push_back({frame, user_, 8, 1, 0, 0});
        }
        if ((frame - first_) % buyEvery_ != 0) return;
        // A refused buy is tried again only once the energy has grown.
        if (tried_ && energy_ <= triedEnergy_) return;
        tried_ = true;
        triedEnergy_ = energy_;
        out.push_back({frame, user_, 1, 0, 0, 0});
    }

private:
    struct Hero {
        std::int32_t id = 0;
        std::int32_t star = 0;
        std::int32_t inst = 0;
    };
    // Hero operations (the hero table's values) and the drop actions they give.
    static constexpr std::int32_t kUniversal = 1, kStarUp = 2, kChangePos = 3, kCopy = 4;
    static constexpr std::int32_t kMaxStar = 7;
    // A Master drops heroes onto others once it holds this many (before, every hero counts), and
    // fires its talents every few seconds while this many monsters walk its lane.
    static constexpr std::size_t kFullBoard = 10;
    static constexpr std::int32_t kTalentCrowd = 3;
    static constexpr std::int32_t kTalentEvery = 20;

    bool BoardFull() const { return heroes_.size() >= kFullBoard; }

    bool PlanDrop(std::int32_t frame, std::vector<TimedOp>& out) {
        auto drop = [&](std::int32_t action, std::int32_t from, std::int32_t to) {
            out.push_back({frame, user_, action, static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(to), 0});
            return true;
        };
        for (auto a = heroes_.begin(); a != heroes_.end(); ++a)
            for (auto b = std::next(a); b != heroes_.end(); ++b)
                if (a->second.id == b->second.id && a->second.star == b->second.star && a->second.star < kMaxStar)
                    return drop(2, a->first, b->first);
        if (strength_ != Strength::Master || !BoardFull()) return false;
        // A hero whose drop operation raises, copies or changes another of its star, onto the
        // strongest such target; a copy first makes a pair that merges on the next frame.
        for (const auto& [cell, h] : heroes_) {
            const auto op = operations_.find(h.id);
            if (op == operations_.end() || h.star >= kMaxStar) continue;
            std::int32_t action = 0;
            switch (op->second) {
                case kUniversal: action = 3; break;
                case kStarUp: action = 4; break;
                case kCopy: action = 5; break;
                case kChangePos: continue;  // a swap gains nothing while every cell reaches the whole lane
                default: continue;
            }
            for (const auto& [target, t] : heroes_)
                if (target != cell && t.star == h.star && t.id != h.id) return drop(action, cell, target);
        }
        return false;
    }

    std::uint32_t user_;
    std::int32_t camp_;
    std::int32_t buyEvery_;
    std::int32_t first_;
    Strength strength_;
    HeroOperations operations_;
    std::map<std::int32_t, Hero> heroes_;
    std::int32_t energy_ = 0;
    std::int32_t monsters_ = 0;
    bool tried_ = false;
    std::int32_t triedEnergy_ = 0;
};

// FNV-1a over every line, each followed by a line feed.
inline std::uint64_t HashLines(const std::vector<std::string>& lines) {
    std::uint64_t h = 14695981039346656037ULL;
    for (const std::string& line : lines) {
        for (const char c : line) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
        h = (h ^ '\n') * 1099511628211ULL;
    }
    return h;
}

}  // namespace HalvexTools
