#pragma once
// The sandbox's spawner: heroes, monsters and player rankings for the local battle of the battle
// sandbox, and the monsters of camps 0 and 1 walking on every logic frame.
#include "host/Behaviour.h"

#include <set>

namespace Quor {

class Hero;
class Monster;
class Trajectory;

class QuorTest : public Host::Behaviour {
public:
    ~QuorTest() override;

    // One of five at random: monster 100001, hero 3001, hero 3000, hero 2004, monster 901001, in camp 0.
    void CreateEntity();
    // A started monster with the next monster instance id, sp 0, HP 2000, at the start of its lane;
    // null when the camp has no lane.
    Monster* CreateMonster(int camp, int id);
    // A started hero (star 1) with the next hero instance id on a random free cell of the camp; null when
    // the board is full.
    Hero* CreateHero(int camp, int id);
    // A test projectile of the skill named by global 302000, in camp 0, for 1000 ms from (1000, -500) to
    // a fixed point at (900, 500), with the skin "Common2/30004dd". It flies with a copy of the skill row:
    // the shared table row is left as loaded. Null when the row or the world is missing.
    Trajectory* CreateTrajectory();
    // The first player outside the kept camps not yet ranked gets ranking 36 by camp 0 and is selected
    // on the melee board; nothing when every such player is ranked.
    void KillSummoner();

    // Every player outside the kept camps gets life 1 (camps below 25) or 2; the frame event is watched;
    // the panel's button creates hero 1004 in camp 0.
    void Start() override;
    void OnDestroy() override;

    std::set<int> aliveCamp{0, 1};

private:
    void OnFrame(int frame);
    void DrawPanel();

    int mInstanceId = 0;
    int hInstanceId = 0;
    bool subscribed_ = false;
    int panelId_ = 0;
};

}  // namespace Quor
