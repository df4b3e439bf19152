#pragma once
// One battle of the rules: takes the battle frames and the local player's operations and
// answers with command lines, the same lines on every client given the same frames.
#include "halvex/rules/RulesRandom.h"
#include "halvex/rules/RulesTables.h"
#include "halvex/rules/Wire.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace HalvexRules {

// Where the library's own frames to the server go (the battle transport fills it in).
class FrameSender {
public:
    virtual ~FrameSender() = default;
    virtual void SendFrame(const std::uint8_t* frame, std::size_t len) = 0;
};

// One command line, NUL-terminated, valid during the call.
using LineSink = std::function<void(const char* line, std::uint32_t len)>;

class Battle {
public:
    // Null (logged) when a table or the terrain is missing or malformed.
    static std::unique_ptr<Battle> Create(int battleType, const ConfigSource& source, LineSink lines, LogSink log);
    // Over tables loaded before (LoadTables); null when they have no mode row for the type.
    static std::unique_ptr<Battle> Create(int battleType, const Tables& tables, LineSink lines, LogSink log);

    void OnRcvMsg(std::int32_t actorId, const std::uint8_t* frame, std::size_t len);
    // An operation line of the local player: sent to the server as a 1007 (9: a 1010 query).
    void SendCmd(const char* line, std::size_t len);
    void BattleStart(bool reconnect);
    void OnDisconnect();
    void SetSender(FrameSender* sender) { sender_ = sender; }

    bool Ended() const { return ended_; }
    std::int32_t Frame() const { return frame_; }
    std::int32_t Winner() const { return winner_; }
    std::size_t MonsterCount() const;
    std::size_t HeroCount() const;

    // Fills every cell of every camp with a hero of its deck and keeps `monsters` monsters
    // alive per camp; for measuring a full battle.
    void FillForBench(int monstersPerCamp);

    Battle(const Battle&) = delete;
    Battle& operator=(const Battle&) = delete;
    ~Battle();

private:
    struct Hero {
        std::int32_t id = 0;
        std::int32_t inst = 0;
        std::int32_t star = 1;
        std::int32_t level = 1;
        std::int32_t cell = 0;
        const SkillRow* skill = nullptr;
        std::int32_t skillId = 0;
        std::int32_t interval = 0;
        std::int32_t charge = 0;
    };
    struct Monster {
        std::int32_t id = 0;
        std::int32_t inst = 0;
        std::int32_t hp = 0;
        std::int32_t dist = 0;
        std::int32_t speed = 0;
        std::int32_t damage = 0;
        std::int32_t reduction = 0;
        std::int32_t energy = 0;
        bool boss = false;
        Point pos;
    };
    struct Player {
        std::uint32_t userId = 0;
        std::int32_t camp = 0;
        std::int32_t target = -1;  // melee: the camp this player attacks
        std::int32_t life = 0;
        std::int32_t energy = 0;
        std::vector<std::pair<std::int32_t, std::int32_t>> deck;  // hero id, level
        std::vector<std::int32_t> talents;
        std::map<std::int32_t, std::int32_t> talentReady;  // talent id -> first frame it may fire
        std::int32_t criteBase = 1000;
        std::int32_t buys = 0;
        std::int32_t killEnergy = 0;
        std::int32_t pveRunning = 0;
        bool alive = true;
        std::int32_t nextHeroInst = 1;
        std::int32_t nextMonsterInst = 1;
        // The camp's own draws (buys, changes, criticals): what one camp does, and the order in which
        // the camps act within a frame, never shifts the other camp's draws.
        RulesRandom random;
        std::map<std::int32_t, Hero> heroes;       // by cell
        std::map<std::int32_t, Monster> monsters;  // by instance id
    };

    Battle(int battleType, Tables tables, LineSink lines, LogSink log);

    void Log(const std::string& text) const;
    void Emit(std::initializer_list<std::int32_t> fields);
    void Deliver();

