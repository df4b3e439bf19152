/*
 * Turns decoded server messages into a battle that runs in numbered logic frames and reports
 * itself as lines of comma-separated integers. Messages enter through OnRcvMsg: a roster fills
 * players_, a login rate message creates the world, operations wait in pending_, and server ticks
 * drive RunFrame. Emit only appends to out_, and Deliver hands the lines to the sink after a
 * message has been handled. The order of draws from random_ and from the players' own generators
 * is part of the result, so the same seed and operations replay to the same battle. After a gap or
 * a disconnect, live ticks stop running frames until the server's battle data has been replayed
 * through the same RunFrame.
 */
#include "halvex/rules/Battle.h"

#include "halvex/rules/RulesConstants.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace HalvexRules {

namespace {

// Multiplies in 64 bits before dividing, so the product of two 32-bit values cannot overflow. The
// quotient is truncated toward zero and then clamped, because a large rate can still exceed 32
// bits.
std::int32_t Scale(std::int32_t value, std::int32_t perMille) {
    if (perMille == kRateFactor) return value;
    const std::int64_t v = static_cast<std::int64_t>(value) * perMille / kRateFactor;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// Rounds down to whole frames, so a duration shorter than one frame gives 0, as does a negative
// one. Callers that need time to pass wrap the result in max(1, ...).
std::int32_t Frames(std::int32_t ms) { return std::max<std::int32_t>(0, ms / kFrameMs); }

// The hp of a strength row: past the last row's time it keeps growing, step by step, so that
// every battle ends.
std::int32_t RowHp(const StrengthRow& row, bool last, std::int64_t elapsedMs) {
    // Earlier rows are replaced by the next row in time, so growth applies to the last row alone,
    // and at exactly row.time it still gives its plain hp.
    if (!last || elapsedMs <= row.time) return row.hp;
    std::int64_t hp = row.hp;
    // Counts completed overtime steps and compounds the growth once per step. The hp + 1 floor
    // keeps small values growing when the percentage rounds away, so an hp of 1 still becomes 2.
    // Stopping at the cap bounds the loop however long the battle lasts.
    for (std::int64_t step = (elapsedMs - row.time) / kOvertimeStepMs; step > 0 && hp < kOvertimeHpCap; --step)
        hp = std::max(hp + 1, hp * (kRateFactor + kOvertimeGrowth) / kRateFactor);
    return static_cast<std::int32_t>(std::min(hp, kOvertimeHpCap));
}

// Stays squared and in 64 bits, which needs no root and no rounding; compare the result with a
// squared range.
std::int64_t DistanceSquared(const Point& a, const Point& b) {
    const std::int64_t dx = static_cast<std::int64_t>(a.x) - b.x;
    const std::int64_t dy = static_cast<std::int64_t>(a.y) - b.y;
    return dx * dx + dy * dy;
}

bool IsMelee(int type) { return type == kBattleMelee; }
bool IsGuide(int type) { return type == kBattleGuide1 || type == kBattleGuide2 || type == kBattleGuide3; }

}  // namespace

// Loads the tables through the source and gives null if they cannot be read. The fallback to
// stderr is set first because LoadTables and the refusal below both call log.
std::unique_ptr<Battle> Battle::Create(int battleType, const ConfigSource& source, LineSink lines, LogSink log) {
    if (!log) log = [](const std::string& text) { std::fprintf(stderr, "Halvex: %s\n", text.c_str()); };
    Tables tables;
    if (!LoadTables(battleType, source, log, tables)) {
        log("MainLogic_BattleInit refused: the rules cannot read their tables,battleType:" +
            std::to_string(battleType));
        return nullptr;
    }
    return std::unique_ptr<Battle>(new Battle(battleType, std::move(tables), std::move(lines), std::move(log)));
}

// Takes a copy of ready tables. The check for the mode row comes first because the constructor
// fetches it with at(), which throws on an unknown battle type. No fallback log is installed here,
// so Log has to cope with an empty sink.
std::unique_ptr<Battle> Battle::Create(int battleType, const Tables& tables, LineSink lines, LogSink log) {
    if (!tables.modes.count(battleType)) return nullptr;
    return std::unique_ptr<Battle>(new Battle(battleType, tables, std::move(lines), std::move(log)));
}

Battle::Battle(int battleType, Tables tables, LineSink lines, LogSink log)
    : battleType_(battleType), tables_(std::move(tables)), lines_(std::move(lines)), log_(std::move(log)) {
    mode_ = tables_.modes.at(battleType_);
    const auto group = tables_.groups.find(mode_.monsterGroupId);
    if (group != tables_.groups.end()) waveList_ = group->second;
    // A missing wave list is logged but not refused: spawnDone_ starts out true below. In PvE the
    // first frame then finds nothing left to spawn and empty lanes, and CheckCleared ends the
    // battle.
    if (waveList_.empty()) Log("no waves for monster group:" + std::to_string(mode_.monsterGroupId));
    firstWaveDelay_ = tables_.GlobalNum(1, kFirstWaveDelayMs);
    maxStar_ = tables_.GlobalNum(2, kMaxStar);
    defaultInterval_ = tables_.GlobalNum(5, kDefaultSkillIntervalMs);
    // An interval of zero or less would leave heroes without their own triggerParam charged in
    // every frame.
    if (defaultInterval_ <= 0) defaultInterval_ = kDefaultSkillIntervalMs;
    // RunFrame raises frame_ before it spawns, so frame 1 is the earliest one in which a monster
    // can appear.
    nextSpawnFrame_ = std::max(1, Frames(firstWaveDelay_));
    spawnDone_ = waveList_.empty();
    out_.reserve(4096);
}

Battle::~Battle() = default;

void Battle::Log(const std::string& text) const {
    if (log_) log_(text);
}

// Joins the fields with commas and ends the line with a newline, so {63, 7, 0} is appended as
// 63,7,0. The first field is the kind of line and the second the logic frame. The buffer holds the
// longest 32-bit value, 11 characters with its sign, so to_chars cannot run out of room.
void Battle::Emit(std::initializer_list<std::int32_t> fields) {
    char buf[16];
    bool first = true;
    for (const std::int32_t f : fields) {
        if (!first) out_.push_back(',');
        first = false;
        const auto r = std::to_chars(buf, buf + sizeof buf, f);
        out_.append(buf, r.ptr);
    }
    out_.push_back('\n');
}

void Battle::Deliver() {
    if (delivering_) return;  // the outer call delivers what a nested call added
    delivering_ = true;
    while (delivered_ < out_.size()) {
        const std::size_t end = out_.find('\n', delivered_);
        // The line is copied out because the sink may call back into the battle, and lines added
        // then can reallocate out_ under a pointer into it. The copy also replaces the newline
        // with a terminating null. Its text holds until the next line is delivered.
        deliverLine_.assign(out_, delivered_, end - delivered_);
        delivered_ = end + 1;
        if (lines_) lines_(deliverLine_.c_str(), static_cast<std::uint32_t>(deliverLine_.size()));
    }
    // The buffer is emptied only after the loop has caught up with what nested calls appended;
    // delivered_ is an offset into it and has to go back to zero with it.
    out_.clear();
    delivered_ = 0;
    delivering_ = false;
}

std::size_t Battle::MonsterCount() const {
    std::size_t n = 0;
    for (const auto& [camp, p] : players_) n += p.monsters.size();
    return n;
}

std::size_t Battle::HeroCount() const {
    std::size_t n = 0;
    for (const auto& [camp, p] : players_) n += p.heroes.size();
    return n;
}

// ---- Frame intake ----

void Battle::OnRcvMsg(std::int32_t actorId, const std::uint8_t* frame, std::size_t len) {
    std::uint16_t id;
    const std::uint8_t* body;
    std::size_t bodyLen;
    if (!SplitFrame(frame, len, id, body, bodyLen)) {
        Log("frame dropped: head does not match its length,len:" + std::to_string(len));
        return;
    }
    // Kept from each well-formed frame, even after the end. OwnCamp, a retreat that names no user,
    // and SendCmd all read the latest value.
    actorId_ = actorId;
    // The 66 line is the last one of a battle, so later messages may not change state or emit.
    if (ended_) return;
    bool ok = true;
    switch (id) {
        case kMsgHero: {
            HeroMsg msg;
            // The assignment inside the condition is intended: the handler runs only on a fully
            // decoded message, and a failed decode falls through to the shared log line after the
            // switch. The other cases follow the same pattern.
            if ((ok = DecodeHero(body, bodyLen, msg))) OnHero(msg);
            break;
        }
        case kMsgUserToken: {
            std::int32_t action = 0;
            if ((ok = DecodeUserToken(body, bodyLen, action))) OnUserToken(action);
            break;
        }
        case kMsgLoginBSRate: {
            LoginRateMsg msg;
            if ((ok = DecodeLoginRate(body, bodyLen, msg))) OnLoginRate(msg);
            break;
        }
        case kMsgSycFrameNum: {
            std::uint32_t serverFrame;
            if ((ok = DecodeFrameNum(body, bodyLen, serverFrame))) OnTick(serverFrame);
            break;
        }
        case kMsgBattleOpt: {
            OptMsg msg;
            if ((ok = DecodeOpt(body, bodyLen, msg))) OnOpt(msg);
            break;
        }
        case kMsgPvpInsEnd: {
            EndMsg msg;
            if ((ok = DecodeEnd(body, bodyLen, msg))) {
                // The server's verdict is accepted at any time once there is a roster, even before
                // the world exists, but it has to name a camp that takes part.
                if (!hasRoster_ || !players_.count(static_cast<std::int32_t>(msg.winCamp)))
                    Log("1009 names no camp of the battle,camp:" + std::to_string(msg.winCamp));
                else
                    EndBattle(static_cast<std::int32_t>(msg.winCamp));
            }
            break;
        }
        case kMsgAction: {
            ActionMsg msg;
            if ((ok = DecodeAction(body, bodyLen, msg))) OnAction(msg);
            break;
        }
        case kMsgUserReconnectOptRet: {
            std::vector<OptMsg> opts;
            if ((ok = DecodeOptList(body, bodyLen, opts))) OnReplayOpts(std::move(opts));
            break;
        }
        default: Log("frame dropped: message not for the battle rules,id:" + std::to_string(id)); return;
    }
    if (!ok) Log("frame dropped: malformed body,id:" + std::to_string(id));
    // Lines leave the battle here, after the message has been handled in full, so the sink is not
    // called halfway through a frame or a replay.
    Deliver();
}

void Battle::OnHero(const HeroMsg& msg) {
    // A roster too large for one frame comes as several 1005s: each adds its players to those before
    // it, until the battle world is built (a token answer empties the roster first).
    if (worldReady_) {
        Log("1005 dropped: the battle world exists already");
        return;
    }
    if (msg.infos.empty()) {
        Log("1005 dropped: no players");
        return;
    }
    if (players_.size() + msg.infos.size() > static_cast<std::size_t>(MaxCamps())) {
        Log("1005 dropped: more players than camps,count:" + std::to_string(players_.size() + msg.infos.size()));
        return;
    }
    // New players are collected apart and merged only after the whole message has passed, so a
    // refused 1005 leaves the existing roster untouched.
    std::map<std::int32_t, Player> added;
    for (const HeroInfo& info : msg.infos) {
        // Compared as unsigned, which also rejects values that would turn negative in the cast
        // further down.
        if (info.camp >= static_cast<std::uint32_t>(MaxCamps())) {
            Log("1005 dropped: camp out of range,camp:" + std::to_string(info.camp));
            return;
        }
        // Looks at the earlier messages and at this one. User ids have to be unique because
        // FindUser returns the first match, which would leave the second player out of reach.
        for (const auto* group : {&players_, &added})
            for (const auto& [camp, other] : *group)
                if (other.userId == info.userId) {
                    Log("1005 dropped: duplicate user,user:" + std::to_string(info.userId));
                    return;
                }
        const auto camp = static_cast<std::int32_t>(info.camp);
        // Without this check merge would silently leave the second player of a camp behind in
        // added.
        if (players_.count(camp) || added.count(camp)) {
            Log("1005 dropped: duplicate camp,camp:" + std::to_string(camp));
            return;
        }
        Player p;
        p.userId = info.userId;
        p.camp = camp;
        p.life = mode_.masterHealth;
        // Money of 0 means the mode's starting energy; a value beyond the signed range is capped.
        p.energy = info.money > 0 ? static_cast<std::int32_t>(std::min<std::uint32_t>(info.money, INT32_MAX))
                                  : mode_.initialEnergy;
        p.criteBase = static_cast<std::int32_t>(std::min<std::uint32_t>(info.criteBase, kMaxCriteBase));
        for (std::size_t i = 0; i < info.heroTypeId.size(); ++i) {
            const auto heroId = static_cast<std::int32_t>(info.heroTypeId[i]);
            // An unknown hero is left out but i still advances, so the remaining heroes keep their
            // own levels. The deck can end up empty, which Buy handles.
            if (!tables_.heroes.count(heroId)) {
                Log("1005: unknown hero skipped,hero:" + std::to_string(info.heroTypeId[i]));
                continue;
            }
            // A missing level, or one outside 1 to kMaxHeroLevel, counts as 1.
            std::int32_t level = i < info.heroLev.size() ? static_cast<std::int32_t>(info.heroLev[i]) : 1;
            if (level <= 0 || level > kMaxHeroLevel) level = 1;
            p.deck.emplace_back(heroId, level);
        }
        for (const auto t : info.initiativeTalentId) p.talents.push_back(static_cast<std::int32_t>(t));
        added.emplace(camp, std::move(p));
    }
    players_.merge(added);
    // Each 1005 reseeds the shared generator and those of all players merged so far, so the seed
    // of the last message holds for the whole roster. Players draw from their own streams, so one
    // player's purchases do not shift another's results.
    random_.Seed(msg.rndSeed);
    for (auto& [camp, p] : players_) p.random.Seed(RulesRandom::CampSeed(msg.rndSeed, camp));
    hasRoster_ = true;
}

// Clears the way for a new roster: with the old players still in place OnHero would refuse the
// same users as duplicates. Once the world exists the roster stays, because a reconnect continues
// the same battle.
void Battle::OnUserToken(std::int32_t action) {
    if (action != kUserTokenOk || worldReady_) return;
    players_.clear();
    hasRoster_ = false;
}

// Creates the world once, on action 1, and announces the starting life and energy of each camp.
// Later messages find worldReady_ set and change nothing.
void Battle::OnLoginRate(const LoginRateMsg& msg) {
    if (msg.action != 1 || worldReady_) return;
    if (!hasRoster_) {
        Log("1004 before the roster: the battle world waits for 1005");
        return;
    }
    worldReady_ = true;
    for (const auto& [camp, p] : players_) {
        Emit({62, frame_, camp, p.life});
        Emit({61, frame_, camp, p.energy});
    }
    if (IsMelee(battleType_)) {
        if (!tables_.phases.empty()) Emit({69, frame_, tables_.phases.front().id});
        const std::int32_t own = OwnCamp();
        for (auto& [camp, p] : players_) {
            // Picks the lowest other camp still in the battle. With camps 0, 1 and 2, camp 0
            // starts on 1 while 1 and 2 both start on 0; only the own camp's choice is announced.
            const std::int32_t first = FirstOtherAlive(camp);
            p.target = first;
            if (camp == own && first >= 0) Emit({68, frame_, first});
        }
    }
}

void Battle::OnTick(std::uint32_t serverFrame) {
    if (!hasRoster_) {
        Log("tick dropped: no roster yet");
        return;
    }
    if (!worldReady_) {
        Log("tick dropped: the battle world does not exist yet");
        return;
    }
    // Noted before the early returns below, since FinishReplay catches up to this number and
    // outgoing operations are stamped with it.
    lastServerFrame_ = serverFrame;
    if (!started_) return;                      // ticks before the start are the server's, not the battle's
    if (awaitingReplay_ || replaying_) return;  // kept: the catch-up runs up to the latest of them
    if (!offsetKnown_) {
        // The first tick that counts becomes the next logic frame. If server frame 100 arrives
        // while frame_ is 0, the offset is 99, so 101 is frame 2, a repeated 101 is dropped and
        // 103 shows a gap.
        offset_ = static_cast<std::int64_t>(serverFrame) - (frame_ + 1);
        offsetKnown_ = true;
    }
    // A frame is placed by the server's number, never by how many ticks arrived.
    const std::int64_t f = static_cast<std::int64_t>(serverFrame) - offset_;
    if (f <= frame_) {
        Log("tick dropped: its frame has run,frame:" + std::to_string(f));
        return;
    }
    if (f > frame_ + 1) {
        // Frames are missing: they and their operations come only with the battle so far.
        Log("ticks missed: frame " + std::to_string(f) + " after " + std::to_string(frame_) +
            ", asking for the battle so far");
        // Waiting operations come back with the battle data, so keeping them here would apply them
        // twice.
        pending_.clear();
        awaitingReplay_ = true;
        SendQuery();
        return;
    }
    RunFrame();
}

void Battle::OnOpt(const OptMsg& opt) {
    if (!hasRoster_) {
        Log("1007 dropped: no roster yet");
        return;
    }
    // Until the replay starts, kept by its stamp: the replay carries those it knows of.
    if (awaitingReplay_) {
        heldOpts_.push_back(opt);
        return;
    }
    // During the replay, operations after its end are run in their frames too.
    if (replaying_) {
        // Operations stamped up to replayNow_ belong to the replay's own lists; taking them here
        // as well would run them twice.
        if (opt.frameNum > replayNow_) replayOpts_.push_back(opt);
        return;
    }
    // Waits for the next RunFrame, which applies pending_ in order of arrival before anything
    // moves.
    pending_.push_back(opt);
}

void Battle::OnAction(const ActionMsg& msg) {
    switch (msg.action) {
        case kActionRetreat: {
            if (!hasRoster_) {
                Log("retreat dropped: no roster yet");
                return;
            }
            // An idData1 of 0 stands for the player this client acts for.
            const std::uint32_t user = msg.idData1 != 0 ? msg.idData1 : static_cast<std::uint32_t>(actorId_);
            Player* p = FindUser(user);
            if (!p) {
                Log("retreat dropped: user not in the battle,user:" + std::to_string(user));
                return;
            }
            if (!p->alive) {
                Log("retreat dropped: player is out already,user:" + std::to_string(user));
                return;
            }
            KnockOut(*p);
            return;
        }
        case kActionSendBattleDataStart: {
            if (!hasRoster_ || !worldReady_) {
                Log("battle data dropped: no battle world yet");
                return;
            }
            // From here until the data is over, ticks only update lastServerFrame_ and operations
            // are collected for FinishReplay. Both lists are emptied because the replay brings its
            // operations again.
            replaying_ = true;
            awaitingReplay_ = false;
            replayOpts_.clear();
            pending_.clear();
            // Before any frame has run, idData1 fixes the numbering: a value of 50 gives offset
            // 49, so server frame 50 is logic frame 1. A known offset is kept, or frames that have
            // already run would change their numbers.
            if (!offsetKnown_ && frame_ == 0) {
                offset_ = static_cast<std::int64_t>(msg.idData1) - 1;
                offsetKnown_ = true;
            }
            replayNow_ = msg.idData2;
            // Operations that came while the replay was awaited and that it does not hold yet.
            for (const OptMsg& o : heldOpts_)
                if (o.frameNum > replayNow_) replayOpts_.push_back(o);
            heldOpts_.clear();
            return;
        }
        case kActionSendBattleDataOver:
            if (!replaying_) {
                Log("battle data over without its start");
                return;
            }
            FinishReplay();
            return;
        default: return;
    }
}

// The operations may be spread over several 1011s. They are only appended here; FinishReplay puts
// them in order.
void Battle::OnReplayOpts(std::vector<OptMsg> opts) {
    if (!replaying_) {
        Log("1011 dropped: no battle data expected");
        return;
    }
    for (OptMsg& o : opts) replayOpts_.push_back(o);
}

// Catches up by running the missing frames with their operations, then leaves later operations for
// the next live frame. If the target has been reached already, no frame runs.
void Battle::FinishReplay() {
    replaying_ = false;
    // The target is a logic frame. Ticks that came during the replay were only noted, so the later
    // number counts: with offset 99, replayNow_ 150 and a last tick of 152, it is frame 53.
    const std::int64_t target =
        static_cast<std::int64_t>(std::max(replayNow_, lastServerFrame_)) - (offsetKnown_ ? offset_ : 0);
    // Stable, so operations with the same stamp stay in the order they arrived in; another order
    // could change random draws and refusals.
    std::stable_sort(replayOpts_.begin(), replayOpts_.end(),
                     [](const OptMsg& a, const OptMsg& b) { return a.frameNum < b.frameNum; });
    // The 64 lines with 1 and 2 bracket the catch-up, so the frames between them can be told from
    // live ones.
    Emit({64, frame_, 1});
    std::size_t next = 0;
    while (frame_ < target && !ended_) {
        const std::int64_t f = frame_ + 1;
        // An operation stamped with server frame S applies at the start of logic frame S - offset + 1.
        while (next < replayOpts_.size() && static_cast<std::int64_t>(replayOpts_[next].frameNum) - offset_ + 1 < f)
            ++next;  // already applied before the break
        // With offset 99 a stamp of 120 gives 120 - 99 + 1 = 22. Server frame 120 itself is logic
        // frame 21, and an operation made after that tick takes effect in the next frame, as it
        // does live.
        while (next < replayOpts_.size() && static_cast<std::int64_t>(replayOpts_[next].frameNum) - offset_ + 1 == f)
            pending_.push_back(replayOpts_[next++]);
        RunFrame();
    }
    // Operations the server stamped after the last replayed frame apply at the start of the next one.
    for (; next < replayOpts_.size() && !ended_; ++next)
        if (static_cast<std::int64_t>(replayOpts_[next].frameNum) - offset_ + 1 > frame_)
            pending_.push_back(replayOpts_[next]);
    replayOpts_.clear();
    if (!ended_) Emit({64, frame_, 2});
}

// Only the first call counts. On a reconnect, ticks do not run frames until the battle data has
// come; otherwise the next tick can start frame 1.
void Battle::BattleStart(bool reconnect) {
    if (started_) return;
    started_ = true;
    awaitingReplay_ = reconnect;
}

void Battle::OnDisconnect() {
    // No frame runs from live ticks until the reconnect's replay is applied; the operations not
    // yet applied come back with it.
    pending_.clear();
    // Before the start or after the end there is no running battle to catch up with.
    if (started_ && !ended_) awaitingReplay_ = true;
}

// Asks for the battle data and names the last server frame seen. Without a sender this only logs,
// and a caller's awaitingReplay_ stays set, so frames keep waiting.
void Battle::SendQuery() {
    if (!sender_) {
        Log("battle data not asked for: no battle transport");
        return;
    }
    ActionMsg query;
    query.action = kActionQueryBattleData;
    query.frameNum = lastServerFrame_;
    const std::vector<std::uint8_t> frame = EncodeAction(query);
    sender_->SendFrame(frame.data(), frame.size());
}

void Battle::SendCmd(const char* line, std::size_t len) {
    std::int32_t fields[5] = {0, 0, 0, 0, 0};
    std::size_t count = 0;
    const char* p = line;
    const char* end = line ? line + len : line;
    bool ok = line && len > 0;
    while (ok && p < end) {
        if (count == 5) {
            ok = false;
            break;
        }
        const char* comma = std::find(p, end, ',');
        std::int32_t v = 0;
        const auto r = std::from_chars(p, comma, v);
        // The number has to fill the whole field, so an empty field, 1a or a value beyond 32 bits
        // refuses the line.
        if (r.ec != std::errc() || r.ptr != comma || p == comma) ok = false;
        fields[count++] = v;
        p = comma == end ? end : comma + 1;
        if (comma != end && comma + 1 == end) ok = false;  // a trailing comma
    }
    if (!ok || count < 2 || fields[0] < 1 || fields[0] > 9) {
        Log("operation line refused:" + std::string(line ? line : "", line ? len : 0));
        return;
    }
    if (!sender_) {
        Log("operation dropped: no battle transport");
        return;
    }
    // Action 9 entered here asks for the battle data and is not sent as an operation, unlike a 9
    // that arrives from the server, which picks a target in melee.
    if (fields[0] == 9) {
        SendQuery();
        return;
    }
    OptMsg opt;
    opt.action = fields[0];
    opt.frameNum = lastServerFrame_;
    opt.idUser = static_cast<std::uint32_t>(actorId_);
    // A negative number wraps to a large unsigned one, which the handlers reject when they check
    // index, cell or camp.
    opt.data1 = static_cast<std::uint32_t>(fields[2]);
    opt.data2 = static_cast<std::uint32_t>(fields[3]);
    opt.data3 = static_cast<std::uint32_t>(fields[4]);
    const std::vector<std::uint8_t> frame = EncodeOpt(opt);
    sender_->SendFrame(frame.data(), frame.size());
}

// ---- One logic frame ----

void Battle::RunFrame() {
    if (ended_) return;
    ++frame_;
    Emit({63, frame_, 0});
    // Taken out as a whole, so that whatever is queued from here on belongs to the next frame. The
    // clear gives the moved-from vector a defined empty state.
    const std::vector<OptMsg> ops = std::move(pending_);
    pending_.clear();
    for (const OptMsg& op : ops) {
        ApplyOpt(op);
        if (ended_) return;
    }
    MoveMonsters();
    if (ended_) return;
    SpawnStep();
    BossStep();
    HeroesAttack();
    if (IsMelee(battleType_) && tables_.phases.size() > 1) {
        // The phase follows from the frame number and stays at the last one when time runs past
        // the table. It is updated after spawning, so the new kill bonus applies to monsters from
        // the next frame on.
        const std::size_t phase = std::min<std::size_t>(
            tables_.phases.size() - 1,
            static_cast<std::size_t>(static_cast<std::int64_t>(frame_) * kFrameMs / kMeleePhaseMs));
        if (phase != phaseIndex_) {
            phaseIndex_ = phase;
            Emit({69, frame_, tables_.phases[phase].id});
        }
    }
    CheckCleared();
}

Battle::Player* Battle::FindUser(std::uint32_t userId) {
    for (auto& [camp, p] : players_)
        if (p.userId == userId) return &p;
    return nullptr;
}

// Falls back to the lowest camp when the actor is not in the roster, and to 0 without players, so
// callers get a number in every case.
std::int32_t Battle::OwnCamp() const {
    for (const auto& [camp, p] : players_)
        if (p.userId == static_cast<std::uint32_t>(actorId_)) return camp;
    return players_.empty() ? 0 : players_.begin()->first;
}

std::int32_t Battle::MaxCamps() const { return IsMelee(battleType_) ? kMaxMeleeCamps : kMaxCamps; }

std::int32_t Battle::AliveCount() const {
    std::int32_t n = 0;
    for (const auto& [camp, p] : players_) n += p.alive ? 1 : 0;
    return n;
}

bool Battle::OnBoard(std::int32_t cell) const {
    return cell >= 0 && static_cast<std::size_t>(cell) < tables_.board.cells.size();
}

// The player is checked when the operation runs, not when it arrives, because a player can go out
// in between.
void Battle::ApplyOpt(const OptMsg& opt) {
    Player* p = FindUser(opt.idUser);
    if (!p) {
        Log("operation dropped: user not in the battle,user:" + std::to_string(opt.idUser));
        return;
    }
    if (!p->alive) {
        Log("operation dropped: player is out,user:" + std::to_string(opt.idUser));
        return;
    }
    switch (opt.action) {
        case 1: Buy(*p, opt); break;
        case 2:
        case 3:
        case 4:
        case 5:
        case 6: Compose(*p, opt); break;
        case 7: Emit({44, frame_, p->camp}); break;
        case 8: Talent(*p, static_cast<std::int32_t>(opt.data1)); break;
        // Choosing a target exists in melee alone; in other battles this action falls through to
        // the unknown ones.
        case 9:
            if (IsMelee(battleType_)) {
                SelectTarget(*p, opt);
                break;
            }
            [[fallthrough]];
        default: Log("operation dropped: unknown action,action:" + std::to_string(opt.action)); break;
    }
}

// Goes through the camps in ascending order, so the result does not depend on who joined first; -1
// means nobody else is left.
std::int32_t Battle::FirstOtherAlive(std::int32_t camp) const {
    for (const auto& [other, p] : players_)
        if (other != camp && p.alive) return other;
    return -1;
}

void Battle::SelectTarget(Player& p, const OptMsg& opt) {
    // Pattern 2 names the camp; the other patterns leave the choice to the rules.
    if (opt.data1 != 2) return;
    const auto target = players_.find(static_cast<std::int32_t>(opt.data2));
    // The bound on data2 catches values the cast has altered. A player may not choose itself or
    // somebody who is out.
    if (opt.data2 > static_cast<std::uint32_t>(INT32_MAX) || target == players_.end() || target->first == p.camp ||
        !target->second.alive) {
        Log("operation dropped: no such opponent to attack,camp:" + std::to_string(opt.data2));
        return;
    }
    // The target decides which opponent the 68 line marks. Damage does not depend on it, since
    // heroes hit the monsters of their own lane.
    p.target = target->first;
    // Only the choosing player's own client marks it.
    if (p.camp == OwnCamp()) Emit({68, frame_, p.target});
}

// A hero outside the deck, such as one a guide battle names outright, has level 1.
std::int32_t Battle::DeckLevel(const Player& p, std::int32_t id) const {
    for (const auto& [hero, level] : p.deck)
        if (hero == id) return level;
    return 1;
}

// Builds a hero with a fresh instance number. Placing it in p.heroes under the same cell and
// emitting its line are left to the caller.
Battle::Hero Battle::MakeHero(Player& p, std::int32_t id, std::int32_t star, std::int32_t cell) {
    Hero h;
    h.id = id;
    h.inst = p.nextHeroInst++;
    h.star = star;
    h.level = DeckLevel(p, id);
    h.cell = cell;
    const auto row = tables_.heroes.find(id);
    if (row != tables_.heroes.end()) {
        // The skill row is found by arithmetic: a base of 5000 with level 3 and star 2 gives 5000
        // + 30 + 2 = 5032. A star of 10 would land on the rows of the next level.
        h.skillId = row->second.skillNormalAtk + 10 * h.level + star;
        const auto skill = tables_.skills.find(h.skillId);
        if (skill != tables_.skills.end()) {
            // Points into tables_, which the battle owns and does not change after construction.
            // Without a row the pointer stays null, and HeroesAttack passes over the hero.
            h.skill = &skill->second;
            h.interval = skill->second.triggerParam > 0 ? skill->second.triggerParam : defaultInterval_;
        } else {
            Log("skill row missing,skill:" + std::to_string(h.skillId));
        }
    }
    return h;
}

// Buys one hero at a price set by how many the player has bought so far. Every refusal comes
// before the first random draw and before paying, so a refused buy costs neither energy nor a
// place in the random stream.
void Battle::Buy(Player& p, const OptMsg& opt) {
    const std::int32_t n = p.buys + 1;
    auto row = tables_.produce.find(n);
    if (row == tables_.produce.end()) {
        if (tables_.produce.empty()) {
            Log("buy refused: no hero produce rows");
            return;
        }
        row = std::prev(tables_.produce.end());  // past the table every buy costs the last price
    }
    const std::int32_t cost = row->second;
    if (p.energy < cost) {
        Log("buy refused: energy " + std::to_string(p.energy) + " below cost " + std::to_string(cost));
        return;
    }
    // Collected in ascending order of cells, so the same draw picks the same cell on every run.
    std::vector<std::int32_t> freeCells;
    for (std::int32_t c = 0; c < static_cast<std::int32_t>(tables_.board.cells.size()); ++c)
        if (!p.heroes.count(c)) freeCells.push_back(c);
    if (freeCells.empty()) {
        Log("buy refused: no free cell,camp:" + std::to_string(p.camp));
        return;
    }
    std::int32_t heroId = 0;
    std::int32_t cell = -1;
    // Guide battles may dictate the hero and the cell. A 0 in either field leaves that choice to
    // the draw.
    if (IsGuide(battleType_) && opt.data1 != 0) {
        heroId = static_cast<std::int32_t>(opt.data1);
        if (!tables_.heroes.count(heroId)) {
            Log("buy refused: unknown hero,hero:" + std::to_string(opt.data1));
            return;
        }
    }
    if (IsGuide(battleType_) && opt.data2 != 0) {
        cell = static_cast<std::int32_t>(opt.data2);
        if (!OnBoard(cell) || p.heroes.count(cell)) {
            Log("buy refused: cell not free,cell:" + std::to_string(opt.data2));
            return;
        }
    }
    if (heroId == 0) {
        if (p.deck.empty()) {
            Log("buy refused: empty deck,camp:" + std::to_string(p.camp));
            return;
        }
        // The hero is drawn before the cell, both from the player's own stream. Swapping the two
        // draws would change every later result for the same seed.
        heroId = p.deck[static_cast<std::size_t>(p.random.Get(static_cast<std::int32_t>(p.deck.size())))].first;
    }
    if (cell < 0) cell = freeCells[static_cast<std::size_t>(p.random.Get(static_cast<std::int32_t>(freeCells.size())))];
    p.energy -= cost;
    ++p.buys;
    const Hero h = MakeHero(p, heroId, 1, cell);
    p.heroes[cell] = h;
    Emit({1, frame_, p.camp, h.id, h.inst, h.star, cell, 0});
    Emit({61, frame_, p.camp, p.energy});
}

// Handles a drop of one hero onto another. It works out the one action these two heroes permit and
// refuses the operation unless the client asked for exactly that.
void Battle::Compose(Player& p, const OptMsg& opt) {
    const auto from = static_cast<std::int32_t>(opt.data1);
    const auto to = static_cast<std::int32_t>(opt.data2);
    if (!OnBoard(from) || !OnBoard(to) || opt.data1 > INT32_MAX || opt.data2 > INT32_MAX) {
        Log("operation dropped: cell off the board,cells:" + std::to_string(opt.data1) + "," +
            std::to_string(opt.data2));
        return;
    }
    const auto a = p.heroes.find(from);
    const auto b = p.heroes.find(to);
    if (from == to || a == p.heroes.end() || b == p.heroes.end()) {
        Log("operation dropped: no hero to merge,cells:" + std::to_string(from) + "," + std::to_string(to));
        return;
    }
    // Copied because the erases below destroy the map entries that a and b point to.
    Hero src = a->second;
    Hero dst = b->second;
    // The operation a drop of src onto dst allows.
    int allowed = 0;
    // Only heroes of equal star can be combined. Two of the same id merge; otherwise the dragged
    // hero's own operation decides. Results that gain a star are refused at maxStar_, while
    // swapping and copying keep the stars and have no such limit.
    if (src.star == dst.star) {
        const bool belowMax = src.star < maxStar_;
        if (src.id == dst.id) {
            allowed = belowMax ? 2 : 0;
        } else {
            const auto row = tables_.heroes.find(src.id);
            const int operation = row == tables_.heroes.end() ? 0 : row->second.operation;
            switch (operation) {
                case kOperationUniversalCompose: allowed = belowMax ? 3 : 0; break;
                case kOperationStarUp: allowed = belowMax ? 4 : 0; break;
                case kOperationChangePos: allowed = 6; break;
                case kOperationCopy: allowed = 5; break;
                default: break;
            }
        }
    }
    if (allowed != opt.action) {
        Log("operation refused: action " + std::to_string(opt.action) + " not allowed for these heroes");
        return;
    }
    const std::int32_t camp = p.camp;
    switch (opt.action) {
        case 2:
        case 3: {
            // Action 2 keeps the hero, while action 3 draws a new one from the deck. Two heroes of
            // star 2 leave one of star 3 on the cell dropped onto, with a new instance number.
            std::int32_t newId = dst.id;
            if (opt.action == 3 && !p.deck.empty())
                newId = p.deck[static_cast<std::size_t>(p.random.Get(static_cast<std::int32_t>(p.deck.size())))].first;
            p.heroes.erase(from);
            p.heroes.erase(to);
            Emit({5, frame_, camp, src.inst});
            Emit({5, frame_, camp, dst.inst});
            const Hero h = MakeHero(p, newId, dst.star + 1, to);
            p.heroes[to] = h;
            Emit({2, frame_, camp, h.id, h.inst, h.star, to});
            break;
        }
        // Also raises the star, but the hero dropped onto keeps its id, so nothing is drawn.
        case 4: {
            p.heroes.erase(from);
            p.heroes.erase(to);
            Emit({5, frame_, camp, src.inst});
            Emit({5, frame_, camp, dst.inst});
            const Hero h = MakeHero(p, dst.id, dst.star + 1, to);
            p.heroes[to] = h;
            Emit({6, frame_, camp, h.id, h.inst, h.star, to});
            break;
        }
        // The dragged hero becomes a copy of the other one in its own cell, at the same star. The
        // hero dropped onto is untouched.
        case 5: {
            p.heroes.erase(from);
            Emit({5, frame_, camp, src.inst});
            const Hero h = MakeHero(p, dst.id, dst.star, from);
            p.heroes[from] = h;
            Emit({3, frame_, camp, h.id, h.inst, h.star, from});
            break;
        }
        // Both heroes keep their instance numbers and their charge. The cell field has to be
        // changed along with the map key, since the two name the same place.
        case 6: {
            src.cell = to;
            dst.cell = from;
            p.heroes[to] = src;
            p.heroes[from] = dst;
            Emit({4, frame_, camp, from, to});
            break;
        }
        default: break;
    }
}

void Battle::Talent(Player& p, std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= p.talents.size()) {
        Log("talent dropped: no talent at index " + std::to_string(index));
        return;
    }
    const std::int32_t id = p.talents[static_cast<std::size_t>(index)];
    const auto row = tables_.skills.find(id);
    if (row == tables_.skills.end()) {
        Log("talent dropped: skill row missing,skill:" + std::to_string(id));
        return;
    }
    const SkillRow& skill = row->second;
    // talentReady holds the first frame in which the talent may be used again.
    const auto ready = p.talentReady.find(id);
    if (ready != p.talentReady.end() && frame_ < ready->second) {
        Log("talent dropped: cooling down,skill:" + std::to_string(id));
        return;
    }
    if (p.energy < skill.expendSp) {
        Log("talent dropped: energy below its cost,skill:" + std::to_string(id));
        return;
    }
    // Used in frame 10 with a wait of 5 frames, the talent is ready from frame 15. At least one
    // frame has to pass, so it cannot be used twice in the same frame.
    p.talentReady[id] = frame_ + std::max(1, Frames(skill.triggerParam));
    if (skill.expendSp != 0) {
        p.energy -= skill.expendSp;
        Emit({61, frame_, p.camp, p.energy});
    }
    Emit({45, frame_, p.camp, id});
    // For this skill type damage is the energy gained, added in 64 bits and capped.
    if (skill.skillType == kSkillModifyMoney) {
        p.energy = static_cast<std::int32_t>(std::min<std::int64_t>(INT32_MAX, std::int64_t{p.energy} + skill.damage));
        Emit({61, frame_, p.camp, p.energy});
        return;
    }
    // A talent without damage has still been paid for and is cooling down.
    if (skill.damage <= 0) return;
    // Instance numbers are gathered first because Hit can erase a monster, which would break a
    // loop running over the map itself.
    std::vector<std::int32_t> targets;
    if (skill.skillType == kSkillArea) {
        for (const auto& [inst, m] : p.monsters) targets.push_back(inst);
    } else {
        const Monster* best = nullptr;
        for (const auto& [inst, m] : p.monsters) {
            // A boss goes before any ordinary monster, and among equals the one furthest along: a
            // boss at 10 is chosen over an ordinary monster at 90. On a tie the first one found
            // stays.
            const bool better = !best || (m.boss && !best->boss) || (m.boss == best->boss && m.dist > best->dist);
            if (better) best = &m;
        }
        if (best) targets.push_back(best->inst);
    }
    for (const std::int32_t inst : targets) {
        const auto it = p.monsters.find(inst);
        if (it != p.monsters.end()) Hit(p, it->second, kCasterPlayer, 0, id, skill, -1);
    }
}

