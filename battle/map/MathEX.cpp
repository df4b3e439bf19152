/*
 * Scales values by per-mille rates; 15 at rate 500 gives 7 as an integer and 7.5 as a float.
 */
#include "battle/map/MathEX.h"

#include <cstdint>

namespace Quor {

int MathEX::CalcRateValue(int value, int totalRate) {
    // Returning early keeps large values exact, beyond what a float holds.
    if (totalRate == RateFactor) return value;
    const auto product =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(value) * static_cast<std::uint32_t>(totalRate));
    return static_cast<int>(static_cast<float>(product) * RateFraction);
}

float MathEX::CalcRateFValue(float value, int totalRate) {
    if (totalRate == RateFactor) return value;
    return static_cast<float>(totalRate) * RateFraction * value;
}

}  // namespace Quor
