/*
 * Tests the questions traffic asks about lanes: who drives ahead, whether another lane is free to
 * enter, whether it stays free during a move, and which lane allows the fastest drive. A table row
 * gives a bike and a list of road users; road() builds them in row order, so vehicles[0] is the
 * asker throughout. One parameterised test per query compares the answers with the row. Two
 * further tests cover switched-off vehicles and the independence of answers from earlier searches.
 */
#include <limits>

#include "platform/Random.h"

#include "race/TrafficFixture.h"

namespace {
// Stands for nobody ahead: getAICarInArea gives it as distance and speed for a free lane with no
// road user in front, and the last test uses it where no next car is found.
constexpr float kNone = std::numeric_limits<float>::max();

// A road user for a table row: lane, z, speed, half length, oncoming, kind.
struct User {
    int lane;
    float z;
    float speed = 50;
    float halfLength = 2;
    bool oncoming = false;
    AIType type = AIType::NORMAL;
};

// The bike of a table row; lane -1 keeps it off the lanes that matter.
struct BikeAt {
    int lane = -1;
    float z = -1000;
    float speed = 0;
};
}  // namespace

class LaneQueriesTest : public TrafficFixture {
protected:
    // Places the bike first and then the users. Lane -1 puts the bike at x 0, so its lane index is
    // set to 9, outside the queried lanes 0 to 3; otherwise it could be taken for a road user.
    TrafficController* road(BikeAt bike, const std::vector<User>& users) {
        const float bx = bike.lane < 0 ? 0.0f : TrafficController::lanePositions[static_cast<size_t>(bike.lane)];
        CarController* car = makeBike(bx, bike.z, bike.speed);
        car->currentLaneIndex = bike.lane < 0 ? 9 : bike.lane;
        TrafficController* t = startController();
        vehicles.clear();
        for (const User& u : users) {
            AIController* ai = makeVehicle(t, u.lane, u.z, u.speed, u.type, u.halfLength);
            ai->isSameDirection = !u.oncoming;
            vehicles.push_back(ai);
        }
        return t;
    }
    // In row order, with the asker at index 0. The tests use these pointers but do not delete
    // them.
    std::vector<AIController*> vehicles;
};

struct NextCarCase {
    const char* label;
    BikeAt bike;
    std::vector<User> users;  // the first asks
    bool found;
    // The near end of the road user found, not its centre: a vehicle at z 140 with half length 2
    // gives 138. The bike counts with half length 1, so z 120 gives 119. With nobody found, 0 is
    // expected.
    float positionZ;
    float speed;
    bool police;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the label of a failing
// row instead of the struct's bytes.
void PrintTo(const NextCarCase& c, std::ostream* os) { *os << c.label; }

class NextCarTest : public LaneQueriesTest, public ::testing::WithParamInterface<NextCarCase> {};

TEST_P(NextCarTest, FindsTheNearestRoadUserAhead) {
    const NextCarCase& c = GetParam();
    TrafficController* t = road(c.bike, c.users);
    // The start values differ from the not-found answer of 0, 0 and false, so a query that leaves
    // its outputs untouched fails the Empty row.
    float z = -1, s = -1;
    bool police = true;
    EXPECT_EQ(t->getNextCar(vehicles[0], z, s, police), c.found);
    EXPECT_FLOAT_EQ(z, c.positionZ);
    EXPECT_FLOAT_EQ(s, c.speed);
    EXPECT_EQ(police, c.police);
}

// The label becomes the end of the test's name, so labels must be unique within the table and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, NextCarTest,
    ::testing::Values(
        NextCarCase{"Empty", {}, {{1, 100}}, false, 0, 0, false},
        NextCarCase{"NearestAheadInLane", {}, {{1, 100}, {1, 180, 40}, {1, 140, 30}, {1, 60, 90}, {2, 120}}, true, 138, 30, false},
        NextCarCase{"PoliceAhead", {}, {{1, 100}, {1, 150, 70, 2.5f, false, AIType::POLICE}}, true, 147.5f, 70, true},
        NextCarCase{"BikeNearer", {1, 120, 80}, {{1, 100}, {1, 150}}, true, 119, 80, false},
        NextCarCase{"VehicleNearer", {1, 170, 80}, {{1, 100}, {1, 150, 45}}, true, 148, 45, false},
        NextCarCase{"BikeBehindIgnored", {1, 90, 80}, {{1, 100}}, false, 0, 0, false},
        // An oncoming asker drives toward smaller z: the near end of the vehicle ahead is its z plus its half length.
        NextCarCase{"OncomingIgnoresBike", {1, 90, 80}, {{1, 100, 50, 2, true}, {1, 120}, {1, 40, 20}, {1, 70, 35, 2, true}}, true, 72, 35, false},
        NextCarCase{"OncomingBehindASameDirectionVehicle", {}, {{1, 100, 50, 2, true}, {1, 60, 20, 3}}, true, 63, 20, false},
        NextCarCase{"SamePlaceNotAhead", {}, {{1, 100}, {1, 100}}, false, 0, 0, false}),
    [](const auto& info) { return std::string(info.param.label); });

