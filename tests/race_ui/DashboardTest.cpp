/*
 * Checks how a dashboard gauge turns a bike's speed, rpm, gear or distance into a needle angle, a
 * bar length or digits. The fixture builds a bike with a cluster below it, and gauge() hangs a
 * configured Dashboard there. A test then writes values straight into the car, steps the engine
 * and reads the indicator back. The speed unit arrives separately, from the DataController, which
 * is reset before each test so that no unit carries over.
 */
#include <cmath>
#include <string>

#include "core/DataController.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/UI.h"
#include "race/CarController.h"
#include "race_ui/Dashboard.h"
#include "support/EngineFixture.h"

namespace {

class DashboardTest : public testsupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        DataController::resetInstance();
        engine::GameObject* bike = engine::GameObject::create("Bike");
        car = bike->AddComponent<CarController>();
        // With the controller disabled, its own updates cannot overwrite the speed, rpm, gear and
        // distance that the tests write into it.
        car->setEnabled(false);  // stands as the test sets it
        cluster = engine::GameObject::create("cluster", bike);
    }

    static DataController& dc() { return *DataController::instance(); }

    // A gauge under the bike's cluster; its indicator is a needle, a text or a bar child.
    Dashboard* gauge(DashboardType what, IndicatorType how, float minAngle = 0, float maxAngle = 180, float maxValue = 100,
                     engine::GameObject* parent = nullptr) {
        engine::GameObject* go = engine::GameObject::create("gauge", parent ? parent : cluster);
        // The object stays inactive until every field is set, so the gauge first wakes with its
        // complete setup. Activating it earlier would let it start with no indicator and default
        // ranges.
        go->SetActive(false);
        engine::GameObject* indicator = engine::GameObject::create("indicator", go);
        if (how == IndicatorType::Digital) text = indicator->AddComponent<engine::TextMesh>();
        // Distinct values on the axes a gauge must leave alone: x and y of the rotation, y and z
        // of the scale. A gauge that overwrote them with 0 or 1 would be noticed.
        indicator->transform().setLocalEulerAngles({10, 20, 0});
        indicator->transform().setLocalScale({1, 0.5f, 2});
        Dashboard* d = go->AddComponent<Dashboard>();
        d->dashboardType = what;
        d->indicatorType = how;
        d->indicatorObj.reset(indicator);
        d->minAngle = minAngle;
        d->maxAngle = maxAngle;
        d->maxValue = maxValue;
        go->SetActive(true);
        needle = indicator;
        return d;
    }

    // Brings equal directions to one value from 0 up to 360, since an engine may report -90 as
    // 270. fmod keeps the sign of its input, hence the added turn for negative results.
    static float angle(float degrees) {
        float a = std::fmod(degrees, 360.0f);
        return a < 0 ? a + 360 : a;
    }

    CarController* car = nullptr;
    engine::GameObject* cluster = nullptr;
    engine::GameObject* needle = nullptr;
    engine::TextMesh* text = nullptr;
};

struct NeedleCase {
    DashboardType what;
    float speed, rpm;
    bool unitKMH;
    float degrees;
};
void PrintTo(const NeedleCase& c, std::ostream* os) {
    *os << enumName(c.what) << ", speed " << c.speed << ", rpm " << c.rpm;
}

class NeedleTest : public DashboardTest, public ::testing::WithParamInterface<NeedleCase> {};

TEST_P(NeedleTest, TurnsAroundZKeepingItsOtherAngles) {
    const NeedleCase& c = GetParam();
    dc().setSpeedUnitKMH(c.unitKMH);
    // The needle turns by value / maxValue of the way from minAngle to maxAngle. With 9000 as the
    // rpm maximum, 4500 rpm is half of 180 degrees, or 90.
    gauge(c.what, IndicatorType::Analog, 0, 180, c.what == DashboardType::Rpm ? 9000 : 100);
    car->currentSpeed = c.speed;
    car->currentRPM = c.rpm;
    step();
    engine::Vector3 e = needle->transform().localEulerAngles();
    EXPECT_NEAR(angle(e.z), angle(c.degrees), 0.05f);
    EXPECT_NEAR(angle(e.x), 10, 0.05f);
    EXPECT_NEAR(angle(e.y), 20, 0.05f);
}