void Battle::MoveMonsters() {
    // Every lane moves before anyone is knocked out, so that the order of the camps decides nothing.
    std::vector<std::int32_t> down;
    for (auto& [camp, p] : players_) {
        if (!p.alive) continue;
        for (auto it = p.monsters.begin(); it != p.monsters.end();) {
            Monster& m = it->second;
            // Speed is the distance covered in one frame. Capping at the end of the lane makes the
            // last reported position exact.
            m.dist = static_cast<std::int32_t>(
                std::min<std::int64_t>(tables_.board.totalDist, std::int64_t{m.dist} + m.speed));
            Emit({24, frame_, camp, m.inst, m.dist});
            if (m.dist >= tables_.board.totalDist) {
                Emit({22, frame_, camp, m.inst});
                // Read before the erase, which destroys the monster that m refers to.
                const std::int32_t damage = m.damage;
                it = p.monsters.erase(it);
                // The rest of this lane stays where it is once the player's life is gone. The
                // player still counts as alive until KnockOut runs after the loop.
                if (LoseLife(p, damage)) {
                    down.push_back(camp);
                    break;
                }
            } else {
                // Kept with the monster so that HeroesAttack can measure ranges without looking up
                // the path again.
                m.pos = tables_.board.At(m.dist);
                ++it;
            }
        }
    }
    // With a single player down the shuffle below has nothing to swap and draws nothing from the
    // shared generator.
    if (down.empty()) return;
    // Players out in the same frame leave in an order drawn from the seed: in a duel the first one
    // out loses, in a melee it ranks below the others.
    for (std::size_t i = down.size(); i > 1; --i)
        std::swap(down[i - 1], down[static_cast<std::size_t>(random_.Get(static_cast<std::int32_t>(i)))]);
    for (const std::int32_t camp : down) {
        KnockOut(players_.at(camp));
        if (ended_) return;
    }
}