struct AreaCase {
    const char* label;
    BikeAt bike;
    std::vector<User> users;  // the first asks about lane 2
    bool free;
    // A position on the road, not a gap: a vehicle at z 130 with half length 2 gives 128. A
    // blocked lane gives 0 for both distance and speed.
    float distance;
    float speed;
};
void PrintTo(const AreaCase& c, std::ostream* os) { *os << c.label; }

class AreaTest : public LaneQueriesTest, public ::testing::WithParamInterface<AreaCase> {};

// Closing speed moves the window's edge outwards. A vehicle at 46 with speed 100 has its front at
// 48; being 50 faster than the asker lowers the edge from 97 to 47, so it blocks, while one at
// 44.9 ends at 46.9 and is clear. Ahead, an asker at speed 80 behind one at 50 raises the edge
// from 103 to 133, past that vehicle's rear at 132.
TEST_P(AreaTest, LaneIsFreeForAMoveNow) {
    const AreaCase& c = GetParam();
    TrafficController* t = road(c.bike, c.users);
    float s = -1, d = -1;
    EXPECT_EQ(t->getAICarInArea(2, vehicles[0], s, d), c.free);
    EXPECT_FLOAT_EQ(d, c.distance);
    EXPECT_FLOAT_EQ(s, c.speed);
}

// The asker sits at z 100 with half length 2: its window is [98, 102] widened by 1 and by closing speed.
INSTANTIATE_TEST_SUITE_P(
    Table, AreaTest,
    ::testing::Values(
        AreaCase{"EmptyLane", {}, {{1, 100}}, true, kNone, kNone},
        AreaCase{"HalfUnitBehindBlocks", {}, {{1, 100}, {2, 95.5f}}, false, 0, 0},
        AreaCase{"JustClearBehind", {}, {{1, 100}, {2, 94.9f}}, true, kNone, kNone},
        AreaCase{"FasterFromBehindNeedsRoom", {}, {{1, 100}, {2, 46, 100}}, false, 0, 0},
        AreaCase{"FasterFromBehindClear", {}, {{1, 100}, {2, 44.9f, 100}}, true, kNone, kNone},
        AreaCase{"SlowerAheadNeedsRoom", {}, {{1, 100, 80}, {2, 134, 50}}, false, 0, 0},
        AreaCase{"NearestAheadReported", {}, {{1, 100}, {2, 160, 70}, {2, 130, 60}}, true, 128, 60},
        AreaCase{"BikeInWindow", {2, 101, 50}, {{1, 100}}, false, 0, 0},
        AreaCase{"BikeAheadNearest", {2, 120, 55}, {{1, 100}, {2, 160, 70}}, true, 119, 55},
        AreaCase{"BikeAheadButLaneBlocked", {2, 120, 55}, {{1, 100}, {2, 99}}, false, 0, 0},
        AreaCase{"PoliceIgnoresBike", {2, 101, 50}, {{1, 100, 50, 2, false, AIType::POLICE}}, true, kNone, kNone}),
    [](const auto& info) { return std::string(info.param.label); });

struct AvailableCase {
    const char* label;
    BikeAt bike;
    std::vector<User> users;  // the first is moving into lane 2
    bool available;
};
void PrintTo(const AvailableCase& c, std::ostream* os) { *os << c.label; }

class AvailableTest : public LaneQueriesTest, public ::testing::WithParamInterface<AvailableCase> {};

