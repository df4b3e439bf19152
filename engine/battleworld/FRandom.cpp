/*
 * Draws battle random numbers from the native generator and logs a running total per frame.
 * Rollback uses that total and the stored seed to put the generator back in step.
 */
#include "engine/battleworld/FRandom.h"

#include "engine/Utils.h"
#include "engine/battleworld/BattleEntity.h"

namespace Engine {
FRandom::FRandom() {
    // One entry per frame with draws, kept for the whole battle: room for about seven minutes.
    randRecoder.Reserve(4096);
}

void FRandom::SetSeed(int randSeed) {
    if (isDispose || seed != 0) return;
    seed = randSeed;
    Utils::ToolSet_InitRandSeed(randSeed);
}

int FRandom::Rand(int maxValue, int /*useMode*/) {
    if (isDispose) return 0;
    // The total carries over between frames: three draws in frame 10 and two in frame 12 record 3,
    // then 5.
    const int count = randRecoder.Count() == 0 ? 0 : randRecoder.Value();
    randRecoder.Take(BattleEntity::CurrentFrameRate(), count + 1);
    return Utils::ToolSet_GetRand(maxValue);
}

bool FRandom::IsInRandomArea(int chance, int useMode) {
    if (chance <= 0) return false;
    if (chance >= 1000) return true;
    return Rand(1000, useMode) < chance;
}

void FRandom::Rollback() {
    if (isDispose) return;
    // When nothing was dropped, the generator already matches the history and needs no reseeding.
    if (!randRecoder.ClearPredictedDirty(BattleEntity::CurrentFrameRate())) return;
    Utils::ToolSet_InitRandSeed(seed);
    Utils::ToolSet_RandDiscard(randRecoder.Value());
}

void FRandom::Dispose() {
    seed = 0;
    randRecoder.Clear();
    isDispose = true;
}

}  // namespace Engine