// Life stops at 0, and negative damage counts as none. Returns whether the player is now out; the
// caller has to act on that.
bool Battle::LoseLife(Player& p, std::int32_t damage) {
    p.life = std::max(0, p.life - std::max(0, damage));
    Emit({62, frame_, p.camp, p.life});
    return p.life == 0;
}

// Takes a player out. Outside melee this ends the battle at once in favour of the other camp; in
// melee the player is ranked and the battle goes on while more than one is left.
void Battle::KnockOut(Player& p) {
    p.alive = false;
    if (!IsMelee(battleType_)) {
        for (const auto& [camp, other] : players_)
            if (camp != p.camp) return EndBattle(camp);
        // With no other player in the roster, the victory goes to the absent camp, 1 against 0 or
        // 0 against any other.
        return EndBattle(p.camp == 0 ? 1 : 0);
    }
    // Its monsters leave the lane with it.
    for (const auto& [inst, m] : p.monsters) Emit({22, frame_, p.camp, inst});
    p.monsters.clear();
    // The player is no longer counted, so the rank is the number of survivors plus one: the first
    // of four to fall gets 3 + 1 = 4.
    Emit({67, frame_, p.camp, AliveCount() + 1, -1});
    if (AliveCount() > 1) {
        // Whoever attacked the fallen player turns to the next one still standing.
        const std::int32_t own = OwnCamp();
        for (auto& [camp, other] : players_)
            if (other.alive && other.target == p.camp) {
                other.target = FirstOtherAlive(camp);
                if (camp == own && other.target >= 0) Emit({68, frame_, other.target});
            }
        return;
    }
    for (const auto& [camp, other] : players_)
        if (other.alive) return EndBattle(camp);
    // Reached when nobody is left standing, so the player who just fell is named the winner.
    EndBattle(p.camp);
}

