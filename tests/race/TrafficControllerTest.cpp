/*
 * Starts a traffic controller on a test road and checks where its vehicles come from, when and
 * where they are placed, and how they go back. Vehicles are made once and then move between
 * activeAI, the ones on the road, and the pools kept for each kind; placeCar takes a vehicle onto
 * the road and makeReusable hands it back. Most tests set the bike, the game type and the saved
 * settings first, because the controller reads them when it starts. Many then empty the road of
 * its opening traffic, so that the next vehicle to appear comes from the step under test.
 */
#include <cmath>
#include <set>
#include <tuple>

#include "platform/Audio.h"
#include "platform/Random.h"
#include "race/TrafficFixture.h"

namespace {

// A vehicle's place held as plain values, not handles, so a snapshot stays valid after the engine
// is reset. The defaulted comparison is exact, floats included, which is what makes it fit for
// checking that a seed repeats.
struct Placed {
    std::string name;
    int lane;
    float z;
    bool operator==(const Placed&) const = default;
};

// Keeps the order of activeAI, and the gap test relies on that when it uses one index for both
// lists.
std::vector<Placed> road(const TrafficController& t) {
    std::vector<Placed> out;
    for (const auto& h : t.activeAI)
        if (const AIController* ai = h.get()) out.push_back({ai->gameObject()->name, ai->currentLaneIndex, ai->transform().position().z});
    return out;
}

// Vehicles stay children of the controller both in a pool and on the road, so this counts all of
// them and changes only when one is made or destroyed.
size_t vehicleCount(const TrafficController& t) { return t.gameObject()->children().size(); }

}  // namespace

class TrafficControllerTest : public TrafficFixture {
protected:
    // A new process and player: the application has started and the bike stands at the start.
    void freshProcess() {
        // The reset has to come first, since the road and bike made below belong to the new engine
        // state. The memory store keeps the saved settings of the machine running the tests out of
        // it.
        engine::Engine::reset();
        engine::PlayerPrefs::useMemoryStore();
        freshRoad();
        makeBike();
        step();
    }

    // The shipped controller on the road, started with the shared generator at `seed`.
    TrafficController* shippedController(uint32_t seed) {
        // Seeded right before the controller is made, so random numbers drawn while building the
        // road and the bike cannot shift its sequence.
        engine::Random::InitState(seed);
        engine::GameObject* go = engine::Instantiate("General/TrafficController");
        EXPECT_NE(go, nullptr);
        step();
        return go ? go->GetComponent<TrafficController>() : nullptr;
    }

    // The pools and the road together hold every vehicle exactly once.
    static void expectEachVehicleOnce(const TrafficController& t) {
        // A multiset, so that a vehicle listed twice shows up as a count of two instead of merging
        // into one entry.
        std::multiset<const AIController*> seen;
        for (auto* list : {&t.activeAI, &t.usableTrafficAI, &t.usableSportAI, &t.usablePoliceAI, &t.usableRacerAI})
            for (const auto& h : *list) seen.insert(h.get());
        EXPECT_EQ(seen.count(nullptr), 0u);
        for (const auto& child : t.gameObject()->children()) {
            const AIController* ai = child->GetComponent<AIController>();
            ASSERT_NE(ai, nullptr);
            EXPECT_EQ(seen.count(ai), 1u) << child->name;
            EXPECT_EQ(ai->isActive(), inList(t.activeAI, ai)) << child->name;
            // A pooled vehicle costs the frame nothing; one on the road is driven every frame.
            EXPECT_EQ(ai->idle(), !ai->isActive()) << child->name;
            // Not each vehicle has an engine sound; where there is one, it has to play while the
            // vehicle is on the road.
            if (const engine::AudioSource* sound = ai->engineSound(); sound && ai->isActive())
                EXPECT_TRUE(sound->isPlaying()) << child->name;
        }
        // Each child was found exactly once above, so equal sizes mean that the lists hold nothing
        // besides the children.
        EXPECT_EQ(seen.size(), t.gameObject()->children().size());
    }

    // Runs the race for `seconds` with the bike riding its lane at its speed.
    void ride(CarController* car, float seconds) {
        const int frames = static_cast<int>(seconds * 60);
        for (int i = 0; i < frames; ++i) {
            engine::Vector3 p = car->transform().position();
            // The bike is moved by hand, one sixtieth of a second of travel per frame, and before
            // the step, so the controller sees the new position in that same frame.
            car->transform().setPosition({p.x, p.y, p.z + car->currentSpeed * CarController::speedFactor / 60});
            step();
        }
    }
};

TEST_F(TrafficControllerTest, OpeningTrafficRepeatsFromTheSameSeedAndKeepsItsGaps) {
    freshProcess();
    TrafficController* first = shippedController(777);
    ASSERT_NE(first, nullptr);
    const std::vector<Placed> a = road(*first);
    ASSERT_GE(a.size(), 4u);

    for (const Placed& p : a) {
        EXPECT_GE(p.z, 30.0f);
        EXPECT_LE(p.z, 300.0f);
    }
    // Gap 200 demands at least 140 free units between two cars of one lane.
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = i + 1; j < a.size(); ++j)
            if (a[i].lane == a[j].lane) {
                const AIController* u = first->activeAI[i].get();
                const AIController* v = first->activeAI[j].get();
                // The distance between centres less both half lengths is the free road between the
                // two vehicles. Two cars with a half length of 2 would need centres at least 144
                // apart.
                EXPECT_GE(std::fabs(a[i].z - a[j].z) - u->halfLength - v->halfLength, 140.0f);
            }

    freshProcess();
    TrafficController* again = shippedController(777);
    EXPECT_EQ(road(*again), a);

    // A different seed must give a different road; otherwise the match above could come from
    // placement that ignores the generator.
    freshProcess();
    TrafficController* other = shippedController(778);
    EXPECT_NE(road(*other), a);
}

