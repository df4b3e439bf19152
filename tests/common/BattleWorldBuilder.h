#pragma once
// A small battle over the real world, collections, histories and random source, shared by the
// tests and the benchmark: each camp keeps a lane of walking monsters topped up, and heroes shoot
// them with random targets and damage. Every rolled-back value lives in an entity history, so the
// world's hash after a frame is the same whether the frame was run live, caught up or re-run by a
// rollback. Header-only, so the benchmark program can use it without the test library.
#include "battle/actors/HeroCollection.h"
#include "battle/actors/MonsterCollection.h"
#include "engine/battleworld/BattleEntity.h"
#include "engine/battleworld/EntityComponent.h"
#include "engine/battleworld/SnapshotRecorder.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Testing {

constexpr int kLaneLength = 60000;  // thousandths
constexpr int kHeroCooldown = 5;    // frames between shots

// A monster walks its lane and dies when its health is gone or it reaches the end. Its position
// follows from its elapsed frames, so it needs no history; its health is recorded when it changes.
class MonsterWalker : public Engine::EntityComponent<Quor::Monster> {
public:
    void Initial() override {
        hp = Owner()->CreateRecorder<int>(false);
        hp->Reserve(16);
    }
    void Start() override {
        hp->Take(0, 60 + 20 * Owner()->Id());
        Owner()->Pos = Engine::FVector2(0, 0);
    }
    void Tick() override {
        Quor::Monster* self = Owner();
        const int x = (40 + 10 * self->Id()) * (self->ElapseFrameRate() + 1);
        self->Pos = Engine::FVector2(x, 1000 * self->CampType());
        if (hp->Value() <= 0 || x >= kLaneLength) Engine::BattleEntity::Instance()->Monsters().Delete(self);
    }
    void Damage(int amount) { hp->Take(Owner()->ElapseFrameRate(), hp->Value() - amount); }

    Engine::SnapshotRecorder<int>* hp = nullptr;  // owned by the monster
};

// A hero waits out its cooldown, then shoots a random monster of the other camp. Its four values
// are recorded at each shot.
class HeroGunner : public Engine::EntityComponent<Quor::Hero> {
public:
    void Initial() override {
        for (auto*& r : values) {
            r = Owner()->CreateRecorder<int>(false);
            r->Reserve(1024);
        }
    }
    void Start() override { values[0]->Take(0, -(Owner()->InstanceId() % kHeroCooldown)); }
    void Tick() override {
        Engine::BattleEntity* world = Engine::BattleEntity::Instance();
        Quor::Hero* self = Owner();
        const int frame = self->ElapseFrameRate();
        if (frame - values[0]->Value() < kHeroCooldown) return;
        const auto* lane = world->Monsters().GetEntities(self->OtherCamp());
        if (!lane || lane->empty()) return;
        values[0]->Take(frame, frame);
        const int index = world->Random().Rand(static_cast<int>(lane->size()), 1);
        Quor::Monster* target = (*lane)[static_cast<std::size_t>(index)];
        values[1]->Take(frame, target->InstanceId());
        if (!target->Enable()) return;
        const int damage = 10 + world->Random().Rand(20, 4);
        target->GetComponent<MonsterWalker>()->Damage(damage);
        values[2]->Take(frame, values[2]->Value() + 1);
        values[3]->Take(frame, values[3]->Value() + damage);
    }

    Engine::SnapshotRecorder<int>* values[4] = {};  // last shot, last target, shots, damage dealt
};

