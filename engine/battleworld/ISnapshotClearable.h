#pragma once
// What an owning entity needs of each of its value histories.
#include <climits>

namespace Engine {

class ISnapshotClearable {
public:
    virtual ~ISnapshotClearable() = default;
    // Drops the entries at or after `frameRate`; true when anything was dropped.
    virtual bool ClearPredictedDirty(int frameRate) = 0;
    // Drops the leading entries earlier than `frameRate`; true when anything was dropped.
    virtual bool ClearBeforeDirty(int frameRate) = 0;
    virtual void Clear() = 0;

    // False when the history surely holds nothing at or after `frameRate`, so a rollback step can pass
    // it by without a call. A history that does not keep the bound always answers true.
    bool MayHoldFrom(int frameRate) const { return newestBound_ >= frameRate; }

protected:
    // For a history that keeps the bound: no entry is later than it. Raised at every insertion,
    // left standing by removals (or set to the exact last frame where that is known), reset when emptied.
    void RaiseBound(int frameRate) {
        if (frameRate > newestBound_) newestBound_ = frameRate;
    }
    void ResetBound() { newestBound_ = INT_MIN; }

private:
    int newestBound_ = INT_MAX;
};

}  // namespace Engine
