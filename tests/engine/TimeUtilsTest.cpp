// The millisecond clock counted from the year 1.
#include "engine/TimeUtils.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

using Engine::TimeUtils;

TEST(TimeUtilsTest, InitTimeIsTheFirstDayOfYearOne) {
    const Engine::DateTime init = TimeUtils::initTime();
    EXPECT_EQ(init.year, 1);
    EXPECT_EQ(init.month, 1);
    EXPECT_EQ(init.day, 1);
    EXPECT_EQ(init.hour, 0);
    EXPECT_EQ(init.minute, 0);
    EXPECT_EQ(init.second, 0);
    EXPECT_EQ(init.millisecond, 0);
}

TEST(TimeUtilsTest, CurrSystemTimeIsUnixMillisecondsPlusTheSpanFromYearOne) {
    using namespace std::chrono;
    // 719,162 days lie between 0001-01-01 and 1970-01-01.
    constexpr std::int64_t offset = 62135596800000LL;
    const std::int64_t before = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    const std::int64_t now = TimeUtils::GetCurrSystemTime();
    const std::int64_t after = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    // Rounding may carry the reading up by one millisecond past the floor of the later reading.
    EXPECT_GE(now - offset, before);
    EXPECT_LE(now - offset, after + 1);
    EXPECT_GT(now, 63000000000000LL);  // after the year 1996
    EXPECT_LT(now, 70000000000000LL);  // before the year 2218
    EXPECT_LE(now, TimeUtils::GetCurrSystemTime());
}