// The first call settles the winner and later ones do nothing. Code that may have ended the battle
// has to check ended_ and return, or its lines would follow the 66.
void Battle::EndBattle(std::int32_t winCamp) {
    if (ended_) return;
    Emit({66, frame_, winCamp});
    ended_ = true;
    winner_ = winCamp;
    pending_.clear();
}

// Puts one monster into the player's lane, with hp and kill energy taken from the first strength
// table that fits: survival rows by time in melee, then the wave's timed rows, then the running
// PvE total, then the mode's default with no energy.
void Battle::SpawnMonster(Player& p, std::int32_t monsterId, std::int32_t wave) {
    const auto row = tables_.monsters.find(monsterId);
    if (row == tables_.monsters.end()) {
        Log("monster row missing,monster:" + std::to_string(monsterId));
        return;
    }
    const MonsterRow& mr = row->second;
    std::int32_t hp = 0;
    std::int32_t energy = 0;
    const std::int64_t elapsed = static_cast<std::int64_t>(frame_) * kFrameMs;
    if (IsMelee(battleType_) && !tables_.survivalStrength.empty()) {
        // Takes the first row whose time has not passed, which requires rows in ascending order of
        // time. With rows at 60000 and 120000, an elapsed 90000 uses the second. Past them all the
        // last row stays, and RowHp lets it grow.
        const StrengthRow* s = &tables_.survivalStrength.back();
        for (const StrengthRow& r : tables_.survivalStrength)
            if (elapsed <= r.time) {
                s = &r;
                break;
            }
        hp = Scale(RowHp(*s, s == &tables_.survivalStrength.back(), elapsed), mr.hpBase);
        const std::int32_t factor =
            tables_.phases.empty() ? kRateFactor
                                   : tables_.phases[std::min(phaseIndex_, tables_.phases.size() - 1)].killBonusFactor;
        energy = Scale(s->sp, factor);
    } else if (const auto pvp = tables_.pvpStrength.find(wave);
               pvp != tables_.pvpStrength.end() && !pvp->second.empty()) {
        const StrengthRow* s = &pvp->second.back();
        for (const StrengthRow& r : pvp->second)
            if (elapsed <= r.time) {
                s = &r;
                break;
            }
        hp = Scale(RowHp(*s, s == &pvp->second.back(), elapsed), mr.hpBase);
        energy = s->sp;
    } else if (const auto pve = tables_.pveStrength.find(wave); pve != tables_.pveStrength.end()) {
        // PvE hp builds up with each monster the player meets, not with each wave. From a default
        // of 100, two monsters whose wave row has 20 get 120 and then 140 before hpBase is
        // applied. A total of 0 marks that none has spawned yet.
        std::int32_t running = p.pveRunning == 0 ? mode_.monsterHpDefault : p.pveRunning;
        running += pve->second.hp;
        p.pveRunning = running;
        hp = Scale(running, mr.hpBase);
        energy = pve->second.sp;
    } else {
        hp = Scale(mode_.monsterHpDefault, mr.hpBase);
    }
    Monster m;
    m.id = monsterId;
    m.inst = p.nextMonsterInst++;
    // At least 1, since a monster created with 0 hp would enter the lane already at the value that
    // means dead.
    m.hp = std::max(1, hp);
    // The table speed is scaled to the step of one frame. The minimum of 1 makes sure that every
    // monster reaches the end sometime.
    m.speed = std::max(1, Scale(mr.speed, kFrameMs));
    m.damage = mr.damage;
    // Kept below the full rate, so a monster cannot absorb the whole of a hit.
    m.reduction = std::clamp(mr.damageReduction, 0, kRateFactor - 1);
    m.energy = std::max(0, energy);
    m.boss = mr.type == kMonsterBoss;
    m.pos = tables_.board.At(0);
    Emit({21, frame_, p.camp, m.id, m.inst, m.hp, 0});
    p.monsters.emplace(m.inst, m);
}