// Uses the window [97, 103] for an asker at 100, without closing speed, and the edges belong to
// it: a vehicle at 95 ends exactly at 97 and blocks, and the bike at 104 reaches back to 103 and
// blocks too. The asker is not left out, so a lane it already occupies counts as taken.
TEST_P(AvailableTest, LaneStillFreeDuringAMove) {
    const AvailableCase& c = GetParam();
    TrafficController* t = road(c.bike, c.users);
    EXPECT_EQ(t->checkLaneAvailable(2, vehicles[0]), c.available);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AvailableTest,
    ::testing::Values(AvailableCase{"Empty", {}, {{1, 100}}, true},
                      AvailableCase{"TouchingWindowEdge", {}, {{1, 100}, {2, 95}}, false},
                      AvailableCase{"JustClearBehind", {}, {{1, 100}, {2, 94.9f}}, true},
                      AvailableCase{"OverlapBehind", {}, {{1, 100}, {2, 95.5f}}, false},
                      AvailableCase{"FasterCarIgnoredBySpeed", {}, {{1, 100}, {2, 90, 200}}, true},
                      AvailableCase{"Bike", {2, 104, 10}, {{1, 100}}, false},
                      AvailableCase{"BikeClear", {2, 106, 10}, {{1, 100}}, true},
                      AvailableCase{"SelfAlreadyInLane", {}, {{2, 100}}, false}),
    [](const auto& info) { return std::string(info.param.label); });

struct BestLaneCase {
    const char* label;
    BikeAt bike;
    std::vector<User> users;  // the first chooses
    int best;
};
void PrintTo(const BestLaneCase& c, std::ostream* os) { *os << c.label; }

class BestLaneTest : public LaneQueriesTest, public ::testing::WithParamInterface<BestLaneCase> {};

// Lanes are compared by the gap from the chooser's front to the nearest rear ahead. In
// EmptyNeighbour the gaps are 26 in lanes 0 and 2 and 36 in lane 3, while lane 1 is empty and
// wins. Lanes to be crossed need room as well: in FromZeroBlockedInOne lane 1 leaves 108 - 102 =
// 6, less than the margin of 10, so the chooser stays. An own gap of 203 - 102 = 101 is enough to
// keep the lane.
TEST_P(BestLaneTest, PicksTheLaneThatLetsItDriveFastest) {
    const BestLaneCase& c = GetParam();
    TrafficController* t = road(c.bike, c.users);
    EXPECT_EQ(t->findBestLaneForSpeed(vehicles[0]), c.best);
}

