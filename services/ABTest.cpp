#include "services/ABTest.h"

#include <cmath>
#include <random>
#include <utility>

#include "platform/Preferences.h"

namespace Kestrona::Analytics {

ABTest::ABTest(float percent, std::string name, int32_t groupCount)
    : Percent(percent), Name(std::move(name)), GroupCount(groupCount) {}

engine::RandomGenerator& ABTest::generator() {
    // Seeded from the device so every player draws their own number.
    static engine::RandomGenerator gen{std::random_device{}()};
    return gen;
}

void ABTest::seedGenerator(uint32_t seed) { generator().initState(seed); }

float ABTest::RandomNumber() {
    if (randomNumberCache_ >= 0) return randomNumberCache_;
    auto& prefs = engine::PlayerPrefs::store();
    randomNumberCache_ = prefs.getFloat(preferenceKey(), -1.0f);
    if (randomNumberCache_ >= 0) return randomNumberCache_;
    // A stored NaN fails the test above as well and is replaced by a fresh draw.
    randomNumberCache_ = generator().value();
    prefs.setFloat(preferenceKey(), randomNumberCache_);
    return randomNumberCache_;
}

int32_t ABTest::GroupID() {
    float r = RandomNumber();
    if (!(r < Percent) || GroupCount < 1) return 0;
    return static_cast<int32_t>(std::ceil(r / Percent * static_cast<float>(GroupCount)));
}

bool ABTest::IsInTest() { return RandomNumber() < Percent; }

}  // namespace Kestrona::Analytics
