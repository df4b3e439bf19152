/*
 * Ties a battle object to the frame clock of its world: Start stamps the start frame, and ages and
 * rollbacks are measured from it. Histories are created in the object's own frame count, and
 * newestRecord_ holds an upper bound of their entries so that a rollback can skip them. The start,
 * tick and rollback steps do nothing once the object is disposed.
 */
#include "engine/battleworld/BaseEntity.h"

#include "battle/data/BattleDataMgr.h"
#include "engine/battleworld/BattleEntity.h"
#include "util/StringFormat.h"
#include "util/TypeName.h"

#include <algorithm>
#include <typeinfo>

namespace Engine {

void BaseEntity::InitId(int id) {
    if (id == id_) return;
    // Stored before loading, so that LoadConfig already sees the new id through Id(). A fresh
    // object has id 0, so InitId(0) loads nothing.
    id_ = id;
    LoadConfig(id);
}

int BaseEntity::ElapseFrameRate() const { return BattleEntity::CurrentFrameRate() - startFrameRate; }

int BaseEntity::ElapseTime() const {
    const BattleEntity* world = BattleEntity::Instance();
    return ElapseFrameRate() * (world ? world->TickIntervalTime() : 100);
}

bool BaseEntity::IsOwnCamp() const { return campType == BattleDataMgr::Instance()->OwnCamp(); }

CampState BaseEntity::CampTypeState() const { return BattleDataMgr::Instance()->GetCampState(campType); }

void BaseEntity::OnInitial() {
    GObject::OnInitial();
    // Destroys the recorders, so pointers from CreateRecorder end here; a derived class creates
    // its own after calling this.
    snapshotList.clear();
    newestRecord_ = INT_MIN;
}

void BaseEntity::PreStart() {
    const int frame = BattleEntity::CurrentFrameRate();
    startFrameRate = frame < 0 ? 0 : frame;
    endFrameRate = 0;
}

void BaseEntity::Start() {
    if (IsDispose()) return;
    PreStart();
    GObject::Start();
}

void BaseEntity::Tick() {
    if (IsDispose()) return;
    OnTick();
    GObject::Tick();
}

void BaseEntity::OnDisable() {
    GObject::OnDisable();
    endFrameRate = BattleEntity::CurrentFrameRate();
}

void BaseEntity::RecountNewestRecord() {
    int newest = INT_MIN;
    for (const auto& history : snapshotList) newest = std::max(newest, history->NewestBound());
    newestRecord_ = newest;
}

void BaseEntity::Rollback() {
    if (IsDispose()) return;
    // The world's frame is already lowered: an object started at 40 that lands on 49 gets 9, and
    // its histories are visited only if the mark is 9 or more.
    const int elapsed = ElapseFrameRate();
    // Most entities recorded nothing in the frames rolled back: their histories are not visited.
    if (newestRecord_ >= elapsed) {
        for (const auto& history : snapshotList)
            if (history->MayHoldFrom(elapsed)) history->ClearPredictedDirty(elapsed);
        // Lowers the mark again, or every later rollback would visit the histories for entries
        // already gone.
        RecountNewestRecord();
    }
    OnRollback();
}

void BaseEntity::Clear() {
    // Empties the recorders but keeps them, so pointers to them stay valid.
    for (const auto& history : snapshotList) history->Clear();
    RecountNewestRecord();
    GObject::Clear();
}

std::string BaseEntity::ToString() const {
    return Util::Format("{0},Camp:{1},InstId:{2},Start:{3},Id:{4},Enable:{5}", Util::ClassName(typeid(*this)), campType,
                        instanceId, startFrameRate, id_, Enable());
}

}  // namespace Engine