// Forty seconds of a police chase and then a reset shuffle vehicles in and out of the pools. The
// count of 27 must not move, because a change would mean that a vehicle was made or destroyed
// during the race.
TEST_F(TrafficControllerTest, VehiclesAreMadeOnceAndOnlyMoveBetweenRoadAndPools) {
    CarController* car = makeBike(1.45f, 0, 180);
    ApplicationData::currentGameType = GameType::Police;
    TrafficController* t = shippedController(4242);
    ASSERT_NE(t, nullptr);
    const size_t made = vehicleCount(*t);
    EXPECT_EQ(made, 27u);
    expectEachVehicleOnce(*t);

    ride(car, 40);
    EXPECT_EQ(vehicleCount(*t), made);
    expectEachVehicleOnce(*t);
    EXPECT_GT(t->activeAI.size(), 0u);

    t->resetTraffic();
    EXPECT_EQ(vehicleCount(*t), made);
    expectEachVehicleOnce(*t);
    EXPECT_EQ(t->activePoliceCount, 0);
    // The reset may place sport cars again, so the count need not be zero; it must just not fall
    // below it.
    EXPECT_GE(t->activeSportAICount, 0);
}

TEST_F(TrafficControllerTest, PoolsSortVehiclesByKindAndSkipRacerEntries) {
    makeBike();
    TrafficController* t = startController({{"hatch_pico", 2, AIType::NORMAL},
                                            {"vdl_bus", 1, AIType::LONG},
                                            {"sport_vanta", 2, AIType::SPORT},
                                            {"police_l2", 3, AIType::POLICE},
                                            {"bike03", 4, AIType::RACER}});
    // 2 + 1 + 2 + 3 make eight; the four racers are left out because their vehicles are made when
    // a race lines them up.
    EXPECT_EQ(vehicleCount(*t), 8u);
    EXPECT_EQ(t->usableSportAI.size(), 2u);
    EXPECT_EQ(t->usablePoliceAI.size(), 3u);
    // Ordinary and long vehicles share one pool. Some of the three may already be on the road as
    // opening traffic, so the pool and the road are added together.
    EXPECT_EQ(t->usableTrafficAI.size() + t->activeAI.size(), 3u);
    for (const auto& h : t->usablePoliceAI) {
        EXPECT_EQ(h->type, AIType::POLICE);
        EXPECT_EQ(h->trafficController.get(), t);
        EXPECT_FALSE(h->isActive());
    }
}

// The entry for the unknown car asks for two vehicles and gets none, while the entry after it is
// still served: one bad name must not stop the pools from being filled.
TEST_F(TrafficControllerTest, MissingTemplateIsLoggedAndSkipped) {
    makeBike();
    TrafficController* t = startController({{"no_such_car", 2, AIType::NORMAL}, {"hatch_pico", 1, AIType::NORMAL}});
    EXPECT_EQ(vehicleCount(*t), 1u);
    EXPECT_TRUE(engine::Debug::contains("no_such_car"));
}

struct ModeCase {
    const char* label;
    GameType type;
    bool custom;
    float spawnGap;
    float trafficSpeed;
    float trafficMobility;
    bool police;
    float policeDifficulty;
    int32_t maxPolice;
    int32_t maxSport;
};
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.label; }

class TrafficModeTest : public TrafficControllerTest, public ::testing::WithParamInterface<ModeCase> {};

// bike05's top speed is 216: 216 / 450 = 0.48.
TEST_P(TrafficModeTest, ResetSetsTheRulesOfTheMode) {
    const ModeCase& c = GetParam();
    makeBike();
    ApplicationData::currentGameType = c.type;
    GameController::customizedGame = c.custom;
    // The sliders are set for the shipped modes too, which shows that they have no effect unless
    // the game is customized.
    dc().setCustomizableModeTrafficRate(0.25f);
    dc().setCustomizableModeTrafficSpeed(0.8f);
    dc().setCustomizableModeTrafficMobility(0.8f);
    dc().setCustomizableModePoliceRate(0.3f);
    TrafficController* t = startController();
    EXPECT_FLOAT_EQ(t->currentSpawnDistance, c.spawnGap);
    EXPECT_FLOAT_EQ(t->trafficSpeed, c.trafficSpeed);
    EXPECT_FLOAT_EQ(t->trafficMobility, c.trafficMobility);
    EXPECT_EQ(t->policeActive, c.police);
    // The difficulty is compared just for modes with police, as it carries no meaning in the
    // others.
    if (c.police) EXPECT_FLOAT_EQ(t->policeDifficulty, c.policeDifficulty);
    EXPECT_EQ(t->maxPoliceCount, c.maxPolice);
    EXPECT_EQ(t->maxSportAICount, c.maxSport);
}

