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

    static void setUtcSource(Source s);
    static void setLocalSource(Source s);
    // Fixes both clocks: UTC at the given second, local at UTC plus the offset.
    static void fix(int64_t utcSeconds, int64_t localOffsetSeconds = 0);
    static void advance(int64_t seconds);
    static void useSystemClocks();
};

}  // namespace engine
