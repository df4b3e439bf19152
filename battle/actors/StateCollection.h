#pragma once
// The buffs and debuffs of one actor. States arrive as a value per state type; each type's value is
// recorded frame by frame (absolute frames) so a rollback restores it, and every change is shown through
// the owner (flags, effects, tint, skin). Main thread only.
#include "config/ConfigDataGroup.h"
#include "config/ConfigStateUnit.pb.h"
#include "engine/battleworld/BaseEntity.h"
#include "engine/battleworld/BattleEntity.h"
#include "engine/battleworld/EntityCollection.h"
#include "engine/battleworld/SnapshotRecorder.h"
#include "util/MainThread.h"

#include <map>
#include <memory>
#include <string>

namespace Quor {

// One applied state; no battle creates them (states arrive as values per type).
class State : public Engine::BaseEntity {};

template <class T>
class StateCollection : public Engine::EntityCollection<State> {
public:
    StateCollection(int campCount, bool sortInstanceId) : EntityCollection<State>(campCount, sortInstanceId) {}

    void SetOwner(T* value) {
        owner = value;
        campType = value ? value->CampType() : 0;
    }
    T* Owner() const { return owner; }

    // A state row's new value for its type. A state id without a row is ignored.
    void UpdateStateValue(int stateId, int value) {
        QUOR_ASSERT_MAIN_THREAD("StateCollection::UpdateStateValue");
        const auto* row = Engine::ConfigDataGroup<Config::ConfigStateUnit>::Instance()->Get(stateId);
        if (!row || !owner) return;
        const int type = row->statetype();
        statesFXPath[type] = row->stateeffect();
        auto& history = statesRecorder[type];
        if (!history) {
            history = std::make_unique<Engine::SnapshotRecorder<int>>(false);
            this->MarkBuilt();  // a value history to roll back from now on
        }
        if (value != history->Value()) {
            history->Take(CurrentFrame(), value);
            owner->OnUpdateStateEffect(type, value);
        }
        if (value != 0) {
            owner->PlayStateFX(type, statesFXPath[type]);
        } else {
            owner->StopStateFX(type);
        }
        owner->UpdateState(*row, value);
    }

    // The recorded value of a state type now; 0 when none.
    int StateValue(int stateType) const {
        auto it = statesRecorder.find(stateType);
        return it == statesRecorder.end() ? 0 : it->second->Value();
    }
    // Entries recorded for a state type.
    int RecordCount(int stateType) const {
        auto it = statesRecorder.find(stateType);
        return it == statesRecorder.end() ? 0 : it->second->Count();
    }
    // The effect path of the row last applied for a type; empty when none.
    std::string FXPath(int stateType) const {
        auto it = statesFXPath.find(stateType);
        return it == statesFXPath.end() ? std::string() : it->second;
    }
    int CampType() const { return campType; }
    // Whether a rollback step has anything to do: a state entity built, or a state type recorded.
    bool NeedsRollback() const { return EverBuilt() || !statesRecorder.empty(); }

protected:
    void OnRollback() override {
        const int frame = CurrentFrame();
        for (auto& [type, history] : statesRecorder) history->ClearPredictedDirty(frame);
    }
    void OnClear() override {
        for (auto& [type, history] : statesRecorder) history->Clear();
        statesFXPath.clear();
    }

private:
    static int CurrentFrame() {
        const Engine::BattleEntity* world = Engine::BattleEntity::Instance();
        return world ? world->FrameRate() : 0;
    }

    T* owner = nullptr;
    int campType = 0;
    std::map<int, std::unique_ptr<Engine::SnapshotRecorder<int>>> statesRecorder;
    std::map<int, std::string> statesFXPath;
};

}  // namespace Quor