// In the custom cases a traffic rate of 0.25 narrows the gap from 200 to 150, and the speed slider
// at 0.8 gives 0.768, which is 1.6 times the shipped 0.48. Mobility and police difficulty take the
// slider's value as it is.
INSTANTIATE_TEST_SUITE_P(Modes, TrafficModeTest,
                         ::testing::Values(ModeCase{"FreeRide", GameType::FreeRide, false, 200, 0.48f, 0.6f, false, 0, 0, 0},
                                           ModeCase{"Police", GameType::Police, false, 200, 0.48f, 0.6f, true, 0.1f, 1, 0},
                                           ModeCase{"Missions", GameType::Missions, false, 200, 0.48f, 0.6f, false, 0, 0, 0},
                                           ModeCase{"CustomFreeRide", GameType::FreeRide, true, 150, 0.768f, 0.8f, false, 0, 0, 4},
                                           ModeCase{"CustomPolice", GameType::Police, true, 150, 0.768f, 0.8f, true, 0.3f, 2, 4}),
                         [](const auto& info) { return std::string(info.param.label); });

// The custom race's traffic slider runs from sparse to the densest traffic the game rides, the
// fully ramped gap of 40; its top end never empties the road.
TEST_F(TrafficControllerTest, CustomTrafficRateRunsUpToTheDensestTraffic) {
    struct Case {
        float rate, gap;
    };
    makeBike();
    ApplicationData::currentGameType = GameType::FreeRide;
    GameController::customizedGame = true;
    // Starts above any gap, so the first case passes the check that the gap does not grow as the
    // rate rises.
    float previous = 1e9f;
    // The gap is 200 * (1 - rate) with a floor of 40: 0.25 gives 150, 0.5 gives 100 and 0.8 gives
    // 40. A rate of 0.95 would give 10 and is held at 40.
    for (const Case& c : {Case{0, 200}, Case{0.25f, 150}, Case{0.5f, 100}, Case{0.8f, 40}, Case{0.95f, 40}, Case{1, 40}}) {
        SCOPED_TRACE(c.rate);
        dc().setCustomizableModeTrafficRate(c.rate);
        TrafficController* t = startController({{"hatch_pico", 6, AIType::NORMAL}});
        EXPECT_NEAR(t->currentSpawnDistance, c.gap, 1e-3);
        EXPECT_LE(t->currentSpawnDistance, previous);
        previous = t->currentSpawnDistance;
        EXPECT_FALSE(t->activeAI.empty());
        // Removed at once, so that the next round does not start its controller beside this one.
        engine::DestroyImmediate(t->gameObject());
    }
}

TEST_F(TrafficControllerTest, RampsTightenTrafficSportCarsAndPolice) {
    makeBike();
    ApplicationData::currentGameType = GameType::Police;
    TrafficController* t = startController();
    // One frame more than a second, to be past the first tick, which takes 1 off the opening gap
    // of 200. With the 29 seconds below, the race has then run for thirty.
    step(61);
    EXPECT_FLOAT_EQ(t->currentSpawnDistance, 199);
    step(60 * 29);
    EXPECT_EQ(t->maxSportAICount, 1);
    // The shipped chase opens at 0.1 and gains 0.15 over the first thirty seconds.
    EXPECT_NEAR(t->policeDifficulty, 0.1f + 0.15f, 1e-4f);
    // After 230 seconds a loss of 1 a second would have taken the gap below zero, so this also
    // checks its floor of 40.
    step(60 * 200);
    EXPECT_FLOAT_EQ(t->currentSpawnDistance, 40);
    EXPECT_EQ(t->maxSportAICount, 5);
    EXPECT_EQ(t->maxPoliceCount, 5);

    // Paused, the ramps stand still.
    const float difficulty = t->policeDifficulty;
    engine::Time::setTimeScale(0);
    step(600);
    EXPECT_FLOAT_EQ(t->policeDifficulty, difficulty);
}

// A spawn time of 0 means that no police car is due. The ramp may fill in that zero, but it must
// leave a time that is already set, or it would keep pushing the next car back.
TEST_F(TrafficControllerTest, PoliceRampRearmsTheNextPoliceCarOnlyWhenDisarmed) {
    makeBike();
    ApplicationData::currentGameType = GameType::Police;
    TrafficController* t = startController();
    t->nextPoliceSpawnTime = 0;
    t->activePoliceCount = 0;
    step(120);
    const float d = t->policeDifficulty;
    // The wait shrinks as the difficulty rises: at 0.1 it would be 0.9 * 5 = 4.5 seconds, and at 1
    // there would be none.
    EXPECT_NEAR(t->nextPoliceSpawnTime, engine::Time::time() + (1 - d) * 5, 0.1f);
    t->nextPoliceSpawnTime = 123;
    step(120);
    EXPECT_FLOAT_EQ(t->nextPoliceSpawnTime, 123);
}

TEST_F(TrafficControllerTest, Mission17SwitchesPoliceOnOutsideTheChase) {
    makeBike();
    ApplicationData::currentGameType = GameType::Missions;
    // Set before the controller starts, since the start is where it decides whether police are on.
    TrafficController::currentMissionType = [] { return std::optional<int32_t>(17); };
    TrafficController* t = startController();
    EXPECT_TRUE(t->policeActive);
    const float before = t->policeDifficulty;
    // Two seconds and a frame of the ramp add 0.01, so police in this mission grow harder just as
    // in a chase.
    step(121);
    EXPECT_NEAR(t->policeDifficulty, before + 0.01f, 1e-5f);
}

// The number of lost attempts and the four race values expected after easing.
struct LossCase {
    int32_t losses;
    float difficulty, rate, mobility, police;
};
void PrintTo(const LossCase& c, std::ostream* os) { *os << c.losses << " losses"; }

class LostRaceTest : public TrafficControllerTest, public ::testing::WithParamInterface<LossCase> {};

