/*
 * Spawns heroes, monsters and a test projectile into the running battle world and ranks players,
 * from debug buttons or direct calls. Start ties the object to the world's logic frames and adds
 * the panel; from then on OnFrame pushes monsters forward while the buttons call the same public
 * methods other code can use. OnDestroy undoes both ties and has to run before the object goes,
 * since the panel and the frame event hold its pointer. The world is looked up anew on every call,
 * and without one the create and kill methods do nothing.
 */
#include "app/QuorTest.h"

#include "battle/actors/Hero.h"
#include "battle/actors/HeroCollection.h"
#include "battle/actors/Monster.h"
#include "battle/actors/MonsterCollection.h"
#include "battle/actors/Summoner.h"
#include "battle/actors/SummonerCollection.h"
#include "battle/actors/Trajectory.h"
#include "battle/data/BattleDataMgr.h"
#include "battle/map/MeleeCells.h"
#include "config/ConfigDataGroup.h"
#include "config/ConfigSkillUnit.pb.h"
#include "config/StaticConfigUtil.h"
#include "engine/EngineLogger.h"
#include "engine/battleworld/BattleEntity.h"
#include "imgui/Overlay.h"

#include <imgui.h>

#include <random>

namespace Quor {

// A virtual call in a destructor runs this class's own OnDestroy. If that has run before,
// subscribed_ is already false and the frame event is left alone.
QuorTest::~QuorTest() { OnDestroy(); }

void QuorTest::Start() {
    Engine::BattleEntity* world = Engine::BattleEntity::Instance();
    if (!world) return;
    for (const BattleDataMgr::HEROINFO& info : BattleDataMgr::Instance()->HeroesInfo) {
        const int camp = static_cast<int>(info.Camp);
        // Kept camps retain the life they came with; a roster camp that has no summoner is passed
        // over below.
        if (aliveCamp.count(camp)) continue;
        if (Summoner* summoner = world->Summoners().FindByCamp(camp)) summoner->SetLife(camp < 25 ? 1 : 2);
    }
    world->OnTickFrameRate.Combine(Util::Delegate<void(int)>(this, &QuorTest::OnFrame));
    // Tells OnDestroy that there is a delegate to take off; a Start that found no world leaves it
    // false.
    subscribed_ = true;
    if (!panelId_) panelId_ = DebugGui::Overlay::Instance().AddPanel([this] { DrawPanel(); });
}

void QuorTest::DrawPanel() {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::PushFont(DebugGui::Overlay::Instance().FontOfSize(34));
    // Pins the panel to the right edge: a work area 1920 wide starting at 0 gives x = 1570, y =
    // 470. The height of 0 below lets the window fit its buttons.
    ImGui::SetNextWindowPos({viewport->WorkPos.x + viewport->WorkSize.x - 350, viewport->WorkPos.y + 470},
                            ImGuiCond_Always);
    ImGui::SetNextWindowSize({350, 0}, ImGuiCond_Always);
    ImGui::Begin("QuorTest", nullptr, ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove);
    const float width = ImGui::GetContentRegionAvail().x;
    auto button = [&](const char* label) {
        const bool pressed = ImGui::Button(label, {width, 80});
        // Must directly follow the button, because it records the item drawn last.
        DebugGui::Overlay::Instance().NoteLastItem(label);
        return pressed;
    };
    if (button("Hero 1004")) CreateHero(0, 1004);
    if (button("CreateEntity")) CreateEntity();
    if (button("CreateTrajectory")) CreateTrajectory();
    if (button("KillSummoner")) KillSummoner();
    ImGui::End();
    ImGui::PopFont();
}

void QuorTest::OnDestroy() {
    DebugGui::Overlay::Instance().RemovePanel(panelId_);
    panelId_ = 0;
    if (!subscribed_) return;
    subscribed_ = false;
    // The world may be gone before this object, and then there is no event to leave. The delegate
    // is built again from the same object and method as in Start.
    if (Engine::BattleEntity* world = Engine::BattleEntity::Instance())
        world->OnTickFrameRate.Remove(Util::Delegate<void(int)>(this, &QuorTest::OnFrame));
}

void QuorTest::OnFrame(int /*frame*/) {
    Engine::BattleEntity* world = Engine::BattleEntity::Instance();
    if (!world) return;
    for (int camp : {0, 1}) {
        std::vector<Monster*> monsters;
        if (!world->Monsters().GetActiveEntities(camp, monsters)) continue;
        // Adds to the distance already covered, so 20 logic frames add 1000 to a monster that
        // lives through them.
        for (Monster* monster : monsters) monster->SetMoveDist(monster->MoveDist() + 50);
    }
}

void QuorTest::CreateEntity() {
    // Seeded once and shared by all instances. Both bounds of the distribution are inclusive, so
    // the default case below stands for 4.
    static std::mt19937 random{std::random_device{}()};
    switch (std::uniform_int_distribution<int>(0, 4)(random)) {
        case 0: CreateMonster(0, 100001); break;
        case 1: CreateHero(0, 3001); break;
        case 2: CreateHero(0, 3000); break;
        case 3: CreateHero(0, 2004); break;
        default: CreateMonster(0, 901001); break;
    }
}

Monster* QuorTest::CreateMonster(int camp, int id) {
    Engine::BattleEntity* world = Engine::BattleEntity::Instance();
    if (!world) return nullptr;
    Monster* monster = world->Monsters().Create(id, camp, true);
    if (!monster) return nullptr;
    // The id is taken after Create has succeeded, so a failed spawn leaves no gap. Monsters and
    // heroes count separately, both from 0.
    monster->SetInstanceId(mInstanceId++);
    monster->InitInfo(0, 2000, 0);
    monster->Start();
    return monster;
}

Hero* QuorTest::CreateHero(int camp, int id) {
    Engine::BattleEntity* world = Engine::BattleEntity::Instance();
    if (!world) return nullptr;
    // The cell is chosen before the hero is made, so a full board leaves no hero without a place.
    const int cell = world->Heroes().RandomCellId(camp);
    if (cell < 0) return nullptr;
    Hero* hero = world->Heroes().Create(id, camp, true);
    if (!hero) return nullptr;
    hero->SetInstanceId(hInstanceId++);
    hero->SetCellId(cell);
    hero->StarLevel = 1;
    hero->StrengthLevel = 0;
    hero->Start();
    return hero;
}

Trajectory* QuorTest::CreateTrajectory() {
    Engine::BattleEntity* world = Engine::BattleEntity::Instance();
    if (!world) return nullptr;
    const int skillId = StaticConfigUtil::GetGlobalNum(302000);
    const Config::ConfigSkillUnit* row = Engine::ConfigDataGroup<Config::ConfigSkillUnit>::Instance()->Get(skillId);
    if (!row) {
        Engine::EngineLogger::LogErrorFormat("CreateTrajectory: no skill row {0}", skillId);
        return nullptr;
    }
    // One copy for the process: every test projectile flies with the same edited row, and a projectile
    // still in the air keeps a valid row when the next one is made.
    static Config::ConfigSkillUnit copy;
    copy = *row;
    copy.set_skin("Common2/30004dd");
    Trajectory* trajectory = world->Trajectories().Create(skillId, 0, true);
    if (!trajectory) return nullptr;
    trajectory->Config_ = &copy;
    // Battle positions, as the battle library gives them.
    trajectory->InitInfo(1000, Engine::FVector2(900, 500).ToVector3(), true, copy.delaytime());
    // Set after InitInfo and before Start; StartPos is derived from Pos so that both name the same
    // point.
    trajectory->Pos = Engine::FVector2(1000, -500);
    trajectory->StartPos = trajectory->Pos.ToVector3();
    trajectory->Start();
    return trajectory;
}

void QuorTest::KillSummoner() {
    Engine::BattleEntity* world = Engine::BattleEntity::Instance();
    if (!world) return;
    for (const BattleDataMgr::HEROINFO& info : BattleDataMgr::Instance()->HeroesInfo) {
        const int camp = static_cast<int>(info.Camp);
        if (aliveCamp.count(camp)) continue;
        Summoner* summoner = world->Summoners().FindByCamp(camp);
        // Ranked players are passed over, so repeated calls work through the roster: with camps 0,
        // 1, 2, 3 in that order and 0 and 1 kept, the first call ranks 2 and the second 3.
        if (!summoner || summoner->Ranking > 0) continue;
        summoner->SetRanking(36, 0);
        if (MeleeCells* cells = world->MeleeCells()) cells->SetSelectedFlag(camp);
        return;
    }
}

}  // namespace Quor
