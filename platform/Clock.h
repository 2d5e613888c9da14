#pragma once
#include <cstdint>
#include <functional>

namespace engine {

// Wall clocks of the device, in whole seconds since 1970-01-01 00:00. "Local" is the local
// date and time written as if it were UTC. Both can be replaced so tests and replays are fixed.
class Clock {
public:
    using Source = std::function<int64_t()>;

    static int64_t utcNow();
    static int64_t localNow();
    // The local date and time as 100-nanosecond ticks since 0001-01-01 00:00, the count saved
    // games are named by. The device clock gives its full resolution; a fixed or replaced local
    // clock gives whole seconds.
    static int64_t localTicks();
    static constexpr int64_t kTicksPerSecond = 10'000'000;
    // Seconds from 0001-01-01 to 1970-01-01 on the proleptic Gregorian calendar.
    static constexpr int64_t kSecondsFromYearOne = 62'135'596'800;

    static void setUtcSource(Source s);
    static void setLocalSource(Source s);
    // Fixes both clocks: UTC at the given second, local at UTC plus the offset.
    static void fix(int64_t utcSeconds, int64_t localOffsetSeconds = 0);
    static void advance(int64_t seconds);
    static void useSystemClocks();
};

}  // namespace engine