    void OnHero(const HeroMsg& msg);
    void OnUserToken(std::int32_t action);
    void OnLoginRate(const LoginRateMsg& msg);
    void OnTick(std::uint32_t serverFrame);
    void OnOpt(const OptMsg& opt);
    void OnAction(const ActionMsg& msg);
    void OnReplayOpts(std::vector<OptMsg> opts);
    void FinishReplay();
    void SendQuery();

    void RunFrame();
    void ApplyOpt(const OptMsg& opt);
    void Buy(Player& p, const OptMsg& opt);
    void Compose(Player& p, const OptMsg& opt);
    void Talent(Player& p, std::int32_t index);
    // Melee: the player's choice of whom to attack (operation 9).
    void SelectTarget(Player& p, const OptMsg& opt);
    // The first other camp still in the battle, -1 when none.
    std::int32_t FirstOtherAlive(std::int32_t camp) const;
    void MoveMonsters();
    void SpawnStep();
    void BossStep();
    void Boss(std::int32_t wave);
    void HeroesAttack();
    void GainEnergy(Player& p, std::int32_t amount, std::int32_t cell);
    void Hit(Player& p, Monster& m, std::int32_t casterType, std::int32_t casterInst, std::int32_t skillId,
             const SkillRow& skill, std::int32_t cell);
    void Kill(Player& p, std::int32_t inst, std::int32_t cell);
    void SpawnMonster(Player& p, std::int32_t monsterId, std::int32_t wave);
    // True when the player's life ran out.
    bool LoseLife(Player& p, std::int32_t damage);
    void KnockOut(Player& p);
    void EndBattle(std::int32_t winCamp);
    void CheckCleared();

    Hero MakeHero(Player& p, std::int32_t id, std::int32_t star, std::int32_t cell);
    std::int32_t DeckLevel(const Player& p, std::int32_t id) const;
    Player* FindUser(std::uint32_t userId);
    std::int32_t OwnCamp() const;
    std::int32_t MaxCamps() const;
    std::int32_t AliveCount() const;
    bool OnBoard(std::int32_t cell) const;

    int battleType_;
    Tables tables_;
    ModeRow mode_;
    LineSink lines_;
    LogSink log_;
    FrameSender* sender_ = nullptr;
    RulesRandom random_;

    std::map<std::int32_t, Player> players_;  // by camp
    bool hasRoster_ = false;
    bool worldReady_ = false;
    bool started_ = false;
    bool ended_ = false;
    std::int32_t winner_ = -1;
    std::int32_t actorId_ = 0;
    std::int32_t frame_ = 0;
    bool offsetKnown_ = false;
    std::int64_t offset_ = 0;  // server frame - logic frame
    std::uint32_t lastServerFrame_ = 0;
    std::vector<OptMsg> pending_;

    // Reconnect catch-up.
    bool awaitingReplay_ = false;
    bool replaying_ = false;
    std::uint32_t replayNow_ = 0;
    std::vector<OptMsg> replayOpts_;
    std::vector<OptMsg> heldOpts_;  // arrived while the replay was awaited

    // Waves.
    std::vector<std::int32_t> waveList_;
    std::size_t waveIndex_ = 0;
    std::size_t entryIndex_ = 0;
    std::int32_t nextSpawnFrame_ = 0;
    bool spawnDone_ = false;
    std::multimap<std::int32_t, std::int32_t> bosses_;  // frame -> wave whose boss comes then
    std::size_t phaseIndex_ = 0;
    std::int32_t firstWaveDelay_ = 0;
    std::int32_t maxStar_ = kMaxStarFallback;
    std::int32_t defaultInterval_ = 0;

    static constexpr std::int32_t kMaxStarFallback = 7;

    // Lines of the call in progress: text with '\n' after each line.
    std::string out_;
    std::string deliverLine_;
    std::size_t delivered_ = 0;
    bool delivering_ = false;
};

}  // namespace HalvexRules
