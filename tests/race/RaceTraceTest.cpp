#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "race/AIController.h"
#include "race/RaceFixture.h"
#include "race/TrafficController.h"

namespace {

// A minute of a seeded free ride, sampled once a second. Any change to what the race computes
// shows up here; a change that is meant to alter the ride rewrites the golden files with
// VANTORIA_UPDATE_GOLDEN=1.
struct TraceCase {
    const char* name;
    LaneType lanes;
    // Ordinary vehicles the pools are scaled to, with an eager spawner; 0 keeps the shipped road.
    int vehicles;
    // Contacts reach the bike; without them a crash cannot end the ride early.
    bool contacts;
};

std::string number(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    return buf;
}

// The pools scaled to `vehicles` in the shipped mix of ordinary traffic.
void scalePools(TrafficController& traffic, int vehicles) {
    int shipped = 0;
    for (const TrafficCar& c : traffic.trafficCars)
        if (c.type == AIType::NORMAL || c.type == AIType::LONG) shipped += c.count;
    for (TrafficCar& c : traffic.trafficCars)
        if ((c.type == AIType::NORMAL || c.type == AIType::LONG) && shipped > 0)
            c.count = std::max(1, static_cast<int>(std::lround(static_cast<double>(c.count) * vehicles / shipped)));
}

class RaceTraceTest : public RaceFixture, public ::testing::WithParamInterface<TraceCase> {
protected:
    void SetUp() override {
        RaceFixture::SetUp();
        engine::Random::InitState(4242);
        dc().setShouldDisplayTutorialForControls(false);
        dc().setShouldDisplayTutorialForHighSpeed(false);
        dc().setShouldDisplayTutorialForFrontLift(false);
        dc().setShouldDisplayTutorialForNitro(false);
        dc().setQualityLevel(3);
        dc().setControlMode(ControlMode::JOYSTICK);
        dc().setAccelerationMode(AccelerationMode::MANUEL);
    }

    // The scripted rider: gas held, weaving from the outer left lane to the outer right one and
    // back every eight seconds, a wheelie now and then.
    static void script(int64_t frame) {
        const CarController* bike = GameController::carController.get();
        const float t = static_cast<float>(frame) * kDt;
        const float target = 4.2f * std::sin(t * 2 * engine::Mathf::PI / 8);
        const float x = bike ? bike->getPosition().x : 0;
        engine::Input::setAxis("Horizontal", engine::Mathf::Clamp((target - x) * 0.8f, -1.0f, 1.0f));
        if (frame % 600 == 300) engine::Input::pressKey(engine::KeyCode::Space);
        if (frame % 600 == 360) engine::Input::releaseKey(engine::KeyCode::Space);
    }

    static std::string sample(int second) {
        std::ostringstream out;
        const CarController* bike = GameController::carController.get();
        out << "t=" << second << " status=" << enumName(GameController::gameStatus());
        if (bike) {
            const engine::Vector3 p = bike->getPosition();
            out << " bike=" << number(p.x) << "," << number(p.y) << "," << number(p.z) << " lane=" << bike->currentLaneIndex
                << " distance=" << number(bike->getDistance()) << " speed=" << number(bike->currentSpeed);
        }
        out << " score=" << number(GameController::selfScore) << " multiplier=" << GameController::selfScoreMultiplier << "\n";
        if (TrafficController* traffic = TrafficController::instance())
            for (const auto& h : traffic->activeAI)
                if (const AIController* ai = h.get())
                    out << "  " << ai->gameObject()->name << " lane=" << ai->currentLaneIndex
                        << " distance=" << number(ai->getDistance()) << " speed=" << number(ai->speed) << "\n";
        return out.str();
    }

    std::string ride(const TraceCase& c) {
        dc().setSelectedLaneType(c.lanes);
        if (c.vehicles > 0)
            RaceHooks::enableTraffic = [n = c.vehicles](bool) {
                if (GameController* gc = GameController::instance())
                    if (TrafficController* t = gc->trafficController.get()) scalePools(*t, n);
            };
        engine::Input::pressKey(engine::KeyCode::UpArrow);
        startRace(GameType::FreeRide, "bike05", true, true);
        if (!c.contacts) {
            AIController::reports.colliderEnter = nullptr;
            AIController::reports.colliderStay = nullptr;
            AIController::reports.colliderExit = nullptr;
        }
        endCountdown();
        TrafficController* traffic = TrafficController::instance();
        EXPECT_NE(traffic, nullptr);
        if (!traffic) return "";
        if (c.vehicles > 0) traffic->currentSpawnDistance = 20;
        std::string trace;
        for (int64_t frame = 1; frame <= 60 * 60; ++frame) {
            script(frame);
            if (c.vehicles > 0) traffic->nextAISpawnTime = 0;
            step();
            if (frame % 60 == 0) trace += sample(static_cast<int>(frame / 60));
        }
        engine::Input::releaseKey(engine::KeyCode::UpArrow);
        return trace;
    }
};

TEST_P(RaceTraceTest, AMinuteOfRidingMatchesTheGoldenTrace) {
    const TraceCase& c = GetParam();
    const std::string first = ride(c);
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first.find("t=60 "), std::string::npos);

    // The same ride in the same process is the same ride.
    TearDown();
    SetUp();
    EXPECT_EQ(ride(c), first);

    // Beside this file in the source tree; the build may name sources by relative paths.
    const std::filesystem::path golden = std::filesystem::path(VANTORIA_ASSET_DIR).parent_path() / "tests" / "race" /
                                         "golden" / (std::string("race_trace_") + c.name + ".txt");
    const char* update = std::getenv("VANTORIA_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        std::filesystem::create_directories(golden.parent_path());
        std::ofstream(golden, std::ios::binary) << first;
        GTEST_SKIP() << "rewrote " << golden;
    }
    std::ifstream in(golden, std::ios::binary);
    ASSERT_TRUE(in) << "missing " << golden << "; run with VANTORIA_UPDATE_GOLDEN=1 to write it";
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(first, expected.str()) << "run with VANTORIA_UPDATE_GOLDEN=1 to rewrite " << golden;
}

INSTANTIATE_TEST_SUITE_P(Rides, RaceTraceTest,
                         ::testing::Values(TraceCase{"OneWayWithContacts", LaneType::Oneway, 0, true},
                                           TraceCase{"TwoWayShippedTraffic", LaneType::Twoway, 0, false},
                                           TraceCase{"OneWayFortyVehicles", LaneType::Oneway, 40, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