// Race 4 of the Desert map: difficulty 0.35, traffic 0.45, mobility 0.28, police 0.05.
TEST_P(LostRaceTest, LossesEaseTheCareerRace) {
    const LossCase& c = GetParam();
    makeBike();
    engine::Instantiate("Data/RacingController");
    RacingController* rc = RacingController::instance();
    ASSERT_NE(rc, nullptr);
    // The map and race have to be chosen before the recalculation, which takes its base values
    // from the current race; the losses below are stored under the same level and race number.
    rc->currentMapId = 1;
    rc->currentMap()->currentRaceId = 4;
    ApplicationData::currentGameType = GameType::Racing;
    ApplicationData::currentLevelType = LevelType::Desert;
    for (int i = 0; i < c.losses; ++i) dc().addLoseRaceForRace(LevelType::Desert, 4);
    TrafficController* t = makeController();
    t->recalculateCurrentRaceDifficultyForLoseRaces();
    EXPECT_FLOAT_EQ(t->calculatedRaceDifficulty, c.difficulty);
    EXPECT_FLOAT_EQ(t->calculatedRaceTrafficRate, c.rate);
    EXPECT_FLOAT_EQ(t->calculatedRaceTrafficMobility, c.mobility);
    EXPECT_FLOAT_EQ(t->calculatedRacePoliceDifficulty, c.police);
}

// One loss changes nothing. From two on, each loss takes 6 percent off the difficulty, 4 off the
// traffic and 5 off mobility and police: five losses give factors of 0.7, 0.8, 0.75 and 0.75. No
// factor drops below 0.5, so twenty losses halve every value.
INSTANTIATE_TEST_SUITE_P(Losses, LostRaceTest,
                         ::testing::Values(LossCase{0, 0.35f, 0.45f, 0.28f, 0.05f}, LossCase{1, 0.35f, 0.45f, 0.28f, 0.05f},
                                           LossCase{2, 0.35f * 0.88f, 0.45f * 0.92f, 0.28f * 0.9f, 0.05f * 0.9f},
                                           LossCase{5, 0.35f * 0.7f, 0.45f * 0.8f, 0.28f * 0.75f, 0.05f * 0.75f},
                                           LossCase{20, 0.35f * 0.5f, 0.45f * 0.5f, 0.28f * 0.5f, 0.05f * 0.5f}));

class RacerGridTest : public TrafficControllerTest, public ::testing::WithParamInterface<int> {};

TEST_P(RacerGridTest, RacersLineUpBesideTheBikeLeavingLaneTwoFree) {
    const int n = GetParam();
    CarController* car = makeBike(1.45f, 50, 37);
    engine::Instantiate("Data/RacingController");
    TrafficController* t = startController();
    RaceData race;
    race.difficulty = 0.4f;
    // The offset picks n different racers, starting from label value 2.
    for (int i = 0; i < n; ++i) race.racers.push_back(static_cast<RacerLabels>(i + 2));
    t->calculatedRaceDifficulty = race.difficulty;
    t->setRacers(race);

    // Lane and distance from the bike, in the order they are filled: the front row is level with
    // the bike and skips lane 2, and the second row stands ten units behind.
    const std::vector<std::pair<int, float>> slots{{0, 0}, {1, 0}, {3, 0}, {0, -10}, {1, -10}, {2, -10}};
    // A set, so the order of activeAI does not matter. The offsets are compared exactly, which
    // works because the racers are placed at exact distances and no frame runs before the check.
    std::set<std::pair<int, float>> got;
    for (const auto& h : t->activeAI) {
        ASSERT_EQ(h->type, AIType::RACER);
        got.insert({h->currentLaneIndex, z(h.get()) - 50});
        EXPECT_TRUE(h->actionMode);
        EXPECT_FLOAT_EQ(h->actionDifficulty, 0.4f);
        EXPECT_FLOAT_EQ(h->speed, 37);
    }
    std::set<std::pair<int, float>> want;
    // A lone racer goes to lane 1, not to the first slot of the list. With five racers the want
    // set is lanes 0, 1 and 3 in front and lanes 0 and 1 behind.
    if (n == 1) want = {{1, 0}};
    else want = std::set<std::pair<int, float>>(slots.begin(), slots.begin() + n);
    EXPECT_EQ(got, want);

    // The names are the racers' vehicles, and a second line-up reuses the same objects.
    RacingController* rc = RacingController::instance();
    for (const auto& h : t->activeAI) {
        bool named = false;
        for (RacerLabels l : race.racers) named = named || rc->getRacerDataFromName(l)->vehicleName == h->gameObject()->name;
        EXPECT_TRUE(named) << h->gameObject()->name;
    }
    const size_t made = vehicleCount(*t);
    // Walks from the back because makeReusable takes the vehicle out of activeAI; counting upwards
    // would skip entries. The same loop clears the road in the tests below.
    for (size_t i = t->activeAI.size(); i-- > 0;) t->makeReusable(t->activeAI[i].get());
    car->currentSpeed = 90;
    t->setRacers(race);
    EXPECT_EQ(vehicleCount(*t), made);
    EXPECT_EQ(t->activeAI.size(), static_cast<size_t>(n));
    // The bike's speed was raised to 90 between the line-ups, so this shows that racers take its
    // speed at the moment of placing, not one kept from before.
    for (const auto& h : t->activeAI) EXPECT_FLOAT_EQ(h->speed, 90);
}

