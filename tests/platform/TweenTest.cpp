/*
 * Checks the ease curves by value and then the tweens that run them over time. Tween::run calls
 * back with the eased progress at once and again on each step until the end, and its handle tells
 * whether it still runs. The tween lives only as long as its owner is active, and it follows game
 * time unless asked for real time. A step is 1/60 s, so half a second takes 30 of them.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/Time.h"
#include "platform/Tween.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

struct EaseCase {
    const char* name;
    Ease ease;
    float at;       // a progress to look at
    float expected;
    // Lets GoogleTest print the case by name in its messages instead of as raw bytes.
    friend std::ostream& operator<<(std::ostream& os, const EaseCase& c) { return os << c.name; }
};

class EaseValues : public ::testing::TestWithParam<EaseCase> {};

TEST_P(EaseValues, StartAtZeroEndAtOneAndPassThroughTheirShape) {
    const EaseCase& c = GetParam();
    EXPECT_FLOAT_EQ(Tween::evaluate(c.ease, 0), 0);
    EXPECT_FLOAT_EQ(Tween::evaluate(c.ease, 1), 1);
    EXPECT_FLOAT_EQ(Tween::evaluate(c.ease, -3), 0);  // held to the start and end
    EXPECT_FLOAT_EQ(Tween::evaluate(c.ease, 7), 1);
    EXPECT_NEAR(Tween::evaluate(c.ease, c.at), c.expected, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Eases, EaseValues,
    ::testing::Values(EaseCase{"Linear", Ease::Linear, 0.3f, 0.3f},
                      EaseCase{"SmoothStep", Ease::SmoothStep, 0.25f, 0.15625f},
                      EaseCase{"InOutCircHalf", Ease::InOutCirc, 0.5f, 0.5f},
                      EaseCase{"InOutCircQuarter", Ease::InOutCirc, 0.25f, 0.0669873f},
                      EaseCase{"OutElasticOvershoots", Ease::OutElastic, 0.1f, 1.25f},
                      EaseCase{"InOutBackDipsBelowZero", Ease::InOutBack, 0.1f, -0.0375186f},
                      EaseCase{"InOutBackHalf", Ease::InOutBack, 0.5f, 0.5f},
                      EaseCase{"OutQuad", Ease::OutQuad, 0.5f, 0.75f},
                      EaseCase{"InOutQuad", Ease::InOutQuad, 0.25f, 0.125f},
                      EaseCase{"OutBackOvershoots", Ease::OutBack, 0.6f, 1.0993517f},
                      EaseCase{"InSine", Ease::InSine, 0.5f, 0.2928932f},
                      EaseCase{"OutSine", Ease::OutSine, 0.5f, 0.7071068f},
                      EaseCase{"InOutSine", Ease::InOutSine, 0.25f, 0.1464466f},
                      EaseCase{"InCirc", Ease::InCirc, 0.5f, 0.1339746f},
                      EaseCase{"OutCirc", Ease::OutCirc, 0.5f, 0.8660254f}),
    [](const auto& info) { return std::string(info.param.name); });

class TweenTest : public testsupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        owner = GameObject::create("panel")->AddComponent<Component>();
    }
    Component* owner = nullptr;
    std::vector<float> seen;
};

TEST_F(TweenTest, AppliesTheStartAtOnceAndEndsExactlyOnTheEnd) {
    RoutineHandle h = Tween::run(owner, 0.5f, Ease::OutQuad, [this](float t) { seen.push_back(t); });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], 0);
    EXPECT_TRUE(h.isRunning());
    // 15 steps are half of the 0.5 s, and OutQuad gives 1 - 0.5 * 0.5 = 0.75 there. With the call
    // at the start, the 30 steps make the 31 calls counted below.
    step(15);
    EXPECT_NEAR(seen.back(), 0.75f, 1e-4f);
    step(15);
    EXPECT_EQ(seen.back(), 1);
    EXPECT_FALSE(h.isRunning());
    size_t calls = seen.size();
    step(5);
    EXPECT_EQ(seen.size(), calls);
    EXPECT_EQ(calls, 31u);
}

TEST_F(TweenTest, StopsWithItsOwner) {
    RoutineHandle h = Tween::run(owner, 1, Ease::Linear, [this](float t) { seen.push_back(t); });
    step(10);
    owner->gameObject()->SetActive(false);
    step(100);
    EXPECT_FALSE(h.isRunning());
    // The call at the start and ten steps. The last value stays below 1: stopping with the owner
    // doesn't jump to the end.
    EXPECT_EQ(seen.size(), 11u);
    EXPECT_LT(seen.back(), 1);
}

TEST_F(TweenTest, RealTimeRunsThroughAPause) {
    Time::setTimeScale(0);
    // -1 is no progress these tweens can give, so the 0 expected for the scaled one proves that
    // its start was applied even though game time stands still.
    float scaled = -1, real = -1;
    Tween::run(owner, 0.5f, Ease::Linear, [&](float t) { scaled = t; });
    Tween::run(owner, 0.5f, Ease::Linear, [&](float t) { real = t; }, true);
    step(30);
    EXPECT_EQ(scaled, 0);
    EXPECT_EQ(real, 1);
}

TEST_F(TweenTest, NoTimeJumpsToTheEnd) {
    RoutineHandle h = Tween::run(owner, 0, Ease::OutElastic, [this](float t) { seen.push_back(t); });
    // With no duration the start is skipped: the only call gets 1, and the handle is already
    // finished when run returns.
    EXPECT_EQ(seen, (std::vector<float>{1}));
    EXPECT_FALSE(h.isRunning());
}

TEST_F(TweenTest, AnInactiveOwnerRunsNothing) {
    owner->gameObject()->SetActive(false);
    RoutineHandle h = Tween::run(owner, 1, Ease::Linear, [this](float t) { seen.push_back(t); });
    EXPECT_FALSE(h.isRunning());
    // Not even the value at the start is applied, so a caller can't count on the callback having
    // run.
    EXPECT_TRUE(seen.empty());
}

}  // namespace
