#include "engine/battleworld/BaseEntity.h"

#include "battle/BattleDataMgr.h"
#include "engine/battleworld/BattleEntity.h"
#include "util/StringFormat.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

namespace Engine {
namespace {

int CurrentFrame() {
    const BattleEntity* world = BattleEntity::Instance();
    return world ? world->FrameRate() : 0;
}

// The class name without its namespace.
std::string ClassName(const std::type_info& type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : type.name();
    std::free(demangled);
    const auto colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

}  // namespace

void BaseEntity::InitId(int id) {
    if (id == id_) return;
    id_ = id;
    LoadConfig(id);
}

int BaseEntity::ElapseFrameRate() const { return CurrentFrame() - startFrameRate; }

int BaseEntity::ElapseTime() const {
    const BattleEntity* world = BattleEntity::Instance();
    return ElapseFrameRate() * (world ? world->TickIntervalTime() : 100);
}

bool BaseEntity::IsOwnCamp() const { return campType == BattleDataMgr::Instance()->OwnCamp(); }

CampState BaseEntity::CampTypeState() const { return BattleDataMgr::Instance()->GetCampState(campType); }

void BaseEntity::OnInitial() {
    GObject::OnInitial();
    snapshotList.clear();
}

void BaseEntity::PreStart() {
    const int frame = CurrentFrame();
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
    endFrameRate = CurrentFrame();
}

void BaseEntity::Rollback() {
    if (IsDispose()) return;
    const int elapsed = ElapseFrameRate();
    for (const auto& history : snapshotList) history->ClearPredictedDirty(elapsed);
    OnRollback();
}

void BaseEntity::Clear() {
    for (const auto& history : snapshotList) history->Clear();
    GObject::Clear();
}

std::string BaseEntity::ToString() const {
    return Util::Format("{0},Camp:{1},InstId:{2},Start:{3},Id:{4},Enable:{5}", ClassName(typeid(*this)), campType,
                        instanceId, startFrameRate, id_, Enable());
}

}  // namespace Engine