INSTANTIATE_TEST_SUITE_P(Counts, RacerGridTest, ::testing::Values(1, 2, 4, 5));

TEST_F(TrafficControllerTest, NoTrafficCareerRaceStillPlacesTheRacers) {
    CarController* car = makeBike(1.45f, 0, 150);
    engine::Instantiate("Data/RacingController");
    RacingController* rc = RacingController::instance();
    rc->currentMapId = 0;
    rc->currentMap()->currentRaceId = 2;  // NoTraffic, two racers
    ApplicationData::currentGameType = GameType::Racing;
    engine::GameObject* go = engine::Instantiate("General/TrafficController");
    TrafficController* t = go->GetComponent<TrafficController>();
    step();
    // A gap of 0 stands for a road without ordinary traffic. The shipped pools still hold such
    // vehicles, so the ten seconds of riding show that none of them is let out.
    EXPECT_FLOAT_EQ(t->currentSpawnDistance, 0);
    EXPECT_EQ(t->activeAI.size(), 2u);
    ride(car, 10);
    for (const auto& h : t->activeAI) EXPECT_EQ(h->type, AIType::RACER);
}

// First a road whose pools hold nothing of level 3 or higher, which must stay empty for twenty
// seconds; then one with a suitable car mixed in, where just that kind may appear.
TEST_F(TrafficControllerTest, CityUsesOnlyLevelThreeTraffic) {
    CarController* car = makeBike(1.45f, 0, 150);
    ApplicationData::currentLevelType = LevelType::City;
    TrafficController* t = startController({{"hatch_pico", 4, AIType::NORMAL}, {"daf_xf_2", 2, AIType::LONG}});
    ride(car, 20);
    EXPECT_TRUE(t->activeAI.empty());

    engine::Engine::reset();
    freshRoad();
    // Chosen again after the reset and before the new controller starts. The old bike went with
    // the old engine state, which is why car is made anew as well.
    ApplicationData::currentLevelType = LevelType::City;
    car = makeBike(1.45f, 0, 150);
    TrafficController* mixed = startController({{"hatch_pico", 4, AIType::NORMAL}, {"taxi_city", 3, AIType::NORMAL}});
    ride(car, 20);
    ASSERT_FALSE(mixed->activeAI.empty());
    for (const auto& h : mixed->activeAI) EXPECT_GE(h->level, 3);
}

struct SpawnPauseCase {
    float bikeSpeed;
    float pause;
};
void PrintTo(const SpawnPauseCase& c, std::ostream* os) { *os << "bike speed " << c.bikeSpeed; }

class SpawnPauseTest : public TrafficControllerTest, public ::testing::WithParamInterface<SpawnPauseCase> {};

TEST_P(SpawnPauseTest, OrdinarySpawnsWaitByBikeSpeed) {
    makeBike(1.45f, 0, GetParam().bikeSpeed);
    TrafficController* t = startController({{"hatch_pico", 3, AIType::NORMAL}});
    // Clears the opening traffic, so the first vehicle seen afterwards is one the timer let out.
    for (size_t i = t->activeAI.size(); i-- > 0;) t->makeReusable(t->activeAI[i].get());
    t->nextAISpawnTime = 0;
    ASSERT_TRUE(stepUntil([&] { return !t->activeAI.empty(); }, 10));
    // Read in the frame that placed the vehicle, so the difference below is the whole pause until
    // the next one.
    const float placedAt = engine::Time::time();
    EXPECT_NEAR(t->nextAISpawnTime - placedAt, GetParam().pause, 1e-4f);
}

// A standing bike gets a pause of one second. The moving cases fit 50 divided by the speed, held
// between 0.05 and 0.5: 200 gives 0.25, 2000 would give 0.025 and is raised to 0.05, and 50 would
// give 1 and is cut to 0.5.
INSTANTIATE_TEST_SUITE_P(Speeds, SpawnPauseTest,
                         ::testing::Values(SpawnPauseCase{0, 1}, SpawnPauseCase{50, 0.5f}, SpawnPauseCase{100, 0.5f},
                                           SpawnPauseCase{200, 0.25f}, SpawnPauseCase{2000, 0.05f}));

// A fast bike catches up with traffic, so new vehicles appear about 300 units ahead; a slow one is
// overtaken, so they appear about 100 behind. Placed the other way round, they would drift away
// from the bike and not be met.
TEST_F(TrafficControllerTest, FasterBikeGetsTrafficAheadSlowerBikeFromBehind) {
    for (float bikeSpeed : {400.0f, 5.0f}) {
        engine::Engine::reset();
        freshRoad();
        makeBike(1.45f, 1000, bikeSpeed);
        TrafficController* t = startController({{"sedan_meridian", 1, AIType::NORMAL}});
        for (size_t i = t->activeAI.size(); i-- > 0;) t->makeReusable(t->activeAI[i].get());
        t->nextAISpawnTime = 0;
        ASSERT_TRUE(stepUntil([&] { return !t->activeAI.empty(); }, 10));
        const float offset = z(t->activeAI[0].get()) - 1000;
        EXPECT_NEAR(offset, bikeSpeed > 100 ? 300.0f : -100.0f, 2.0f) << bikeSpeed;
    }
}

