#pragma once
// A calendar date and time of day, with whether it is universal or local time.
#include <compare>

namespace Engine {

struct DateTime {
    enum class Kind { Unspecified = 0, Utc = 1, Local = 2 };

    int year = 1;
    int month = 1;  // 1 to 12
    int day = 1;    // 1 to 31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    Kind kind = Kind::Unspecified;

    friend constexpr bool operator==(const DateTime&, const DateTime&) = default;
};

}  // namespace Engine
