/*
 * Checks how a recorded ride moves the opponent's bike. Most tests call OpponentReplay::step
 * directly with a few samples, a clock value and a frame length, so the expected numbers can be
 * worked out by hand. The last one goes the whole way: it rides a race, serializes what was
 * recorded, holds a second match with it and compares the replay with the samples. A sample holds
 * time, x, distance, steering and score, in that order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "platform/Render.h"
#include "race/OpponentReplay.h"
#include "OnlineFixture.h"

class OpponentReplayTest : public OnlineFixture {
protected:
    static std::vector<uint8_t> samples(const std::vector<CarPositionData>& list) { return CarPositionData::SerializeAll(list); }

    // A controller on an empty object, outside any race, so that only the replay step moves it.
    static CarController& bareOpponent() {
        engine::GameObject* go = engine::GameObject::create("Opponent");
        auto* c = go->AddComponent<CarController>();
        c->carType = CarType::OPPONENT;
        return *c;
    }
};

TEST_F(OpponentReplayTest, PositionIsInterpolatedByTheRaceClockAndSpeedComesFromTheMotion) {
    CarController& opp = bareOpponent();
    opp.totalDistance = 5;
    // At 1.05 the clock is halfway between the samples: the distance is 21, less the totalDistance
    // of 5 gives z 16, and x is 1. From 15.8 to 16 in 1/60 s is 12 units per second, which
    // currentSpeed holds as 24. Steering and score are not blended but taken from the later
    // sample.
    MultiplayerData ride(samples({{1.0f, 0.5f, 20, 0.3f, 40}, {1.1f, 1.5f, 22, -0.2f, 50}}), std::nullopt);
    opp.transform().setPosition({1.0f, 0, 15.8f});
    OpponentReplay::step(opp, &ride, 1.05f, 1.0f / 60);
    EXPECT_NEAR(opp.getPosition().z, 21 - 5, 1e-3);
    EXPECT_NEAR(opp.getPosition().x, 1.0f, 1e-3);
    EXPECT_NEAR(opp.currentSpeed, 24, 1e-2);
    EXPECT_FLOAT_EQ(opp.steeringAngle, -0.2f);
    EXPECT_FLOAT_EQ(GameController::opponentScore, 50);
}

TEST_F(OpponentReplayTest, OpponentStandsStillWithoutAUsablePreviousSample) {
    struct Case {
        std::vector<CarPositionData> list;
        float clock;
    };
    // In the first case the clock, 0.9, is before the first sample. In the second the earlier
    // sample has a negative time and does not count as a start. Both must leave the bike at its
    // starting place.
    for (const Case& c : {Case{{{1.0f, 3, 30, 0, 0}, {1.1f, 3, 32, 0, 0}}, 0.9f},
                          Case{{{-0.1f, 3, 30, 0, 0}, {0.05f, 3, 32, 0, 0}}, 0.01f}}) {
        CarController& opp = bareOpponent();
        opp.transform().setPosition({-1.75f, 0, 0});
        MultiplayerData ride(samples(c.list), std::nullopt);
        OpponentReplay::step(opp, &ride, c.clock, 1.0f / 60);
        EXPECT_FLOAT_EQ(opp.getPosition().z, 0);
        EXPECT_FLOAT_EQ(opp.getPosition().x, -1.75f);
    }
}

TEST_F(OpponentReplayTest, RunOutSamplesHoldTheLastPlaceAndEqualTimesTakeTheLater) {
    CarController& opp = bareOpponent();
    MultiplayerData ride(samples({{0.5f, 0, 10, 0, 0}, {0.5f, 1, 12, 0, 0}}), std::nullopt);
    OpponentReplay::step(opp, &ride, 0.6f, 1.0f / 60);
    // Both samples are at 0.5 s, and interpolating between them would divide by zero; the later
    // one gives the place.
    EXPECT_FLOAT_EQ(opp.getPosition().z, 12);
    OpponentReplay::step(opp, &ride, 5.0f, 1.0f / 60);
    EXPECT_FLOAT_EQ(opp.getPosition().z, 12);
    EXPECT_FLOAT_EQ(opp.currentSpeed, 0);
    const float speed = opp.currentSpeed;
    // A frame of zero length must leave the speed as it was, since distance over time would be
    // 0/0.
    OpponentReplay::step(opp, &ride, 5.0f, 0);
    EXPECT_FLOAT_EQ(opp.currentSpeed, speed);
}

TEST_F(OpponentReplayTest, SeeThroughWhenClose) {
    struct Case {
        float distance, opacity;
    };
    // The values follow (distance - 1) / 2, held between 0.2 and 1: 2 gives 0.5, 3 gives 1, and
    // anything up to 1.4 stays at 0.2.
    for (const Case& c : {Case{2, 0.5f}, Case{10, 1}, Case{3, 1}, Case{1.4f, 0.2f}, Case{0, 0.2f}})
        EXPECT_NEAR(OpponentReplay::opacityAt(c.distance), c.opacity, 1e-5) << c.distance;
}

TEST_F(OpponentReplayTest, AfterTheWorldWrapTheRecordedDistanceIsDrawnInThePlayersFrame) {
    CarController& opp = bareOpponent();
    // 2000 m have already been wrapped away, so the recorded 2100 is drawn at z 100. The second
    // step is past the last sample and must use the same frame.
    opp.totalDistance = 2000;
    MultiplayerData ride(samples({{1, 0, 2100, 0, 0}, {2, 0, 2100, 0, 0}}), std::nullopt);
    OpponentReplay::step(opp, &ride, 1.5f, 1.0f / 60);
    OpponentReplay::step(opp, &ride, 2.5f, 1.0f / 60);
    EXPECT_FLOAT_EQ(opp.getPosition().z, 100);
}

// The strongest check of the online race: a ride recorded headless, handed over as the opponent's
// ride of a new race, is replayed along the same places with the same events.
TEST_F(OpponentReplayTest, RecordedRideReplaysToTheSameState) {
    holdMatch();
    startOnline();
    InputController::isGasPressed = true;
    std::map<int, engine::Vector3> ridden;  // frame → (x, distance ridden)
    for (int frame = 0; frame < 300; ++frame) {
        // The near pass, nitro on and nitro off make the three events expected below.
        if (frame == 60) gc()->playerMadeNearPass(1, "sedan_meridian");
        if (frame == 90) gc()->nitroPressed();
        if (frame == 150) gc()->nitroReleased();
        step();
        const engine::Vector3 p = car()->getPosition();
        // totalDistance plus z keeps growing across a world wrap, while z alone would jump back.
        ridden[frame] = {p.x, 0, car()->totalDistance + p.z};
        if (frame == 120) InputController::steeringAngle = 0.4f;
        if (frame == 160) InputController::steeringAngle = 0;
    }
    // The input is static and would otherwise steer the player in the second race as well.
    InputController::isGasPressed = false;
    InputController::steeringAngle = 0;
    // Copies are taken because the second race uses the same static lists for its own recording.
    const std::vector<float> recorded = GameController::multiplayerDataCar;
    const auto events = GameController::multiplayerDataEvents;
    ASSERT_GE(recorded.size(), 5u * 20);
    ASSERT_EQ(events.size(), 3u);
    // The distance is the third of a sample's five floats, so it stands three from the end.
    const float lastZ = recorded[recorded.size() - 3];

    holdMatch(CarPositionData::SerializeFloats(recorded), eventBytes(events));
    startOnline();
    bool sawMultiplier = false;
    float worst = 0;
    int compared = 0;
    for (int frame = 0; frame < 300; ++frame) {
        step();
        const engine::Vector3 o = opponent()->getPosition();
        // Compare where samples were taken; before the second one the opponent still stands at its start.
        const float clock = GameController::gameTime();
        for (size_t i = 5; i + 4 < recorded.size(); i += 5)
            if (std::fabs(recorded[i] - clock) < 1e-3f) {
                ++compared;
                worst = std::max(worst, std::fabs(o.z + opponent()->totalDistance - recorded[i + 2]));
                worst = std::max(worst, std::fabs(o.x - recorded[i + 1]));
            }
        // Ten frames after the near pass, its multiplier must have reached the opponent.
        if (frame == 70) sawMultiplier = GameController::opponentScoreMultiplier == 2;
    }
    EXPECT_LT(worst, 0.05f);
    EXPECT_TRUE(sawMultiplier);
    // Without this, a replay whose clock matched no sample would pass with worst still at 0.
    EXPECT_GT(compared, 20);
    // 420 frames in all are 7 s, beyond the 5 s ride, so the opponent must be resting on the last
    // sample.
    step(120);
    EXPECT_NEAR(opponent()->getPosition().z + opponent()->totalDistance, lastZ, 1e-3);
    EXPECT_FLOAT_EQ(GameController::opponentScore, recorded.back());
    EXPECT_TRUE(GameController::nextIngameData == nullptr);
    EXPECT_FALSE(MultiplayerConnection::GameData->MultiplayerData->HasIngameDataLeft());
    // The ride recorded in the first race matched what the player's own bike did.
    EXPECT_NEAR(ridden[299].z, recorded[recorded.size() - 3], 5.0f);
}