TEST_F(TrafficControllerTest, NothingSpawnsOutsideTheRunningRace) {
    CarController* car = makeBike(1.45f, 0, 150);
    // Set before the controller starts, so the whole first part runs outside the race. The opening
    // traffic is handed back below, as it would hide whether a timed spawn took place.
    GameController::setGameStatus(GameStatus::STARTING);
    TrafficController* t = startController({{"hatch_pico", 3, AIType::NORMAL}});
    for (size_t i = t->activeAI.size(); i-- > 0;) t->makeReusable(t->activeAI[i].get());
    ride(car, 3);
    EXPECT_TRUE(t->activeAI.empty());
    GameController::setGameStatus(GameStatus::INGAME);
    ride(car, 3);
    EXPECT_FALSE(t->activeAI.empty());
}

// Local to this file: another race test has a BandCase of its own.
namespace {
struct BandCase {
    float difficulty;
    int level;
    bool spawns;
};
void PrintTo(const BandCase& c, std::ostream* os) { *os << "difficulty " << c.difficulty << ", level " << c.level; }
}  // namespace

class PoliceBandTest : public TrafficControllerTest, public ::testing::WithParamInterface<BandCase> {};

// Puts a single police car of a chosen level in the pool, makes a spawn due and runs one frame.
// Whether the car leaves the pool then depends on the difficulty band alone.
TEST_P(PoliceBandTest, DifficultyBandChoosesThePoliceRank) {
    const BandCase& c = GetParam();
    makeBike(1.45f, 0, 150);
    TrafficController* t = startController();
    AIController* cop = makeVehicle(t, 0, 0, 0, AIType::POLICE);
    // makeVehicle puts the car on the road, so it is taken off and entered in the pool by hand.
    t->activeAI.clear();
    cop->setActive(false);
    cop->level = c.level;
    t->usablePoliceAI = {cop};
    t->policeActive = true;
    t->policeDifficulty = c.difficulty;
    t->maxPoliceCount = 1;
    // Already past but not 0, because 0 would mean that no car is due.
    t->nextPoliceSpawnTime = 0.001f;
    step();
    EXPECT_EQ(!t->activeAI.empty(), c.spawns);
    if (c.spawns) {
        EXPECT_TRUE(cop->actionMode);
        EXPECT_FLOAT_EQ(cop->actionDifficulty, c.difficulty);
        EXPECT_EQ(t->activePoliceCount, 1);
        EXPECT_FLOAT_EQ(t->nextPoliceSpawnTime, 0);  // outside a career race the ramp re-arms it
        EXPECT_NEAR(z(cop), 300, 1);
    }
}

// Level 1 comes at 0.1 and 0.2 but not at 0.4; level 2 from 0.2 to 0.6 but not at 0.1 or 0.8;
// level 3 at 0.7 and above but not at 0.4. The bands overlap, so at 0.2 both level 1 and level 2
// may come.
INSTANTIATE_TEST_SUITE_P(Bands, PoliceBandTest,
                         ::testing::Values(BandCase{0.1f, 1, true}, BandCase{0.1f, 2, false}, BandCase{0.2f, 1, true},
                                           BandCase{0.2f, 2, true}, BandCase{0.3f, 3, false}, BandCase{0.4f, 1, false},
                                           BandCase{0.4f, 2, true}, BandCase{0.4f, 3, false}, BandCase{0.6f, 1, false},
                                           BandCase{0.6f, 2, true}, BandCase{0.7f, 3, true}, BandCase{0.8f, 2, false},
                                           BandCase{0.8f, 3, true}, BandCase{1.0f, 3, true}));

TEST_F(TrafficControllerTest, RestartingAPoliceChaseCountsNoEliminations) {
    makeBike(1.45f, 0, 150);
    ApplicationData::currentGameType = GameType::Police;
    TrafficController* t = startController({{"police_l1", 2, AIType::POLICE}});
    for (int i = 0; i < 2; ++i) {
        // Placing a car takes it out of the pool, so the second round gets the other one from the
        // back.
        AIController* cop = t->usablePoliceAI.back().get();
        cop->actionMode = true;
        t->placeCar(cop, i, 50.0f + 20.0f * static_cast<float>(i));
        t->activePoliceCount += 1;
    }
    // A value other than zero, so the check fails both if the reset adds eliminations and if it
    // clears the score. Cars put away by a restart were not beaten by the player.
    GameController::eliminatedPolice = 3;
    t->resetTraffic();
    EXPECT_EQ(t->activePoliceCount, 0);
    EXPECT_EQ(GameController::eliminatedPolice, 3);
    EXPECT_EQ(t->usablePoliceAI.size(), 2u);
}

TEST_F(TrafficControllerTest, PoliceTakenBackDuringAChaseCountAsEliminated) {
    makeBike(1.45f, 0, 150);
    ApplicationData::currentGameType = GameType::Police;
    TrafficController* t = startController({{"police_l1", 2, AIType::POLICE}, {"hatch_pico", 1, AIType::NORMAL}});
    for (size_t i = t->activeAI.size(); i-- > 0;) t->makeReusable(t->activeAI[i].get());
    AIController* cop = t->usablePoliceAI.back().get();
    t->placeCar(cop, 0, 50);
    t->activePoliceCount = 1;
    t->makeReusable(cop);
    EXPECT_EQ(GameController::eliminatedPolice, 1);
    // The test set this count itself after placing the car by hand; the hand-back has to lower it,
    // or the limit on police cars would stay used up.
    EXPECT_EQ(t->activePoliceCount, 0);
    // A second hand-back of an idle car changes nothing.
    t->makeReusable(cop);
    EXPECT_EQ(GameController::eliminatedPolice, 1);
    EXPECT_EQ(t->usablePoliceAI.size(), 2u);

    t->placeCar(cop, 0, 50);
    t->activePoliceCount = 1;
    // Puts the police away without crediting the player: the car leaves the road and the count
    // drops to 0, yet the eliminations stay at 1.
    t->resetAllPoliceAIs();
    EXPECT_EQ(GameController::eliminatedPolice, 1);
    EXPECT_EQ(t->activePoliceCount, 0);
    EXPECT_FALSE(cop->isActive());
}

