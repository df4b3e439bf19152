#pragma once
// A millisecond clock counted from the year 1, exported to the Lua UI.
#include "engine/DateTime.h"

#include <cstdint>

namespace Engine {

class TimeUtils {
public:
    // The reference date of the clock: 0001-01-01 00:00:00 universal time.
    static DateTime initTime();

    // Milliseconds from initTime to the current universal time, rounded half to even.
    static std::int64_t GetCurrSystemTime();
};

}  // namespace Engine
