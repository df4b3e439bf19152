/*
 * Gives a pitfall its view and places it on the lane of the attacked camp's map. InitInfo has to
 * run before PreStart, which reads the distance and camp to find the position. Later moves through
 * SetDist change the distance and tell the view to glide.
 */
#include "battle/actors/Pitfall.h"

#include "battle/map/CampMap.h"
#include "engine/battleworld/BattleEntity.h"
#include "util/MainThread.h"

namespace Quor {

namespace {

IPitfallView* RecordingView(Engine::GObject& pitfall) { return pitfall.AddComponent<RecordingPitfallView>(); }

PitfallViewFactory viewFactory = nullptr;

}  // namespace

// The factory is read in OnInitial, so a change affects only pitfalls initialised afterwards; null
// brings back the recording view.
void Pitfall::SetViewFactory(PitfallViewFactory factory) { viewFactory = factory; }

void Pitfall::OnInitial() {
    QUOR_ASSERT_MAIN_THREAD("Pitfall::OnInitial");
    BaseEntity::OnInitial();
    enterQueue.clear();
    leaveQueue.clear();
    RenderComp = (viewFactory ? viewFactory : &RecordingView)(*this);
}

void Pitfall::InitInfo(const Config::ConfigSkillUnit* skillConfig, int atkDist, int atkCamp) {
    SkillConfig = skillConfig;
    Dist = atkDist;
    atkCampType = atkCamp;
}

void Pitfall::SetDist(int value) {
    Dist = value;
    if (RenderComp) RenderComp->SetSmooth();
}

void Pitfall::PreStart() {
    QUOR_ASSERT_MAIN_THREAD("Pitfall::PreStart");
    BaseEntity::PreStart();
    const Engine::BattleEntity* world = Engine::BattleEntity::Instance();
    campMap = world ? world->GetCampMap(atkCampType) : nullptr;
    // Without a world or a map for the camp, Pos keeps its earlier value.
    if (!campMap) return;
    Engine::FVector2 position;
    campMap->GetOffsetPoint(Dist, position);
    Pos = position;
}

void Pitfall::Clear() {
    BaseEntity::Clear();
    enterQueue.clear();
    leaveQueue.clear();
}

}  // namespace Quor