// The road's layout and, for each lane index, whether its traffic comes towards the bike. With
// traffic on the right, lanes 0 and 1 are oncoming; with traffic on the left, lanes 2 and 3.
struct DirectionCase {
    bool twoWay;
    bool trafficDirRight;
    std::array<bool, 4> oncoming;
};
void PrintTo(const DirectionCase& c, std::ostream* os) {
    *os << (c.twoWay ? "two-way" : "one-way") << (c.trafficDirRight ? ", right" : ", left");
}

class TrafficDirectionTest : public TrafficControllerTest, public ::testing::WithParamInterface<DirectionCase> {};

TEST_P(TrafficDirectionTest, TwoWayRoadsCarryOncomingTrafficOnOneSide) {
    const DirectionCase& c = GetParam();
    makeBike();
    ApplicationData::currentLaneType = c.twoWay ? LaneType::Twoway : LaneType::Oneway;
    dc().setTrafficDirRight(c.trafficDirRight);
    TrafficController* t = startController({{"sedan_meridian", 4, AIType::NORMAL}});
    for (size_t i = t->activeAI.size(); i-- > 0;) t->makeReusable(t->activeAI[i].get());
    t->trafficSpeed = 0.5f;
    for (int lane = 0; lane < 4; ++lane) {
        // Four cars for four lanes: each placing removes the last one in the pool, so every round
        // works on a fresh car.
        AIController* ai = t->usableTrafficAI.back().get();
        t->placeCar(ai, lane, 100);
        EXPECT_EQ(!ai->isSameDirection, c.oncoming[static_cast<size_t>(lane)]) << "lane " << lane;
        // Oncoming vehicles get 0.2 where those going the bike's way get the full 0.5.
        EXPECT_FLOAT_EQ(ai->trafficSpeed, ai->isSameDirection ? 0.5f : 0.2f);
        EXPECT_FLOAT_EQ(x(ai), TrafficController::lanePositions[static_cast<size_t>(lane)]);
        EXPECT_TRUE(ai->isActive());
        EXPECT_TRUE(ai->canGiveScore);
    }
}

INSTANTIATE_TEST_SUITE_P(Roads, TrafficDirectionTest,
                         ::testing::Values(DirectionCase{false, true, {false, false, false, false}},
                                           DirectionCase{true, true, {true, true, false, false}},
                                           DirectionCase{true, false, {false, false, true, true}}));

// The road is set to 0.3 and 0.6 and the sport car must end with 0.7 and 1.0, so placing it must
// not copy the values ordinary traffic gets.
TEST_F(TrafficControllerTest, SportCarsGetTheirOwnSpeedAndMobility) {
    makeBike();
    TrafficController* t = startController({{"sport_vanta", 1, AIType::SPORT}});
    t->trafficSpeed = 0.3f;
    t->trafficMobility = 0.6f;
    AIController* sport = t->usableSportAI.back().get();
    t->placeCar(sport, 2, -100);
    EXPECT_FLOAT_EQ(sport->trafficSpeed, 0.7f);
    EXPECT_FLOAT_EQ(sport->trafficMobility, 1.0f);
    EXPECT_TRUE(t->usableSportAI.empty());
}

// A ramped gap of 40 demands 28 to 52 units between two cars of one lane.
TEST_F(TrafficControllerTest, FreeSpaceTestAtTheFullyRampedGap) {
    makeBike();
    TrafficController* t = startController();
    t->currentSpawnDistance = 40;
    AIController* other = makeVehicle(t, 1, 500, 50, AIType::NORMAL, 2);
    AIController* candidate = makeVehicle(t, 3, 0, 50, AIType::NORMAL, 2);
    // makeVehicle put the candidate on the road; it is removed so that the free-space test sees it
    // as a car looking for a place and not as an obstacle.
    t->activeAI.pop_back();
    candidate->setActive(false);
    struct Case {
        float clearance;
        int expectFree;  // 1 always, 0 never, -1 either
    };
    // The needed gap is drawn between 0.7 and 1.3 times 40, so 27.9 is just under the smallest
    // demand of 28 and 52.1 just over the largest of 52. At 35 the draw decides.
    for (Case c : {Case{27.9f, 0}, Case{35, -1}, Case{52.1f, 1}, Case{80, 1}}) {
        int free = 0;
        for (uint32_t seed = 0; seed < 200; ++seed) {
            engine::Random::InitState(seed);
            // The 4 is both half lengths of 2, so clearance is the free road between the cars.
            // Trying both sides for 200 seeds gives 400 answers.
            free += t->isPositionSuitable(1, z(other) + 4 + c.clearance, candidate) ? 1 : 0;
            free += t->isPositionSuitable(1, z(other) - 4 - c.clearance, candidate) ? 1 : 0;
        }
        if (c.expectFree == 1) EXPECT_EQ(free, 400) << c.clearance;
        else if (c.expectFree == 0) EXPECT_EQ(free, 0) << c.clearance;
        else EXPECT_TRUE(free > 0 && free < 400) << c.clearance;
    }
    // Busy on both sides: a coin decides; on one side only: free.
    AIController* left = makeVehicle(t, 0, 800, 50);
    // Lanes 0 and 2 are now taken right beside the spot. The car in lane 1 is 300 units away and
    // cannot affect the answer.
    AIController* right = makeVehicle(t, 2, 800, 50);
    int free = 0;
    for (uint32_t seed = 0; seed < 400; ++seed) {
        engine::Random::InitState(seed);
        free += t->isPositionSuitable(1, 800, candidate) ? 1 : 0;
    }
    // A fair coin gives about 200 of 400. The bounds are wide, and the seeds are fixed, so the
    // result is the same on each run.
    EXPECT_GT(free, 120);
    EXPECT_LT(free, 280);
    // With one neighbour moved out to lane 3, a single side is busy and the place is free without
    // a draw.
    right->currentLaneIndex = 3;
    EXPECT_TRUE(t->isPositionSuitable(1, 800, candidate));
    (void)left;
}

