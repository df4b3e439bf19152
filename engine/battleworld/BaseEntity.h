#pragma once
// A battle object of the deterministic world: instance id, configuration id, start and end frame,
// camp, logic position, and the value histories it owns and rolls back by itself. Histories made
// through CreateRecorder are stamped with ElapseFrameRate (frames since the entity started), not
// with the absolute battle frame; Rollback relies on that.
#include "engine/battleworld/FVector2.h"
#include "engine/battleworld/GObject.h"
#include "engine/battleworld/InstanceIndex.h"
#include "engine/battleworld/SnapshotRecorder.h"

#include <climits>
#include <memory>
#include <string>
#include <vector>

enum class CampState : int;

namespace Engine {

template <class T>
class EntityCollection;

class BaseEntity : public GObject {
public:
    BaseEntity() = default;

    int InstanceId() const { return instanceId; }
    void SetInstanceId(int id) {
        // A listed entity is found by its id through its collection's index.
        if (listed && index_) {
            index_->Remove(this, listedCamp, instanceId);
            index_->Add(this, listedCamp, id);
        }
        instanceId = id;
    }
    int Id() const { return id_; }
    // A new configuration id loads its configuration; the current one loads nothing.
    void InitId(int id);
    int StartFrameRate() const { return startFrameRate; }
    int EndFrameRate() const { return endFrameRate; }
    int CampType() const { return campType; }
    void SetCamp(int camp) { campType = camp; }

    // A new history owned by this entity, kept in creation order; valid while the entity lives.
    template <class TV>
    SnapshotRecorder<TV>* CreateRecorder(bool isMulti) {
        auto recorder = std::make_unique<SnapshotRecorder<TV>>(isMulti);
        SnapshotRecorder<TV>* result = recorder.get();
        result->SetOwnerMark(&newestRecord_);
        snapshotList.push_back(std::move(recorder));
        return result;
    }

    // Current battle frame minus the start frame (0 in the start frame; 0 without a battle world
    // counts as frame 0).
    int ElapseFrameRate() const;
    int ElapseTime() const;
    bool IsOwnCamp() const;
    int OtherCamp() const { return campType == 0 ? 1 : 0; }
    CampState CampTypeState() const;

    void Start() override;
    virtual void PreStart();
    void Tick() override;
    // Called by the collection after the battle frame was lowered to the landing frame.
    void Rollback();
    // True when Rollback at the landing frame would do nothing, so the collection of a type that says
    // so (by hiding this with its own answer) passes the entity by. Here: not known, never passed by.
    bool QuietRollbackStep(int /*landing*/, bool /*finalStep*/) const { return false; }
    void Clear() override;
    virtual void OnPreload() {}

    // "{class},Camp:{1},InstId:{2},Start:{3},Id:{4},Enable:{5}"
    virtual std::string ToString() const;

protected:
    // None of the entity's histories holds an entry at or after the landing frame.
    bool NothingRecordedSince(int landing) const { return newestRecord_ < landing - startFrameRate; }

    void OnInitial() override;
    void OnDisable() override;
    virtual void LoadConfig(int /*id*/) {}
    virtual void OnTick() {}
    virtual void OnRollback() {}

private:
    template <class T>
    friend class EntityCollection;

    // Where the entity stands in the collection that made it; kept by that collection.
    enum class PoolState : unsigned char { Live, Deleted, Recycled, Pooled };

    int id_ = 0;
    int endFrameRate = 0;
    std::vector<std::unique_ptr<ISnapshotClearable>> snapshotList;  // owned, creation order
    void RecountNewestRecord();

    const void* collection = nullptr;         // the collection that made it
    detail::InstanceIndex* index_ = nullptr;  // its collection's, which outlives it
    int listedCamp = 0;                       // which camp list, while listed

public:
    // From here on side by side: the position a move line writes, and what a rollback step (and its
    // re-sorting of a camp list) and a logic frame read of every listed entity, where a derived class's
    // first fields follow. Not aligned to a cache line: that grew every entity, skills and states too, and
    // the battle-world bench's frames and rollbacks took longer.
    FVector2 Pos;  // logic position; a plain value, not rolled back

private:
    int instanceId = 0;
    int campType = 0;
    int startFrameRate = 0;
    // No entry of any history in snapshotList is later than this; raised by the histories themselves.
    int newestRecord_ = INT_MIN;
    // Last, so that a derived class's first small fields fill the tail padding on this cache line.
    bool listed = false;  // in its camp list
    PoolState poolState = PoolState::Live;
};

}  // namespace Engine
