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
    // No entry is later than this (INT_MAX for a history that does not keep the bound).
    int NewestBound() const { return newestBound_; }

    // An owner's mark that every insertion raises as it raises the bound: one number that bounds all
    // of the owner's histories, so that a rollback step can pass an unchanged owner by at once.
    void SetOwnerMark(int* mark) {
        ownerMark_ = mark;
        if (mark && newestBound_ > *mark) *mark = newestBound_;
    }

protected:
    // For a history that keeps the bound: no entry is later than it. Raised at every insertion,
    // left standing by removals (or set to the exact last frame where that is known), reset when emptied.
    void RaiseBound(int frameRate) {
        if (frameRate > newestBound_) newestBound_ = frameRate;
        if (ownerMark_ && frameRate > *ownerMark_) *ownerMark_ = frameRate;
    }
    void ResetBound() { newestBound_ = INT_MIN; }

private:
    int newestBound_ = INT_MAX;
    int* ownerMark_ = nullptr;
};

}  // namespace Engine