// Spawns at most one wave entry per call. waveIndex_ and entryIndex_ name the entry that is due,
// and nextSpawnFrame_ the frame it waits for.
void Battle::SpawnStep() {
    if (spawnDone_ || frame_ < nextSpawnFrame_) return;
    if (waveIndex_ >= waveList_.size()) {
        spawnDone_ = true;
        return;
    }
    const std::int32_t wave = waveList_[waveIndex_];
    const auto entries = tables_.waves.find(wave);
    const bool empty = entries == tables_.waves.end() || entries->second.empty();
    if (empty) Log("wave without monsters skipped,wave:" + std::to_string(wave));
    // The wave's boss is booked along with its first entry and at least one frame ahead. A wave
    // that repeats starts again at entry 0 and so books its boss again.
    if (!empty && entryIndex_ == 0) {
        const auto boss = tables_.pvpBoss.find(wave);
        if (boss != tables_.pvpBoss.end()) bosses_.emplace(frame_ + std::max(1, Frames(boss->second.interval)), wave);
    }
    if (!empty) {
        const WaveEntry& e = entries->second[entryIndex_];
        // Every living player gets the same monster, each with its own copy in its own lane.
        for (auto& [camp, p] : players_)
            if (p.alive) SpawnMonster(p, e.monsterId, wave);
        nextSpawnFrame_ = frame_ + std::max(1, Frames(e.intervalTime));
        ++entryIndex_;
    }
    if (empty || entryIndex_ >= entries->second.size()) {
        entryIndex_ = 0;
        // The pause comes on top of the last entry's interval: an entry spawned in frame 20 with
        // an interval of 4 frames and a pause of 10 puts the next wave at frame 34.
        nextSpawnFrame_ += Frames(kWavePauseMs);
        // On the last wave waveIndex_ stays where it is, which is how the wave repeats. An empty
        // last wave stops spawning in every mode, as repeating it could produce nothing.
        if (waveIndex_ + 1 < waveList_.size()) {
            ++waveIndex_;
        } else if (battleType_ == kBattlePve || empty) {
            spawnDone_ = true;  // PvE ends with its last wave; other battles repeat it
        }
    }
}

