/*
 * Checks the shipped race catalogue, loaded from its prefab, against the rules the game relies on.
 * The tests look at map order, race ids and modes, racers and their pictures, and the values of
 * single races, then at how averages grow from map to map. They work on the data as loaded, apart
 * from the last one, which plays the career through and saves progress. kMaps and levelAfter hold
 * the expected unlock chain and level curve, against which the prefab is measured.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/RacingController.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "support/EngineFixture.h"

namespace {

// One expected map; its position in kMaps is its place in the unlock chain.
struct MapRule {
    LevelType levelType;
    int unlockLevel;  // the player level the map screen asks for
};
// The unlock chain and the map screen's unlock levels.
constexpr std::array<MapRule, 7> kMaps{{{LevelType::Village, 1},
                                        {LevelType::Desert, 8},
                                        {LevelType::Winter, 13},
                                        {LevelType::City, 17},
                                        {LevelType::Winter2, 20},
                                        {LevelType::City2, 22},
                                        {LevelType::Desert2, 25}}};

// The player level reached from level 1 with this much XP: level L spans (10 L)^2 + 100 points.
int levelAfter(int64_t xp) {
    int level = 1;
    // Each pass pays for one level. With 250 XP, level 1 costs 200 and leaves 50, which is less
    // than the 500 for level 2, so the answer is 2. Exactly 200 also gives level 2. The 100LL
    // keeps the product in 64 bits.
    while (xp >= 100LL * level * level + 100) {
        xp -= 100LL * level * level + 100;
        ++level;
    }
    return level;
}

class RaceContentTest : public testsupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        engine::GameObject* go = engine::Instantiate("Data/RacingController");
        // A fatal failure in SetUp keeps the test body from running, so tests may use rc without
        // checking it. The last log line is printed because it may tell why the prefab did not
        // load.
        ASSERT_NE(go, nullptr) << (engine::Debug::lines().empty() ? "" : engine::Debug::lines().back().text);
        rc = go->GetComponent<RacingController>();
        ASSERT_NE(rc, nullptr);
    }

    // Every race of the catalogue with where it comes from.
    std::vector<std::pair<std::string, const RaceData*>> everyRace() const {
        // The pointers lead into the catalogue's own vectors, so they hold only while no races are
        // added or removed.
        std::vector<std::pair<std::string, const RaceData*>> all;
        for (const Maps& m : rc->maps)
            for (const RaceData& r : m.races) all.emplace_back(enumName(m.levelType) + " race " + std::to_string(r.id), &r);
        for (const RaceData& r : rc->dailyRaces) all.emplace_back("daily race " + std::to_string(r.id), &r);
        return all;
    }

    // Takes a pointer to a member, so one helper averages any float field. A map without races
    // would give 0/0, which is not a number and fails every comparison made with it.
    static float mean(const Maps& m, float RaceData::*field) {
        float sum = 0;
        for (const RaceData& r : m.races) sum += r.*field;
        return sum / static_cast<float>(m.races.size());
    }

    RacingController* rc = nullptr;
};

TEST_F(RaceContentTest, MapsFollowTheUnlockChainWithSevenToTenRacesEach) {
    // Fatal, because the loop below uses the same index for both lists.
    ASSERT_EQ(rc->maps.size(), kMaps.size());
    std::set<std::string> names;
    for (size_t i = 0; i < kMaps.size(); ++i) {
        const Maps& m = rc->maps[i];
        SCOPED_TRACE(enumName(m.levelType));
        EXPECT_EQ(m.levelType, kMaps[i].levelType);
        EXPECT_FALSE(m.name.empty());
        EXPECT_TRUE(names.insert(m.name).second) << "map names are unique";
        EXPECT_GE(m.races.size(), 7u);
        EXPECT_LE(m.races.size(), 10u);
        // The last map has no successor, so the chain and the rise in unlock level are checked for
        // the others only.
        if (i + 1 < kMaps.size()) {
            EXPECT_EQ(RacingController::nextMapInChain(m.levelType), kMaps[i + 1].levelType);
            EXPECT_LT(kMaps[i].unlockLevel, kMaps[i + 1].unlockLevel);
        }
    }
}

TEST_F(RaceContentTest, RaceIdsArePositionsAndEachMapEndsWithItsOnlyBossRace) {
    for (const Maps& m : rc->maps) {
        SCOPED_TRACE(enumName(m.levelType));
        std::set<RaceMode> modes;
        for (size_t i = 0; i < m.races.size(); ++i) {
            const RaceData& r = m.races[i];
            EXPECT_EQ(r.id, static_cast<int32_t>(i));
            EXPECT_EQ(r.racingType, RacingType::NormalRacing) << i;
            // Comparing the two conditions covers both directions: the last race must be a boss
            // race, and no earlier one may be.
            EXPECT_EQ(r.raceMode == RaceMode::Boss, i + 1 == m.races.size()) << "race " << i;
            modes.insert(r.raceMode);
        }
        EXPECT_GE(modes.size(), 5u) << "the rule sets are mixed on every map";
    }
    ASSERT_GE(rc->dailyRaces.size(), 6u) << "one daily race per bonus day";
    for (size_t i = 0; i < rc->dailyRaces.size(); ++i) {
        EXPECT_EQ(rc->dailyRaces[i].id, static_cast<int32_t>(i));
        EXPECT_EQ(rc->dailyRaces[i].racingType, RacingType::DailyRacing);
    }
}

TEST_F(RaceContentTest, EveryRuleSetIsRiddenInTheCareer) {
    std::set<RaceMode> modes;
    for (const Maps& m : rc->maps)
        for (const RaceData& r : m.races) modes.insert(r.raceMode);
    // Walks the enum's own table, so a rule set added there fails here until some career race uses
    // it. Daily races do not count.
    for (const auto& e : EnumTraits<RaceMode>::entries) EXPECT_TRUE(modes.count(e.value)) << e.name;
}

TEST_F(RaceContentTest, RacersArePlayerAndRacer1To20WithPicturesAndBikes) {
    ASSERT_EQ(rc->racers.size(), 21u);
    std::set<std::string> names;
    for (size_t i = 0; i < rc->racers.size(); ++i) {
        const RacerData& r = rc->racers[i];
        SCOPED_TRACE(enumName(r.label));
        EXPECT_EQ(r.id, static_cast<int32_t>(i));
        EXPECT_EQ(toInt(r.label), static_cast<int32_t>(i)) << "entry 0 is the player, then Racer1 to Racer20";
        // Compares addresses: the lookup has to return this very entry and not an equal one
        // elsewhere.
        EXPECT_EQ(rc->getRacerDataFromName(r.label), &r);
        EXPECT_TRUE(names.insert(r.avatar.name).second) << "racer names are unique";
        for (const std::string& picture : {r.stars.path, r.vehiclePhoto.path, r.avatar.avatar, r.avatar.photo, r.avatar.flag})
            EXPECT_TRUE(engine::Resources::exists(picture)) << picture;
        EXPECT_FALSE(r.vehicleName.empty());
        if (r.label != RacerLabels::Player) EXPECT_GT(r.vehiclePR, 0);
    }
    EXPECT_EQ(rc->getPlayerData(), &rc->racers[0]);
    // The map screen draws the boss whose avatar picture is "avatar20" as a silhouette until it is reached.
    const RaceData& finalRace = rc->maps.back().races.back();
    // Fatal, since the next line reads the first racer of the final race.
    ASSERT_FALSE(finalRace.racers.empty());
    EXPECT_EQ(std::filesystem::path(rc->getRacerDataFromName(finalRace.racers[0])->avatar.avatar).filename(), "avatar20");
}

TEST_F(RaceContentTest, EveryRacerOfEveryRaceExistsOnceWithItsOwnVehicle) {
    for (const auto& [where, race] : everyRace()) {
        SCOPED_TRACE(where);
        // Both sets start empty for each race: a racer may appear in many races, but only once in
        // any of them.
        std::set<RacerLabels> labels;
        std::set<std::string> vehicles;
        for (RacerLabels label : race->racers) {
            EXPECT_NE(label, RacerLabels::Player);
            const RacerData* racer = rc->getRacerDataFromName(label);
            ASSERT_NE(racer, nullptr) << enumName(label);
            EXPECT_TRUE(labels.insert(label).second) << enumName(label) << " rides twice";
            // The race finds a racer's vehicle by its object name, so two racers must not share one.
            EXPECT_TRUE(vehicles.insert(racer->vehicleName).second) << racer->vehicleName;
        }
        EXPECT_LE(race->racers.size(), 5u);
        if (race->raceMode == RaceMode::Boss) EXPECT_EQ(race->racers.size(), 1u);
        // An elimination race needs at least two opponents, while a boss race has exactly one.
        if (race->raceMode == RaceMode::Elimination) EXPECT_GE(race->racers.size(), 2u);
    }
}

TEST_F(RaceContentTest, RaceValuesFitTheirRules) {
    for (const auto& [where, r] : everyRace()) {
        SCOPED_TRACE(where);
        EXPECT_GT(r->distance, 0);
        EXPECT_GT(r->prizeCoin, 0);
        EXPECT_GT(r->prizeXP, 0);
        EXPECT_GE(r->difficulty, 0);
        EXPECT_LE(r->difficulty, 1);
        EXPECT_FALSE(r->rain && r->snow);
        bool clocked = r->raceMode == RaceMode::Timed || r->raceMode == RaceMode::Elimination;
        // Works both ways: a clocked race must have a time, and any other race must have none.
        EXPECT_EQ(r->time > 0, clocked) << "only elimination and timed races run a clock";
        if (r->raceMode == RaceMode::NoTraffic) {
            EXPECT_EQ(r->trafficRate, 0);
            EXPECT_EQ(r->policeRate, 0);
        } else {
            EXPECT_GT(r->trafficRate, 0);
        }
        // The bonus time is set exactly when the bonus depends on it. In a timed race it must also
        // be shorter than the limit, or finishing at all would earn it.
        EXPECT_EQ(r->bonusType == RaceBonusType::WhenFinishInTime, r->bonusTime > 0);
        if (r->raceMode == RaceMode::Timed) EXPECT_LT(r->bonusTime, r->time);
        EXPECT_EQ(r->bonusType == RaceBonusType::None, r->bonusCoin == 0);
        if (r->raceMode == RaceMode::Elimination) {
            // Every elimination falls well before a bike at 55 m/s could reach the finish.
            float lastElimination = r->time * static_cast<float>(r->racers.size());
            // The time is spent once per opponent. With 20 s and three racers the last elimination
            // falls at 60 s, so the race has to be longer than 55 * 60 = 3300 m.
            EXPECT_GT(r->distance / 55.0f, lastElimination);
        }
    }
}

TEST_F(RaceContentTest, PrizesDistancesTrafficAndRacersRiseWithTheMap) {
    // Gives the highest vehiclePR among all opponents on a map, or 0 if there are none.
    auto strongest = [this](const Maps& m) {
        int32_t pr = 0;
        for (const RaceData& r : m.races)
            for (RacerLabels l : r.racers) pr = std::max(pr, rc->getRacerDataFromName(l)->vehiclePR);
        return pr;
    };
    // The integer counterpart of mean, summed in double so that adding up large prizes neither
    // overflows nor loses whole coins.
    auto meanInt = [](const Maps& m, int32_t RaceData::*field) {
        double sum = 0;
        for (const RaceData& r : m.races) sum += r.*field;
        return sum / static_cast<double>(m.races.size());
    };
    // Starts at 1 because each map is compared with the one before it.
    for (size_t i = 1; i < rc->maps.size(); ++i) {
        const Maps& before = rc->maps[i - 1];
        const Maps& m = rc->maps[i];
        SCOPED_TRACE(enumName(m.levelType));
        EXPECT_GT(meanInt(m, &RaceData::prizeCoin), meanInt(before, &RaceData::prizeCoin));
        EXPECT_GT(meanInt(m, &RaceData::bonusCoin), meanInt(before, &RaceData::bonusCoin));
        EXPECT_GT(mean(m, &RaceData::distance), mean(before, &RaceData::distance));
        EXPECT_GT(mean(m, &RaceData::difficulty), mean(before, &RaceData::difficulty));
        EXPECT_GT(mean(m, &RaceData::trafficRate), mean(before, &RaceData::trafficRate));
        // The police rate may stay level from one map to the next; the other averages must
        // strictly rise.
        EXPECT_GE(mean(m, &RaceData::policeRate), mean(before, &RaceData::policeRate));
        EXPECT_GT(strongest(m), strongest(before));
        EXPECT_GT(m.races.back().prizeCoin, before.races.back().prizeCoin) << "each boss pays more";
    }
}

// A player who wins every race in order walks the whole chain, and the prize XP alone has
// lifted them to each map's unlock level by the time it opens.
TEST_F(RaceContentTest, WinningEveryRaceInOrderOpensEachMapAtItsUnlockLevel) {
    int64_t xp = 0;
    for (size_t i = 0; i < rc->maps.size(); ++i) {
        SCOPED_TRACE(enumName(rc->maps[i].levelType));
        rc->setCurrentMap(static_cast<int32_t>(i));
        Maps* m = rc->currentMap();
        // Winning the last race of the previous map is what puts this one at its first race, so a
        // broken link in the chain stops the test here.
        ASSERT_EQ(m->lastRaceId, 0) << "opened by the map before";
        // XP is checked on entering the map, before its own prizes are added. The first map is
        // entered with 0 XP, which is level 1, just what it asks for.
        EXPECT_GE(levelAfter(xp), kMaps[i].unlockLevel);
        bool more = true;
        for (size_t won = 0; more; ++won) {
            // Bounds the loop: if setToNextRace kept answering true, the test would fail here
            // instead of running on past the last race.
            ASSERT_LT(won, m->races.size());
            // currentRace goes by currentRaceId, so the next open race is selected before its
            // prize is read.
            m->currentRaceId = m->lastRaceId;
            xp += rc->currentRace()->prizeXP;
            more = rc->setToNextRace();
        }
        // A finished map stands one past its last race id: with seven races, ids 0 to 6, it ends
        // at 7.
        EXPECT_EQ(m->lastRaceId, static_cast<int32_t>(m->races.size()));
    }
    EXPECT_GT(levelAfter(xp), kMaps.back().unlockLevel);
    // Reads the progress back from the store, which shows that each win was saved and not merely
    // kept in memory.
    rc->InitRaceData();
    for (const Maps& m : rc->maps) EXPECT_EQ(m.lastRaceId, static_cast<int32_t>(m.races.size())) << m.name;
}

}  // namespace
