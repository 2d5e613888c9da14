/*
 * Answers what time it is from two replaceable sources, one for UTC and one for local time, held
 * in a single shared state. Reads call whichever source is installed. Fixing the clocks installs
 * sources that read one shared number, which advancing moves, so both clocks step together. There
 * is no locking here.
 */
#include "platform/Clock.h"

#include <chrono>
#include <ctime>
#include <memory>

namespace engine {
namespace {
int64_t systemUtc() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}
int64_t systemLocal() {
    std::time_t t = static_cast<std::time_t>(systemUtc());
    std::tm local{};
    localtime_r(&t, &local);
    // tm_gmtoff is the zone's offset in seconds east of UTC, daylight saving included: at +01:00
    // it adds 3600.
    return static_cast<int64_t>(t) + local.tm_gmtoff;
}
// The device's local time in ticks since 1970-01-01, below the second too.
int64_t systemLocalTicks() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const int64_t ticks = std::chrono::duration_cast<std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>>(now).count();
    std::time_t t = static_cast<std::time_t>(ticks / Clock::kTicksPerSecond);
    std::tm local{};
    localtime_r(&t, &local);
    return ticks + static_cast<int64_t>(local.tm_gmtoff) * Clock::kTicksPerSecond;
}
struct ClockState {
    Clock::Source utc = systemUtc;
    Clock::Source local = systemLocal;
    bool localIsDevice = true;
    std::shared_ptr<int64_t> fixedUtc;
    int64_t offset = 0;
};
ClockState& state() {
    static ClockState s;
    return s;
}
}  // namespace

int64_t Clock::utcNow() { return state().utc(); }
int64_t Clock::localNow() { return state().local(); }
int64_t Clock::localTicks() {
    const ClockState& s = state();
    // Only the device clock has parts of a second; a replaced source gives whole seconds, which
    // are scaled up.
    const int64_t sinceEpoch = s.localIsDevice ? systemLocalTicks() : s.local() * kTicksPerSecond;
    return sinceEpoch + kSecondsFromYearOne * kTicksPerSecond;
}
// Dropping the fixed number makes a later advance do nothing, even if the local source still reads
// it.
void Clock::setUtcSource(Source s) { state().utc = std::move(s); state().fixedUtc.reset(); }
void Clock::setLocalSource(Source s) {
    state().local = std::move(s);
    state().localIsDevice = false;
    state().fixedUtc.reset();
}
void Clock::fix(int64_t utcSeconds, int64_t localOffsetSeconds) {
    auto& s = state();
    s.fixedUtc = std::make_shared<int64_t>(utcSeconds);
    s.offset = localOffsetSeconds;
    // The lambdas share ownership of the number, so they stay valid after the state lets go of it.
    auto fixed = s.fixedUtc;
    s.utc = [fixed] { return *fixed; };
    s.local = [fixed, localOffsetSeconds] { return *fixed + localOffsetSeconds; };
    s.localIsDevice = false;
}
void Clock::advance(int64_t seconds) {
    auto& s = state();
    // Without fixed clocks this has no effect. A negative count moves them back.
    if (s.fixedUtc) *s.fixedUtc += seconds;
}
void Clock::useSystemClocks() {
    auto& s = state();
    s.utc = systemUtc;
    s.local = systemLocal;
    s.localIsDevice = true;
    s.fixedUtc.reset();
}

}  // namespace engine