// Handles every boss due by now, since several waves can fall due in one frame. The booking is
// removed before the boss is spawned.
void Battle::BossStep() {
    while (!bosses_.empty() && bosses_.begin()->first <= frame_) {
        const std::int32_t wave = bosses_.begin()->second;
        bosses_.erase(bosses_.begin());
        Boss(wave);
    }
}

void Battle::Boss(std::int32_t bossWave) {
    // The lookup cannot fail, because SpawnStep books only waves it has found in pvpBoss.
    const BossRow& row = tables_.pvpBoss.at(bossWave);
    if (row.bosses.empty()) {
        Log("PvpBoss has no boss,waveId:" + std::to_string(bossWave));
        return;
    }
    // Drawn once from the shared generator, so all players face the same boss.
    const std::int32_t boss =
        row.bosses[static_cast<std::size_t>(random_.Get(static_cast<std::int32_t>(row.bosses.size())))];
    const auto mr = tables_.monsters.find(boss);
    if (mr == tables_.monsters.end()) {
        Log("boss row missing,monster:" + std::to_string(boss));
        return;
    }
    Emit({27, frame_, bossWave, boss});
    // A loop of its own, so that all the announcements go out before the first spawn line.
    for (auto& [camp, p] : players_)
        if (p.alive) Emit({29, frame_, camp, boss, row.interval, mr->second.bossRefreshTime, 0});
    for (auto& [camp, p] : players_)
        if (p.alive) SpawnMonster(p, boss, bossWave);
}