TEST_F(TrafficControllerTest, WorldWrapMovesTheRoadBackByTheLevelLength) {
    makeBike(1.45f, 2021);
    TrafficController* t = startController({{"hatch_pico", 2, AIType::NORMAL}});
    for (size_t i = t->activeAI.size(); i-- > 0;) t->makeReusable(t->activeAI[i].get());
    AIController* onRoad = t->usableTrafficAI[0].get();
    AIController* idle = t->usableTrafficAI[1].get();
    // The position is given relative to the bike, so 50 ahead of 2021 puts the car at 2071.
    t->placeCar(onRoad, 1, 50);
    onRoad->totalDistance = 2000;
    const float idleZ = z(idle);
    ASSERT_TRUE(RaceHooks::moveTrafficToStart);
    RaceHooks::moveTrafficToStart(levelLength);
    EXPECT_FLOAT_EQ(z(onRoad), 2071 - 2000);
    EXPECT_FLOAT_EQ(onRoad->totalDistance, 4000);
    // Distance is the position plus the total already covered, in thousands. Before the wrap it
    // was 2000 + 2071 and after it 4000 + 71, the same 4071, so the car's progress does not jump.
    EXPECT_FLOAT_EQ(onRoad->getDistance(), (4000 + 71) / 1000.0f);
    // Cars in the pool have no place on the road to keep, so the wrap leaves both their position
    // and their total alone.
    EXPECT_FLOAT_EQ(z(idle), idleZ);
    EXPECT_FLOAT_EQ(idle->totalDistance, 0);
}

TEST_F(TrafficControllerTest, PoliceDistanceIsTheNearestCarBehindCappedAt100) {
    makeBike(1.45f, 500);
    TrafficController* t = startController();
    struct Cop {
        float z;
        int level;
    };
    // The car at 490 is the nearest behind the bike at 500, which gives 10. The one at 520 is
    // ahead and does not set the distance, though it still counts for its level, and the one at
    // 300 counts although it is more than 100 away.
    for (Cop c : {Cop{450, 1}, Cop{470, 2}, Cop{520, 2}, Cop{300, 3}, Cop{490, 4}}) {
        AIController* cop = makeVehicle(t, 0, c.z, 100, AIType::POLICE);
        cop->level = c.level;
    }
    makeVehicle(t, 1, 499, 50, AIType::NORMAL);
    // Starts at -1, so a counter that is not written would show.
    int l1 = -1, l2 = -1, l3 = -1;
    EXPECT_FLOAT_EQ(t->getPoliceDistance(l1, l2, l3), 10);
    // The counters cover levels 1 to 3; the level 4 car is in none of them, even though it set the
    // distance.
    EXPECT_EQ(l1, 1);
    EXPECT_EQ(l2, 2);
    EXPECT_EQ(l3, 1);

    t->activeAI.clear();
    makeVehicle(t, 0, 650, 100, AIType::POLICE);
    // The one police car left is ahead of the bike, so none is behind and the result is the cap.
    EXPECT_FLOAT_EQ(t->getPoliceDistance(l1, l2, l3), 100);
}

TEST_F(TrafficControllerTest, HiddenTrafficComesBackWithTheReset) {
    makeBike();
    TrafficController* t = startController({{"hatch_pico", 2, AIType::NORMAL}});
    ASSERT_EQ(TrafficController::instance(), t);
    TrafficController::hideTraffic();
    EXPECT_FALSE(t->gameObject()->activeSelf());
    // The hook is filled by the running controller, and calling it has to bring back the object
    // that hideTraffic switched off.
    ASSERT_TRUE(RaceHooks::resetTraffic);
    RaceHooks::resetTraffic();
    EXPECT_TRUE(t->gameObject()->activeSelf());
}

TEST_F(TrafficControllerTest, SirensFollowTheSoundVolume) {
    makeBike();
    // Muted before the controller starts, so the first check covers the state the sirens are
    // created in. The later changes are checked with no frame in between: a new volume has to
    // reach pooled cars at once.
    dc().setSfxVolume(0);
    TrafficController* t = startController({{"police_l3", 2, AIType::POLICE}});
    auto siren = [&](size_t i) { return t->usablePoliceAI[i]->sirenLights->GetComponent<engine::AudioSource>(); };
    EXPECT_FALSE(siren(0)->enabled());
    dc().setSfxVolume(0.7f);
    EXPECT_TRUE(siren(0)->enabled());
    EXPECT_TRUE(siren(1)->enabled());
    dc().setSfxVolume(0);
    EXPECT_FALSE(siren(1)->enabled());
}
