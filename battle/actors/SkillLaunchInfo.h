#pragma once
// When a skill slot or talent last started its cooldown and how long that cooldown is, kept in a
// frame-stamped history of its owner so that a rollback restores it.
#include "config/ConfigSkillUnit.pb.h"
#include "engine/battleworld/SnapshotRecorder.h"

namespace Quor {

class SkillLaunchInfo {
public:
    // The history belongs to the owning entity (one entry per frame).
    explicit SkillLaunchInfo(Engine::SnapshotRecorder<int>* recorder) : cdRecorder(recorder) {}

    // The cooldown length in ms of the last entry; 0 when nothing was recorded.
    int Time() const { return cdRecorder->Value(); }
    // The frame of the last entry (owner-relative); -1 when nothing was recorded.
    int FrameRate() const { return cdRecorder->FrameRate(); }
    // An entry of the same frame is replaced.
    void Record(int frameRate, int launchTime) { cdRecorder->Take(frameRate, launchTime); }

    const Config::ConfigSkillUnit* config = nullptr;  // the row, or none; a table row

private:
    Engine::SnapshotRecorder<int>* cdRecorder;  // owned by the entity
};

}  // namespace Quor
