#pragma once
// Per-mille arithmetic of the battle rules.

namespace Quor {

class MathEX {
public:
    static constexpr int RateFactor = 1000;
    static constexpr float RateFraction = 0.001f;

    // `value` scaled by a per-mille rate: the 32-bit product (wrapping), × 0.001 in single precision,
    // truncated toward zero.
    static int CalcRateValue(int value, int totalRate);
    static float CalcRateFValue(float value, int totalRate);
};

}  // namespace Quor