// In miles, 100 km/h reads 62.137, and 62.137 / 100 * 180 gives 111.847 degrees. Gear and Distance
// have no needle reading and stay at 0 whatever the speed and rpm.
INSTANTIATE_TEST_SUITE_P(Values, NeedleTest,
                         ::testing::Values(NeedleCase{DashboardType::Speed, 100, 0, true, 180},
                                           NeedleCase{DashboardType::Speed, 150, 0, true, 270},  // not held at maxAngle
                                           NeedleCase{DashboardType::Speed, 50, 0, true, 90},
                                           NeedleCase{DashboardType::Speed, 100, 0, false, 111.84682f},
                                           NeedleCase{DashboardType::Rpm, 0, 4500, true, 90},
                                           NeedleCase{DashboardType::Gear, 100, 4500, true, 0},
                                           NeedleCase{DashboardType::Distance, 100, 4500, true, 0}));

struct BarCase {
    DashboardType what;
    float speed;
    int gear;
    float minScale, maxScale, maxValue;
    float scaleX;
};
void PrintTo(const BarCase& c, std::ostream* os) {
    *os << enumName(c.what) << ", speed " << c.speed << ", gear " << c.gear;
}

class BarTest : public DashboardTest, public ::testing::WithParamInterface<BarCase> {};

// Unlike the needle, a bar holds its share of maxValue between 0 and 1 before spreading it from
// the smallest to the largest scale. Gear 3 of 6 gives 0.5, and a speed of -20 rests at the
// smallest scale, 0.1. A maxValue of 0 must also give the smallest scale instead of a division by
// zero.
TEST_P(BarTest, ScalesAlongXWithinItsRange) {
    const BarCase& c = GetParam();
    gauge(c.what, IndicatorType::Bar, c.minScale, c.maxScale, c.maxValue);
    car->currentSpeed = c.speed;
    car->currentGear = c.gear;
    step();
    EXPECT_NEAR(needle->transform().localScale().x, c.scaleX, 1e-4f);
    EXPECT_FLOAT_EQ(needle->transform().localScale().y, 0.5f);
    EXPECT_FLOAT_EQ(needle->transform().localScale().z, 2);
}

INSTANTIATE_TEST_SUITE_P(Values, BarTest,
                         ::testing::Values(BarCase{DashboardType::Speed, 100, 1, 0, 180, 100, 180},
                                           BarCase{DashboardType::Speed, 150, 1, 0, 180, 100, 180},  // held at full scale
                                           BarCase{DashboardType::Speed, 25, 1, 0, 1, 100, 0.25f},
                                           BarCase{DashboardType::Speed, -20, 1, 0.1f, 1, 100, 0.1f},
                                           BarCase{DashboardType::Gear, 0, 3, 0, 1, 6, 0.5f},
                                           BarCase{DashboardType::Speed, 50, 1, 0, 1, 0, 0}));  // no range, no fault

struct DigitCase {
    DashboardType what;
    float speed, rpm;
    int gear;
    float metres;
    bool unitKMH;
    const char* expected;
};
void PrintTo(const DigitCase& c, std::ostream* os) { *os << enumName(c.what) << " showing " << c.expected; }

class DigitalTest : public DashboardTest, public ::testing::WithParamInterface<DigitCase> {};

TEST_P(DigitalTest, WritesWholeNumbersOrTheDistanceInKilometres) {
    const DigitCase& c = GetParam();
    dc().setSpeedUnitKMH(c.unitKMH);
    gauge(c.what, IndicatorType::Digital);
    car->currentSpeed = c.speed;
    car->currentRPM = c.rpm;
    car->currentGear = c.gear;
    car->totalDistance = c.metres;
    step();
    EXPECT_EQ(text->text, c.expected);
}