void Battle::HeroesAttack() {
    const auto& cells = tables_.board.cells;
    for (auto& [camp, p] : players_) {
        if (!p.alive) continue;
        for (auto& [cell, h] : p.heroes) {
            if (!h.skill) continue;
            // Charge builds up by one frame's time and stops at the interval. A hero without a
            // target stays ready and fires as soon as one comes into range, but saves up no extra
            // shots.
            h.charge = std::min(h.interval, h.charge + kFrameMs);
            if (h.charge < h.interval) continue;
            if (h.skill->skillType == kSkillModifyMoney) {
                // Energy for its own player on every charge, monsters or not; in PvE the other camp too.
                h.charge = 0;
                // The hero's own player gets the line that names the cell; the other camp gets the
                // short form through the -1 below.
                GainEnergy(p, h.skill->damage, cell);
                if (battleType_ == kBattlePve)
                    for (auto& [otherCamp, other] : players_)
                        if (otherCamp != camp && other.alive) GainEnergy(other, h.skill->damage, -1);
                continue;
            }
            if (p.monsters.empty()) continue;
            const Point& at = cells[static_cast<std::size_t>(cell)];
            Monster* target = nullptr;
            // Takes the monster furthest along the lane among those in range; on a tie the first
            // one found stays.
            for (auto& [inst, m] : p.monsters)
                if ((!target || m.dist > target->dist) && DistanceSquared(at, m.pos) <= kHeroRangeSquared) target = &m;
            if (!target) continue;
            h.charge = 0;
            // A kill erases the monster, so target may not be used after this call. The loop over
            // p.heroes is unaffected, as Hit does not touch that map.
            Hit(p, *target, kCasterHero, h.inst, h.skillId, *h.skill, cell);
            if (ended_) return;
        }
    }
}

