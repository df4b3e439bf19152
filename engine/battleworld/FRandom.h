#pragma once
// The battle's random source over the native generator. It records how many numbers have been
// drawn by the end of each frame, so a rollback can restart the generator from its seed and skip
// exactly the draws of the frames that remain.
#include "engine/battleworld/SnapshotRecorder.h"

namespace Engine {

class FRandom {
public:
    FRandom();

    // Only while no seed is set: stores it and seeds the native generator.
    void SetSeed(int randSeed);
    int Seed() const { return seed; }

    // The next native number below maxValue; useMode tags the use and does not change the draw.
    int Rand(int maxValue, int useMode);
    // The per-mille chance test: <= 0 never, >= 1000 always (neither draws).
    bool IsInRandomArea(int chance, int useMode);

    // The battle frame already stands at the landing frame: drops the draw counts of that frame
    // and later and, when any was dropped, re-seeds and skips the count that remains.
    void Rollback();
    // Seed back to 0, history dropped; later calls do nothing.
    void Dispose();

    // The running draw count per absolute battle frame.
    const SnapshotRecorder<int>& Recorder() const { return randRecoder; }

private:
    SnapshotRecorder<int> randRecoder{false};
    int seed = 0;
    bool isDispose = false;
};

}  // namespace Engine
