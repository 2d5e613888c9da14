/*
 * Checks that Clock::localTicks agrees with the clock it reads, whether that clock is fixed, the
 * device's own or a replacement. The sources are set through static calls and outlive a test, so
 * the fixture puts the system clocks back after each one.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/Clock.h"
#include "platform/Culture.h"

namespace {

using engine::Clock;

class ClockTest : public ::testing::Test {
protected:
    void TearDown() override { Clock::useSystemClocks(); }
};

TEST_F(ClockTest, LocalTicksCountHundredNanosecondsFromTheFirstDayOfYearOne) {
    struct Case {
        int64_t utc;
        int64_t offset;
        int64_t ticks;
    };
    const Case cases[] = {
        {0, 0, 621355968000000000},
        // 2026-01-01 00:00 UTC seen three hours east: 03:00 local.
        {1767225600, 3 * 3600, 639028332000000000},
        {1767225600, -5 * 3600, 639028044000000000},
    };
    for (const Case& c : cases) {
        Clock::fix(c.utc, c.offset);
        EXPECT_EQ(Clock::localTicks(), c.ticks) << c.utc << " " << c.offset;
    }
}

TEST_F(ClockTest, ADeviceClockGivesTicksBelowTheSecondOnTheLocalDate) {
    Clock::useSystemClocks();
    const int64_t before = Clock::localNow();
    const int64_t ticks = Clock::localTicks();
    const int64_t after = Clock::localNow();
    // Dividing first drops whatever lies below the second. The two localNow reads then bracket the
    // result, even if the second turns over between the calls.
    const int64_t seconds = ticks / Clock::kTicksPerSecond - Clock::kSecondsFromYearOne;
    EXPECT_GE(seconds, before);
    EXPECT_LE(seconds, after);
}

TEST_F(ClockTest, AReplacedLocalClockGivesWholeSecondsOfIt) {
    Clock::setLocalSource([] { return int64_t{86400}; });
    EXPECT_EQ(Clock::localTicks(), (86400 + Clock::kSecondsFromYearOne) * Clock::kTicksPerSecond);
}

}  // namespace