// Adds energy in 64 bits and caps it. A cell of 0 or more lengthens the line by the cell and the
// amount, so the gain can be tied to a hero.
void Battle::GainEnergy(Player& p, std::int32_t amount, std::int32_t cell) {
    if (amount <= 0) return;
    p.energy = static_cast<std::int32_t>(std::min<std::int64_t>(INT32_MAX, std::int64_t{p.energy} + amount));
    if (cell >= 0)
        Emit({61, frame_, p.camp, p.energy, cell, amount});
    else
        Emit({61, frame_, p.camp, p.energy});
}

void Battle::Hit(Player& p, Monster& m, std::int32_t casterType, std::int32_t casterInst, std::int32_t skillId,
                 const SkillRow& skill, std::int32_t cell) {
    // Boss rate, critical rate and reduction apply in that order, each rounding down. A damage of
    // 200 doubled by a critical hit is 400, and a reduction of a quarter leaves 300.
    std::int32_t damage = skill.damage;
    if (m.boss) damage = Scale(damage, skill.damageBoss > 0 ? skill.damageBoss : kRateFactor);
    std::int32_t critical = 0;
    // The draw happens only for skills that can be critical; the others take nothing from the
    // player's stream.
    if (skill.criticalRate > 0 && p.random.Get(kRateFactor) < skill.criticalRate) {
        critical = 1;
        damage = Scale(damage, p.criteBase);
    }
    // Each hit does at least 1 damage, so rounding and reduction cannot make a monster unbeatable.
    damage = std::max(1, damage - Scale(damage, m.reduction));
    m.hp = std::max(0, m.hp - damage);
    // The projectile is reported before its result, but the damage counts at once: its lifetime is
    // only passed along in the line.
    Emit(
        {41, frame_, p.camp, casterType, casterInst, skillId, kProjectileLifeMs, p.camp, kTargetMonster, m.inst, cell});
    Emit({23, frame_, p.camp, m.inst, m.hp, critical, casterInst, skillId, damage});
    // Kill erases the monster that m refers to, so nothing may read m after it.
    if (m.hp == 0) Kill(p, m.inst, cell);
}

void Battle::Kill(Player& p, std::int32_t inst, std::int32_t cell) {
    const auto it = p.monsters.find(inst);
    if (it == p.monsters.end()) return;
    // Read before the erase, while the monster still exists.
    const std::int32_t energy = it->second.energy;
    p.monsters.erase(it);
    Emit({22, frame_, p.camp, inst});
    p.energy = static_cast<std::int32_t>(std::min<std::int64_t>(INT32_MAX, std::int64_t{p.energy} + energy));
    if (cell >= 0)
        Emit({61, frame_, p.camp, p.energy, cell, energy});
    else
        Emit({61, frame_, p.camp, p.energy});
    // A running total of what kills have earned, apart from p.energy, which also goes down when
    // the player pays.
    p.killEnergy = static_cast<std::int32_t>(std::min<std::int64_t>(INT32_MAX, std::int64_t{p.killEnergy} + energy));
    Emit({28, frame_, p.camp, p.killEnergy});
}

// Ends a PvE battle as won when no wave entry or boss is still to come and every lane is empty.
// The check on bosses_ matters because a boss can be due after the last wave's monsters are gone.
void Battle::CheckCleared() {
    if (ended_ || battleType_ != kBattlePve || !spawnDone_ || !bosses_.empty()) return;
    for (const auto& [camp, p] : players_)
        if (!p.monsters.empty()) return;
    EndBattle(OwnCamp());
}

void Battle::FillForBench(int monstersPerCamp) {
    for (auto& [camp, p] : players_) {
        // Also keeps the modulo by the deck size below from dividing by zero.
        if (p.deck.empty()) continue;
        for (std::int32_t c = 0; c < static_cast<std::int32_t>(tables_.board.cells.size()); ++c)
            if (!p.heroes.count(c))
                p.heroes[c] = MakeHero(p, p.deck[static_cast<std::size_t>(c) % p.deck.size()].first, 1, c);
        while (static_cast<int>(p.monsters.size()) < monstersPerCamp) {
            // Monsters with very high hp and the slowest step, so that the load stays steady. The
            // factor 97 spreads them out: on an empty, longer lane the first three stand at 0, 97
            // and 194. totalDist has to be above 0.
            Monster m;
            m.id = 0;
            m.inst = p.nextMonsterInst++;
            m.hp = INT32_MAX / 2;
            m.speed = 1;
            m.dist =
                static_cast<std::int32_t>(p.monsters.size() * 97 % static_cast<std::size_t>(tables_.board.totalDist));
            m.pos = tables_.board.At(m.dist);
            p.monsters.emplace(m.inst, m);
        }
    }
    // Spawning is switched off so that the number of monsters per lane stays as set up, and lines
    // buffered so far are dropped.
    spawnDone_ = true;
    bosses_.clear();
    out_.clear();
}

}  // namespace HalvexRules
