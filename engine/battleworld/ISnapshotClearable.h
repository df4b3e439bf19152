#pragma once
// What an owning entity needs of each of its value histories.

namespace Engine {

class ISnapshotClearable {
public:
    virtual ~ISnapshotClearable() = default;
    // Drops the entries at or after `frameRate`; true when anything was dropped.
    virtual bool ClearPredictedDirty(int frameRate) = 0;
    // Drops the leading entries earlier than `frameRate`; true when anything was dropped.
    virtual bool ClearBeforeDirty(int frameRate) = 0;
    virtual void Clear() = 0;
};

}  // namespace Engine
