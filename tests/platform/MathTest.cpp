/*
 * Checks scalar helpers, Euler and look rotations and Slerp against values worked out by hand,
 * mostly with a tolerance; one test compares quaternions bit by bit.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/Math.h"

using namespace engine;

namespace {
TEST(MathTest, ScalarHelpers) {
    EXPECT_FLOAT_EQ(Mathf::Lerp(0, 10, 1.5f), 10);
    EXPECT_FLOAT_EQ(Mathf::Lerp(0, 10, 0.25f), 2.5f);
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(0, 10, 3), 3);
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(9, 10, 3), 10);
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(0, -10, 3), -3);
    EXPECT_FLOAT_EQ(Mathf::SmoothStep(0, 1, 0.5f), 0.5f);
    // 3 * 0.25^2 - 2 * 0.25^3 = 0.1875 - 0.03125 = 0.15625.
    EXPECT_FLOAT_EQ(Mathf::SmoothStep(0, 1, 0.25f), 0.15625f);
    EXPECT_EQ(Mathf::Clamp(7, 0, 5), 5);
    EXPECT_FLOAT_EQ(Mathf::Round(2.5f), 2.0f);  // halves to even
    EXPECT_FLOAT_EQ(Mathf::Round(3.5f), 4.0f);
    // The plain difference is -340; the short way round is +20.
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(350, 10), 20);
}

TEST(MathTest, EulerRoundTripAndRotation) {
    const Vector3 cases[] = {{10, 20, 30}, {0, 90, 0}, {45, 0, 0}, {0, 0, 270}, {300, 10, 5}};
    for (Vector3 e : cases) {
        Quaternion q = Quaternion::Euler(e);
        Quaternion back = Quaternion::Euler(q.eulerAngles());
        // Different Euler angles can describe one rotation, so the rotations are compared, not the
        // angles.
        EXPECT_NEAR(Quaternion::Angle(q, back), 0, 0.05f) << e.x << "," << e.y << "," << e.z;
    }
    // A quarter turn about y carries forward, +z, onto +x.
    Vector3 f = Quaternion::Euler(0, 90, 0) * Vector3::forward();
    EXPECT_NEAR(f.x, 1, 1e-5);
    EXPECT_NEAR(f.z, 0, 1e-5);
}

TEST(MathTest, LookRotationAndSlerp) {
    Quaternion q = Quaternion::LookRotation({1, 0, 0});
    Vector3 f = q * Vector3::forward();
    EXPECT_NEAR(f.x, 1, 1e-5);
    EXPECT_NEAR((q * Vector3::up()).y, 1, 1e-5);
    Quaternion half = Quaternion::Slerp(Quaternion::identity(), Quaternion::Euler(0, 90, 0), 0.5f);
    EXPECT_NEAR(half.eulerAngles().y, 45, 1e-3);
    EXPECT_NEAR(Quaternion::Angle(Quaternion::identity(), Quaternion::Euler(0, 90, 0)), 90, 1e-3);
}
}  // namespace

// Leaving out the sine and cosine of zero turns must not change a bit of the result.
TEST(MathTest, EulerWithZeroTurnsIsTheFullProductToTheBit) {
    // Both zeros are listed because they compare equal yet differ in their sign bit, which memcmp
    // sees.
    const float angles[] = {0.0f, -0.0f, 90.0f, -37.25f, 180.0f, 359.5f, 1e-7f};
    for (float x : angles)
        for (float y : angles)
            for (float z : angles) {
                // The product applies the z turn first, then x, then y; another order gives
                // another rotation.
                const Quaternion full = Quaternion::AngleAxis(y, Vector3::up()) * Quaternion::AngleAxis(x, Vector3::right()) *
                                        Quaternion::AngleAxis(z, Vector3::forward());
                const Quaternion fast = Quaternion::Euler(x, y, z);
                EXPECT_EQ(std::memcmp(&full, &fast, sizeof full), 0) << x << " " << y << " " << z;
            }
}