// The chooser sits at z 100, front 102; at speed 50 the margin is 10 per lane of move.
INSTANTIATE_TEST_SUITE_P(
    Table, BestLaneTest,
    ::testing::Values(
        BestLaneCase{"AllEmptyKeepsLane", {}, {{2, 100}}, 2},
        BestLaneCase{"OwnGapAbove100Keeps", {}, {{2, 100}, {2, 205}}, 2},
        BestLaneCase{"EmptyNeighbour", {}, {{2, 100}, {2, 130}, {0, 130}, {3, 140}}, 1},
        BestLaneCase{"LowestEmptyLaneWins", {}, {{2, 100}, {2, 130}}, 0},
        BestLaneCase{"FromZeroToThreeNeedsRoomInOneAndTwo", {}, {{0, 100}, {0, 120}, {1, 150}, {2, 160}}, 3},
        BestLaneCase{"FromZeroBlockedInOne", {}, {{0, 100}, {0, 120}, {1, 110}, {2, 160}}, 0},
        BestLaneCase{"FromZeroBlockedInTwoKeepsLane", {}, {{0, 100}, {0, 120}, {1, 150}, {2, 110}}, 0},
        BestLaneCase{"FromZeroBlockedInTwoOwnBetter", {}, {{0, 100}, {0, 200}, {1, 150}, {2, 110}}, 1},
        BestLaneCase{"FromThreeToZero", {}, {{3, 100}, {3, 120}, {2, 150}, {1, 160}}, 0},
        BestLaneCase{"BikeCountsAsRoadUser", {1, 125, 80}, {{2, 100}, {2, 130}, {0, 130}, {3, 140}}, 3},
        BestLaneCase{"VehiclesBehindIgnored", {}, {{2, 100}, {2, 130}, {1, 50}, {0, 120}, {3, 120}}, 1}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(LaneQueriesTest, SwitchedOffRacersAreNotRoadUsers) {
    TrafficController* t = road({}, {{1, 100}, {1, 120}});
    vehicles[1]->setActive(false);
    float z = 0, s = 0, d = 0;
    bool police = false;
    EXPECT_FALSE(t->getNextCar(vehicles[0], z, s, police));
    // The asker drives in lane 1 itself, yet the lane is free: this query leaves the asker out.
    EXPECT_TRUE(t->getAICarInArea(1, vehicles[0], s, d));
    // checkLaneAvailable counts the asker too, so it has to leave lane 1 before the answer can
    // depend on the switched-off vehicle alone.
    vehicles[0]->currentLaneIndex = 2;
    EXPECT_TRUE(t->checkLaneAvailable(1, vehicles[0]));
}

// Every lane query starts where the asker's last one ended; the answers must not depend on it.
// One layout is asked about with fresh starts, then after another layout, then again.
TEST_F(LaneQueriesTest, AnswersDoNotDependOnWhereTheLastSearchEnded) {
    engine::Random::InitState(7);
    std::vector<User> users;
    // Lanes take turns, which puts 12 vehicles in each of the four. A braced list is evaluated
    // left to right, so z, speed and half length are drawn in a set order and the seed gives the
    // same road on each run.
    for (int i = 0; i < 48; ++i)
        users.push_back({i % 4, engine::Random::Range(0.0f, 400.0f), engine::Random::Range(20.0f, 90.0f),
                         engine::Random::Range(1.5f, 6.0f)});
    TrafficController* t = road({}, users);
    std::vector<float> layoutA, layoutB;
    for (size_t i = 0; i < users.size(); ++i) {
        layoutA.push_back(users[i].z);
        layoutB.push_back(engine::Random::Range(0.0f, 400.0f));
    }
    // Changes z and leaves lanes, speeds and lengths alone. A vehicle holds z twice, in its
    // transform and in positionZ, so both are written to keep them in step.
    const auto place = [&](const std::vector<float>& zs) {
        for (size_t i = 0; i < vehicles.size(); ++i) {
            engine::Vector3 p = vehicles[i]->transform().position();
            vehicles[i]->transform().setPosition({p.x, p.y, zs[i]});
            vehicles[i]->positionZ = zs[i];
        }
    };
    // Writes six numbers per vehicle: the next car's near end or kNone, the best lane, and a flag
    // for each of the four lanes. The check below relies on this layout when it reads index i * 6.
    const auto answers = [&] {
        std::vector<float> out;
        for (AIController* ai : vehicles) {
            float z = 0, s = 0;
            bool police = false;
            out.push_back(t->getNextCar(ai, z, s, police) ? z : kNone);
            out.push_back(static_cast<float>(t->findBestLaneForSpeed(ai)));
            for (int lane = 0; lane < 4; ++lane) out.push_back(t->checkLaneAvailable(lane, ai) ? 1.0f : 0.0f);
        }
        return out;
    };

    const std::vector<float> fresh = answers();
    // The nearest vehicle ahead in its lane, found by a walk over the road.
    for (size_t i = 0; i < vehicles.size(); ++i) {
        float nearest = kNone, back = kNone;
        // The strict comparison of z leaves vehicle i itself out. The nearest is chosen by its
        // centre, and its half length is taken off afterwards.
        for (size_t j = 0; j < vehicles.size(); ++j)
            if (users[j].lane == users[i].lane && layoutA[j] > layoutA[i] && layoutA[j] < nearest) {
                nearest = layoutA[j];
                back = layoutA[j] - users[j].halfLength;
            }
        EXPECT_EQ(fresh[i * 6], back) << "vehicle " << i;
    }
    place(layoutB);
    const std::vector<float> other = answers();
    EXPECT_NE(other, fresh) << "the second layout should ask other questions";
    place(layoutA);
    // This pass starts from where the searches in layout B ended, the next one from where layout
    // A's own searches ended.
    EXPECT_EQ(answers(), fresh);
    EXPECT_EQ(answers(), fresh);
}
