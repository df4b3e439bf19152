/*
 * Measures seconds on the steady clock from a RealClock's construction, subtracting in whole
 * nanoseconds before converting so that no precision is lost to the clock's own large count.
 */
#include "host/Time.h"

#include <chrono>

namespace Host {
namespace {

std::int64_t SteadyNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

RealClock::RealClock() : start_(SteadyNanos()) {}

double RealClock::Now() { return static_cast<double>(SteadyNanos() - start_) * 1e-9; }

float Time::realtimeSinceStartup() { return clock_ ? static_cast<float>(clock_->Now()) : 0.0f; }

}  // namespace Host
