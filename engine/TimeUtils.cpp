#include "engine/TimeUtils.h"

#include <chrono>

namespace Engine {
namespace {

// Seconds from 0001-01-01 to 1970-01-01 in the proleptic Gregorian calendar (719,162 days).
constexpr std::int64_t kSecondsFromYearOneToUnix = 719162LL * 86400;

}  // namespace

DateTime TimeUtils::initTime() { return DateTime{1, 1, 1, 0, 0, 0, 0, DateTime::Kind::Unspecified}; }

std::int64_t TimeUtils::GetCurrSystemTime() {
    using namespace std::chrono;
    const std::int64_t micros = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    // Floor division, then round the remainder half to even.
    std::int64_t millis = micros / 1000;
    std::int64_t rest = micros % 1000;
    if (rest < 0) {
        rest += 1000;
        --millis;
    }
    if (rest > 500 || (rest == 500 && (millis & 1) != 0)) ++millis;
    return millis + kSecondsFromYearOneToUnix * 1000;
}

}  // namespace Engine
