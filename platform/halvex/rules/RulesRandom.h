#pragma once
// The rules' own random source: the battle generator's algorithm (PCG32 XSH RR), one instance
// per battle, seeded from the roster.
#include <cstdint>

namespace HalvexRules {

class RulesRandom {
public:
    void Seed(std::uint32_t seed) {
        state_ = 0;
        Next();
        state_ += seed;
        Next();
    }

    // The seed of one camp's own stream: the battle seed and the camp mixed (a 32-bit finaliser), so
    // that neighbouring seeds and camps give unrelated streams.
    static std::uint32_t CampSeed(std::uint32_t seed, std::int32_t camp) {
        std::uint32_t h = seed ^ (static_cast<std::uint32_t>(camp) + 1u) * 0x9e3779b9u;
        h ^= h >> 16u;
        h *= 0x85ebca6bu;
        h ^= h >> 13u;
        h *= 0xc2b2ae35u;
        h ^= h >> 16u;
        return h;
    }

    // The next number in [0, max); 0 for a max of 0 or less (still one draw).
    std::int32_t Get(std::int32_t max) {
        const std::uint32_t out = Next();
        if (max <= 0) return 0;
        return static_cast<std::int32_t>((static_cast<std::uint64_t>(out) * static_cast<std::uint32_t>(max)) >> 32u);
    }

private:
    static constexpr std::uint64_t kMultiplier = 6364136223846793005ULL;
    static constexpr std::uint64_t kIncrement = 1442695040888963407ULL;

    std::uint32_t Next() {
        const std::uint64_t old = state_;
        state_ = old * kMultiplier + kIncrement;
        const auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
        const auto rot = static_cast<std::uint32_t>(old >> 59u);
        return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
    }

    std::uint64_t state_ = 0x853c49e6748fea9bULL;
};

}  // namespace HalvexRules