// Fractions are rounded up, not to the nearest: 99.2 shows 100, 4321.2 shows 4322, and 62.14 mph
// shows 63. Distance is metres / 1000 with two decimals, and the speed unit does not affect it.
INSTANTIATE_TEST_SUITE_P(Values, DigitalTest,
                         ::testing::Values(DigitCase{DashboardType::Speed, 100, 0, 1, 0, true, "100"},
                                           DigitCase{DashboardType::Speed, 100, 0, 1, 0, false, "63"},
                                           DigitCase{DashboardType::Speed, 99.2f, 0, 1, 0, true, "100"},
                                           DigitCase{DashboardType::Rpm, 0, 4321.2f, 1, 0, true, "4322"},
                                           DigitCase{DashboardType::Gear, 0, 0, 3, 0, true, "3"},
                                           DigitCase{DashboardType::Distance, 0, 0, 1, 2500, true, "2.50"},
                                           DigitCase{DashboardType::Distance, 0, 0, 1, 2500, false, "2.50"}));

TEST_F(DashboardTest, DigitalTextChangesAtMostTenTimesASecondAndNotWhileTimeStands) {
    gauge(DashboardType::Speed, IndicatorType::Digital);
    int changes = 0;
    std::string last;
    // The speed differs in every frame, so a rewrite of the text shows up as a change. 60 frames
    // are one second; the lower bound of 8 keeps a gauge that hardly updates from passing.
    for (int frame = 0; frame < 60; ++frame) {
        car->currentSpeed = static_cast<float>(frame);
        step();
        if (text->text != last) ++changes;
        last = text->text;
    }
    EXPECT_LE(changes, 10);
    EXPECT_GE(changes, 8);

    engine::Time::setTimeScale(0);
    const std::string frozen = text->text;
    for (int frame = 0; frame < 60; ++frame) {
        // Speeds from 200 up lie far above the 0 to 59 used before, so even a single write while
        // time stands would alter the text.
        car->currentSpeed = 200.0f + static_cast<float>(frame);
        step();
    }
    EXPECT_EQ(text->text, frozen);
}

TEST_F(DashboardTest, UnitChangeReachesAnEnabledGaugeOnTheNextFrame) {
    Dashboard* d = gauge(DashboardType::Speed, IndicatorType::Analog);
    car->currentSpeed = 100;
    step();
    dc().setSpeedUnitKMH(false);
    // The gauge keeps its own copy of the unit, which the change event updates at once, but the
    // needle moves only at the next step. A disabled gauge no longer hears the event, so its copy
    // stays false below.
    EXPECT_FALSE(d->speedUnitKMH);
    step();
    EXPECT_NEAR(angle(needle->transform().localEulerAngles().z), 111.84682f, 0.05f);

    d->setEnabled(false);
    dc().setSpeedUnitKMH(true);
    EXPECT_FALSE(d->speedUnitKMH);
}

TEST_F(DashboardTest, FindsTheBikeThroughAnyNumberOfParents) {
    engine::GameObject* deep = engine::GameObject::create("deep", engine::GameObject::create("mid", cluster));
    // The gauge sits four levels below the bike: deep, mid, cluster, bike. The link is checked
    // without a step, so it has to be made by the time gauge() returns.
    Dashboard* d = gauge(DashboardType::Speed, IndicatorType::Analog, 0, 180, 100, deep);
    EXPECT_EQ(d->carController.get(), car);
}

TEST_F(DashboardTest, AGaugeOffTheBikeOrWithoutItsPartShowsNothing) {
    engine::GameObject* loose = engine::GameObject::create("loose");
    loose->SetActive(false);
    Dashboard* d = loose->AddComponent<Dashboard>();
    d->indicatorType = IndicatorType::Digital;
    loose->SetActive(true);
    // This gauge has neither a car above it nor an indicator object. Several frames must pass
    // without a crash, and each lack is logged with the object's name.
    step(3);
    EXPECT_TRUE(engine::Debug::contains("Dashboard 'loose' is not on a bike"));
    EXPECT_TRUE(engine::Debug::contains("Dashboard 'loose' has no Digital indicator"));
}

}  // namespace
