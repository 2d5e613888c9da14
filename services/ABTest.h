#pragma once
#include <cstdint>
#include <string>

#include "platform/Random.h"

namespace Kestrona::Analytics {

// One A/B test: a number drawn once per device and kept in the preferences decides the group.
class ABTest {
public:
    static constexpr const char* kPreferencePrefix = "abr_";

    ABTest(float percent, std::string name, int32_t groupCount);

    float Percent;
    std::string Name;
    int32_t GroupCount;

    // The drawn number in [0, 1]; drawn and stored on first use.
    float RandomNumber();
    // 0 = not in the test, else 1..GroupCount.
    int32_t GroupID();
    bool IsInTest();

    float randomNumberCache() const { return randomNumberCache_; }
    std::string preferenceKey() const { return kPreferencePrefix + Name; }

    // Draws use their own generator so they never shift the shared race sequence.
    static engine::RandomGenerator& generator();
    static void seedGenerator(uint32_t seed);

private:
    float randomNumberCache_ = -1.0f;
};

}  // namespace Kestrona::Analytics
