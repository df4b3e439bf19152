// The battle random generator: PCG32 (XSH RR), whose state can jump ahead by any number of draws
// in logarithmic time, so a discard of n draws is exact and cheap.
#define HALVEX_BUILD
#include "halvex/Halvex.h"

#include <cstdint>
#include <mutex>

namespace {

constexpr std::uint64_t kMultiplier = 6364136223846793005ULL;
constexpr std::uint64_t kIncrement = 1442695040888963407ULL;

struct Generator {
    std::uint64_t state = 0x853c49e6748fea9bULL;

    std::uint32_t Next() {
        const std::uint64_t old = state;
        state = old * kMultiplier + kIncrement;
        const auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
        const auto rot = static_cast<std::uint32_t>(old >> 59u);
        return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
    }

    void Seed(int seed) {
        state = 0;
        Next();
        state += static_cast<std::uint64_t>(static_cast<std::uint32_t>(seed));
        Next();
    }

    // Jump ahead (Brown, "Random number generation with arbitrary strides").
    void Advance(std::uint64_t delta) {
        std::uint64_t accMult = 1, accPlus = 0, curMult = kMultiplier, curPlus = kIncrement;
        while (delta > 0) {
            if (delta & 1u) {
                accMult *= curMult;
                accPlus = accPlus * curMult + curPlus;
            }
            curPlus = (curMult + 1) * curPlus;
            curMult *= curMult;
            delta >>= 1u;
        }
        state = accMult * state + accPlus;
    }
};

std::mutex g_mutex;
Generator g_generator;

}  // namespace

extern "C" {

int Halvex_ApiVersion(void) { return HALVEX_API_VERSION; }

void ToolSet_InitRandSeed(int seed) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_generator.Seed(seed);
}

int ToolSet_GetRand(int max) {
    std::lock_guard<std::mutex> lock(g_mutex);
    const std::uint32_t out = g_generator.Next();
    if (max <= 0) return 0;
    // Multiply-shift maps one output onto [0, max) without rejection: exactly one output per draw.
    return static_cast<int>((static_cast<std::uint64_t>(out) * static_cast<std::uint32_t>(max)) >> 32u);
}

void ToolSet_RandDiscard(int value) {
    if (value <= 0) return;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_generator.Advance(static_cast<std::uint64_t>(value));
}

}  // extern "C"