// Keeps every camp's lane topped up with monsters; runs at the end of each logic frame.
class BattleDriver {
public:
    // `precachePerId` monsters of each of the three kinds are built, set up and pooled first, so
    // that a long battle need not build any later.
    BattleDriver(Engine::BattleEntity& battle, int monsters, int heroes, int spawn, int precachePerId = 0)
        : world(battle), monstersPerCamp(monsters), heroesPerCamp(heroes), spawnPerFrame(spawn) {
        std::vector<Quor::Monster*> built;
        for (int id = 1; id <= 3; ++id) {
            for (int i = 0; i < precachePerId; ++i) {
                Quor::Monster* monster = world.Monsters().Create(id, 0, true);
                monster->AddComponent<MonsterWalker>();
                built.push_back(monster);
            }
        }
        for (Quor::Monster* monster : built) world.Monsters().Recycle(monster, true);
        world.OnTickFrameRate.Combine({this, &BattleDriver::OnFrame});
    }
    ~BattleDriver() { world.OnTickFrameRate.Remove({this, &BattleDriver::OnFrame}); }

    void OnFrame(int frame) {
        if (frame == 0) {
            for (int camp = 0; camp < world.Heroes().CampCount(); ++camp) {
                for (int i = 0; i < heroesPerCamp; ++i) {
                    Quor::Hero* hero = world.Heroes().Create(100 + i % 3, camp, false);
                    hero->AddComponent<HeroGunner>();
                    hero->Start();
                }
            }
        }
        for (int camp = 0; camp < world.Monsters().CampCount(); ++camp) {
            const int missing = monstersPerCamp - world.Monsters().GetCampActiveCount(camp);
            const int spawn = missing < spawnPerFrame ? missing : spawnPerFrame;
            for (int i = 0; i < spawn; ++i) {
                const int id = 1 + world.Random().Rand(3, 2);
                Quor::Monster* monster = world.Monsters().Create(id, camp, false);
                monster->AddComponent<MonsterWalker>();
                monster->Start();
            }
        }
        ++frames;
    }

    Engine::BattleEntity& world;
    int monstersPerCamp;
    int heroesPerCamp;
    int spawnPerFrame;
    long frames = 0;  // frames run, re-runs included
};

// The battle under load that the benchmark times and the allocation test counts: two camps, each
// keeping 200 monsters on its lane (topped up within a frame) and 30 heroes, with 200 monsters of
// each kind built and pooled first.
struct LoadedBattle {
    static constexpr int kCamps = 2;
    static constexpr int kMonstersPerCamp = 200;
    static constexpr int kHeroesPerCamp = 30;
    static constexpr int kPrecachePerId = 200;

    explicit LoadedBattle(int seed = 97531)
        : world(kCamps), driver(world, kMonstersPerCamp, kHeroesPerCamp, kMonstersPerCamp, kPrecachePerId) {
        world.Random().SetSeed(seed);
    }
    Engine::BattleEntity world;
    BattleDriver driver;
};

// The state a rollback restores, folded into one number (FNV-1a).
inline std::uint64_t WorldHash(Engine::BattleEntity& world) {
    std::uint64_t h = 1469598103934665603ULL;
    auto mix = [&h](std::int64_t v) {
        for (int i = 0; i < 8; ++i) {
            h ^= static_cast<std::uint8_t>(v >> (8 * i));
            h *= 1099511628211ULL;
        }
    };
    mix(world.FrameRate());
    mix(world.Random().Recorder().Value());
    for (int camp = 0; camp < world.Monsters().CampCount(); ++camp) {
        for (Quor::Monster* m : *world.Monsters().GetEntities(camp)) {
            mix(m->InstanceId());
            mix(m->Id());
            mix(m->StartFrameRate());
            mix(m->Enable());
            mix(m->Pos.x);
            if (auto* w = m->GetComponent<MonsterWalker>()) {
                mix(w->hp->Value());
                mix(w->hp->Count());
            }
        }
        for (Quor::Hero* hero : *world.Heroes().GetEntities(camp)) {
            mix(hero->InstanceId());
            mix(hero->StartFrameRate());
            if (auto* g = hero->GetComponent<HeroGunner>()) {
                for (auto* r : g->values) {
                    mix(r->Value());
                    mix(r->Count());
                }
            }
        }
    }
    return h;
}

}  // namespace Testing
