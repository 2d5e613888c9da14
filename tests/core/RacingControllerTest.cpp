/*
 * Checks how RacingController turns a race catalogue and the progress kept in PlayerPrefs into
 * open maps, a selected race and unlock steps. The tests write progress first, build a catalogue
 * as JSON and instantiate the controller from it; its wake-up reads the store, so keys seeded
 * afterwards count only once setCurrentMap or a relaunch reads them. Results are then compared
 * twice, in the live map records and in the store. The last part feeds damaged catalogues to the
 * scene validator and looks for the place of the mistake in the error.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/DataController.h"
#include "core/RacingController.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/Scene.h"
#include "support/EngineFixture.h"

using engine::Json;

namespace {

// Maps in the order in which they unlock. The tests also use the index as a position in rc->maps,
// for example 2 for Winter, 5 for City2 and 6 for Desert2, so a change of order here has to be
// carried into those literal numbers.
constexpr std::array<LevelType, 7> kChain{LevelType::Village, LevelType::Desert,  LevelType::Winter, LevelType::City,
                                          LevelType::Winter2, LevelType::City2,   LevelType::Desert2};

// Has to give the same key as the controller uses, for example "Village_currentRace", since tests
// both seed progress through it and read back what a win has stored.
std::string progressKey(LevelType map) { return enumName(map) + "_currentRace"; }

// A catalogue with races[i] races on the i-th map of the chain, built from data like the shipped one.
Json catalogueJson(const std::vector<int>& races, int dailyRaces) {
    Json maps = Json::array();
    for (size_t m = 0; m < races.size(); ++m) {
        Json list = Json::array();
        // Ids restart at 0 on each map, so a race's id equals its index, and the race at the end
        // of the list is the Boss. A count of 0 leaves an empty list, which is how a map without
        // races is made. kChain is indexed without a check, so at most seven counts may be passed.
        for (int i = 0; i < races[m]; ++i)
            list.push_back({{"id", i}, {"raceMode", i + 1 == races[m] ? "Boss" : "Normal"}, {"racers", {"Racer1"}}});
        maps.push_back({{"name", enumName(kChain[m])}, {"levelType", enumName(kChain[m])}, {"races", list}});
    }
    Json daily = Json::array();
    // The prize tells the entries apart: index 2 pays 100 * 3 = 300, which a later test uses to
    // prove that bonus day 3 picks it.
    for (int i = 0; i < dailyRaces; ++i) daily.push_back({{"id", i}, {"racingType", "DailyRacing"}, {"prizeCoin", 100 * (i + 1)}});
    Json racers = Json::array({{{"id", 0}, {"label", "Player"}}, {{"id", 1}, {"label", "Racer1"}, {"vehicleName", "bike02"}}});
    Json component = {{"type", "RacingController"}, {"maps", maps}, {"dailyRaces", daily}, {"racers", racers}};
    // Json::array states the one-element list outright; bare braces around a single value can also
    // be read as a copy of that value.
    return {{"template", {{"name", "RacingController"}, {"components", Json::array({component})}}}};
}

// Returns the object rather than the controller, because a second copy destroys itself while
// waking up and its test still has to look at the object.
engine::GameObject* build(const Json& doc) {
    return engine::Instantiate(
        engine::Template{"Test/RacingController", "Test/RacingController.json", std::make_shared<const Json>(doc)});
}

// Gives null when the catalogue could not be instantiated, so callers check the result before they
// use it.
RacingController* instantiate(const Json& doc) {
    engine::GameObject* go = build(doc);
    return go ? go->GetComponent<RacingController>() : nullptr;
}

// The preference store is the state that links the steps of a test. Seed it before make() or
// relaunch() when the wake-up itself is to act on the values.
class RacingControllerTest : public testsupport::EngineFixture {
protected:
    engine::PreferenceStore& prefs() { return engine::PlayerPrefs::store(); }

    // The defaults give seven maps of three races, so a stored progress of 3 means a finished map.
    // The null check is an EXPECT, as an ASSERT cannot be used in a function that returns a value;
    // each test therefore asserts on the pointer again. On failure the newest log line is shown as
    // the likely reason.
    RacingController* make(const std::vector<int>& races = {3, 3, 3, 3, 3, 3, 3}, int daily = 6) {
        RacingController* rc = instantiate(catalogueJson(races, daily));
        EXPECT_NE(rc, nullptr) << (engine::Debug::lines().empty() ? "" : engine::Debug::lines().back().text);
        return rc;
    }
    // A new process: every object gone, the player's store kept.
    RacingController* relaunch(const std::vector<int>& races = {3, 3, 3, 3, 3, 3, 3}) {
        // Without the reset the earlier controller would still be the instance and the new one
        // would remove itself. Pointers taken before this call are dead afterwards, which is why
        // tests assign rc again.
        engine::Engine::reset();
        return make(races);
    }
    // The fallback -99 is neither the locked value -1 nor a possible progress, so a key that was
    // not written cannot pass for either.
    int stored(LevelType map) { return prefs().getInt(progressKey(map), -99); }
};

// Shows how progress is coded: lastRaceId is the newest open race, 0 for the first one and -1 for
// a locked map. currentRaceId is the selection and stays a usable index, 0, even on a locked map.
TEST_F(RacingControllerTest, FreshPlayerHasOnlyTheFirstRaceOfVillageOpen) {
    RacingController* rc = make();
    ASSERT_NE(rc, nullptr);
    ASSERT_EQ(rc->maps.size(), kChain.size());
    for (size_t i = 0; i < kChain.size(); ++i) {
        SCOPED_TRACE(enumName(kChain[i]));
        EXPECT_EQ(rc->maps[i].lastRaceId, i == 0 ? 0 : -1);
        EXPECT_EQ(rc->maps[i].currentRaceId, 0);
    }
    EXPECT_EQ(rc->currentMap(), &rc->maps[0]);
    EXPECT_EQ(rc->currentRace(), &rc->maps[0].races[0]);
    // The one-time repair marks itself as done although a fresh player gave it nothing to open.
    EXPECT_TRUE(prefs().getBool("RacesCorrected", false));
}

// A win counts as new only if the selected race is the newest open one. The first call finds 0 and
// 0 and moves lastRaceId to 1; the second finds selection 0 behind 1 and leaves everything. Both
// answer true, because race 0 of three is not the last race of the map.
TEST_F(RacingControllerTest, WinningTheNewestRaceOpensTheNextAndAReplayChangesNothing) {
    RacingController* rc = make();
    ASSERT_NE(rc, nullptr);
    Maps& village = rc->maps[0];

    EXPECT_TRUE(rc->setToNextRace());
    EXPECT_EQ(village.lastRaceId, 1);
    EXPECT_EQ(stored(LevelType::Village), 1);
    EXPECT_EQ(village.currentRaceId, 0) << "the won race stays selected";

    EXPECT_TRUE(rc->setToNextRace());
    EXPECT_EQ(village.lastRaceId, 1);
    EXPECT_EQ(stored(LevelType::Village), 1);
    EXPECT_EQ(rc->maps[1].lastRaceId, -1);
}

// One win: the state before it, then the expected answer and state after it. With three races on a
// map, lastRaceId runs from -1 for locked to 3 for finished, and currentRaceId from 0 to 2.
struct NextRaceCase {
    const char* name;
    int lastRaceId;  // stored progress of the map before the win
    int currentRaceId;
    int nextStored;  // stored progress of the following map (-1 locked)
    bool answer;
    int lastAfter;
    int nextAfter;
};
// GoogleTest finds this overload by the argument's type and prints the case name in place of the
// raw bytes of the struct.
void PrintTo(const NextRaceCase& c, std::ostream* os) { *os << c.name; }

// Each case runs on every map of the chain; on Desert2 there is no following map.
class SetToNextRaceTest : public RacingControllerTest, public ::testing::WithParamInterface<NextRaceCase> {};

TEST_P(SetToNextRaceTest, MovesTheProgressOnOnEveryMap) {
    const NextRaceCase& c = GetParam();
    for (size_t m = 0; m < kChain.size(); ++m) {
        SCOPED_TRACE(enumName(kChain[m]));
        // Progress seeded for the previous map of the loop would otherwise still be in the store.
        prefs().deleteAll();
        // Keeps the one-time repair from running. It would open a locked map after a finished one
        // at wake-up, and the case that expects the win to do so would prove nothing. After City2
        // the wake-up opens Desert2 regardless, with the same result of 0.
        prefs().setBool("RacesCorrected", true);
        prefs().setInt(progressKey(kChain[m]), c.lastRaceId);
        bool hasNext = m + 1 < kChain.size();
        if (hasNext) prefs().setInt(progressKey(kChain[m + 1]), c.nextStored);
        RacingController* rc = relaunch();
        ASSERT_NE(rc, nullptr);
        rc->setCurrentMap(static_cast<int32_t>(m));
        // Must follow setCurrentMap, which reloads the progress and selects a race itself. With 2
        // stored it selects race 2, and the replay case then needs 0 put in its place.
        rc->maps[m].currentRaceId = c.currentRaceId;

        EXPECT_EQ(rc->setToNextRace(), c.answer);
        EXPECT_EQ(rc->maps[m].lastRaceId, c.lastAfter);
        EXPECT_EQ(stored(kChain[m]), c.lastAfter);
        if (hasNext) {
            EXPECT_EQ(rc->maps[m + 1].lastRaceId, c.nextAfter);
            EXPECT_EQ(stored(kChain[m + 1]), c.nextAfter);
        }
        // Maps that were not seeded must keep their fresh values, so a win touches no more than
        // its own map and the following one.
        for (size_t other = 0; other < kChain.size(); ++other)
            if (other != m && other != m + 1) EXPECT_EQ(rc->maps[other].lastRaceId, other == 0 ? 0 : -1) << other;
    }
}

// Three races per map. Winning race 2 with progress 2 gives 3, answers false since no race follows
// on the map, and lifts the next map from -1 to 0. Replaying race 2 with progress 3 still opens a
// locked next map, but a next map already at 1 stays at 1 and is not set back to 0. The names
// become part of the test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetToNextRaceTest,
    ::testing::Values(NextRaceCase{"NewestMiddleRace", 1, 1, -1, true, 2, -1},
                      NextRaceCase{"OlderRaceReplayed", 2, 0, -1, true, 2, -1},
                      NextRaceCase{"NewestLastRaceOpensNextMap", 2, 2, -1, false, 3, 0},
                      NextRaceCase{"FinishedMapReplayedKeepsNextProgress", 3, 2, 1, false, 3, 1},
                      NextRaceCase{"LastRaceReplayedOpensALockedNextMap", 3, 2, -1, false, 3, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RacingControllerTest, SetCurrentMapReloadsTheStoredProgress) {
    RacingController* rc = make();
    ASSERT_NE(rc, nullptr);
    struct Case { int stored; int last; int current; };
    // The selection is the stored progress held within 0 to 2: a locked map at -1 selects race 0,
    // and a finished one at 3 selects race 2, the last that exists.
    for (Case c : {Case{-1, -1, 0}, Case{0, 0, 0}, Case{2, 2, 2}, Case{3, 3, 2}}) {
        SCOPED_TRACE(c.stored);
        // Written past the live controller, so the new value can reach maps[2] only if
        // setCurrentMap reads the store again.
        prefs().setInt(progressKey(LevelType::Winter), c.stored);
        rc->setCurrentMap(2);
        EXPECT_EQ(rc->currentMapId, 2);
        EXPECT_EQ(rc->maps[2].lastRaceId, c.last);
        EXPECT_EQ(rc->maps[2].currentRaceId, c.current);
    }
}

// The repair looks for a locked map whose predecessor is finished and sets it to 0, in memory and
// in the store. Here Desert stands at 3 of 3, so Winter opens; Winter itself is then at 0, not
// finished, and City stays at -1.
TEST_F(RacingControllerTest, TheOneTimeRepairOpensAStuckMapOnlyAtTheFirstWakeUp) {
    prefs().setInt(progressKey(LevelType::Village), 3);
    prefs().setInt(progressKey(LevelType::Desert), 3);  // Desert complete, Winter locked
    RacingController* rc = make();
    ASSERT_NE(rc, nullptr);
    EXPECT_EQ(rc->maps[2].lastRaceId, 0);
    EXPECT_EQ(rc->maps[2].currentRaceId, 0);
    EXPECT_EQ(stored(LevelType::Winter), 0);
    EXPECT_EQ(rc->maps[3].lastRaceId, -1) << "the pass opens one map after a finished one, no further";
    EXPECT_TRUE(prefs().getBool("RacesCorrected", false));

    // The same stuck state one map later, but RacesCorrected is set by now, so the new launch
    // leaves City locked and writes no key for it.
    prefs().setInt(progressKey(LevelType::Winter), 3);  // now Winter complete, City locked
    rc = relaunch();
    ASSERT_NE(rc, nullptr);
    EXPECT_EQ(rc->maps[3].lastRaceId, -1);
    EXPECT_FALSE(prefs().hasKey(progressKey(LevelType::City)));
}

// Desert at 2 still has its last race to win, so Winter stays at -1. The flag is set all the same:
// the single pass is used up even when it opens nothing.
TEST_F(RacingControllerTest, TheRepairLeavesAMapLockedWhenTheOneBeforeIsUnfinished) {
    prefs().setInt(progressKey(LevelType::Desert), 2);
    RacingController* rc = make();
    ASSERT_NE(rc, nullptr);
    for (size_t m = 2; m < kChain.size(); ++m) EXPECT_EQ(rc->maps[m].lastRaceId, -1) << m;
    EXPECT_TRUE(prefs().getBool("RacesCorrected", false));
}

// The step from City2 (position 5) to Desert2 (position 6) does not depend on RacesCorrected,
// which is set here beforehand to keep the general repair out.
TEST_F(RacingControllerTest, AFinishedCity2OpensDesert2AtEveryWakeUp) {
    prefs().setBool("RacesCorrected", true);
    prefs().setInt(progressKey(LevelType::City2), 3);
    RacingController* rc = make();
    ASSERT_NE(rc, nullptr);
    EXPECT_EQ(rc->maps[6].lastRaceId, 0);
    EXPECT_EQ(stored(LevelType::Desert2), 0);

    prefs().deleteKey(progressKey(LevelType::Desert2));  // a restore put back an older snapshot
    rc = relaunch();
    ASSERT_NE(rc, nullptr);
    EXPECT_EQ(rc->maps[6].lastRaceId, 0);

    // The counter-check: with City2 at 2 of 3 the same wake-up must leave Desert2 at -1.
    prefs().deleteKey(progressKey(LevelType::Desert2));
    prefs().setInt(progressKey(LevelType::City2), 2);
    rc = relaunch();
    ASSERT_NE(rc, nullptr);
    EXPECT_EQ(rc->maps[6].lastRaceId, -1);
}

// currentRace() chooses its source by currentRacingType: the daily list, the customized race,
// nothing for RewardRacing, and for OnlineRacing the race selected on the current map.
TEST_F(RacingControllerTest, CurrentRaceFollowsTheRacingType) {
    RacingController* rc = make();
    ASSERT_NE(rc, nullptr);
    rc->currentRacingType = RacingType::DailyRacing;
    // Bonus days count from 1, so day 3 is index 2 of dailyRaces.
    rc->currentBonusDay = 3;
    ASSERT_NE(rc->currentRace(), nullptr);
    EXPECT_EQ(rc->currentRace(), &rc->dailyRaces[2]);
    EXPECT_EQ(rc->currentRace()->prizeCoin, 300);

    rc->currentRacingType = RacingType::Customized;
    EXPECT_EQ(rc->currentRace(), &rc->customizedRace);
    rc->currentRacingType = RacingType::RewardRacing;
    EXPECT_EQ(rc->currentRace(), nullptr);
    rc->currentRacingType = RacingType::OnlineRacing;
    EXPECT_EQ(rc->currentRace(), &rc->maps[0].races[0]);
}

TEST_F(RacingControllerTest, OutOfRangeLookUpsAnswerNothingWithALogLine) {
    RacingController* rc = make();
    ASSERT_NE(rc, nullptr);
    // Three races have ids 0 to 2, so -1 and 3 are the nearest misses on either side. The daily
    // loop below does the same for days 1 to 6 with 0 and 7.
    for (int id : {-1, 3, 1000}) {
        // The log is emptied on each round, so a line from an earlier id cannot satisfy the check.
        engine::Debug::clear();
        EXPECT_EQ(rc->getRaceData(id), nullptr) << id;
        EXPECT_TRUE(engine::Debug::contains("no race " + std::to_string(id) + " on Village")) << id;
    }
    rc->currentRacingType = RacingType::DailyRacing;
    for (int day : {0, 7, -3}) {
        engine::Debug::clear();
        rc->currentBonusDay = day;
        EXPECT_EQ(rc->currentRace(), nullptr) << day;
        EXPECT_TRUE(engine::Debug::contains("no daily race for bonus day " + std::to_string(day))) << day;
    }
    rc->currentRacingType = RacingType::NormalRacing;
    rc->maps[0].currentRaceId = 5;
    EXPECT_EQ(rc->currentRace(), nullptr);

    engine::Debug::clear();
    // Positions end at 6. A refused position leaves the current map as it was instead of clearing
    // it.
    rc->setCurrentMap(7);
    EXPECT_EQ(rc->currentMapId, 0);
    EXPECT_TRUE(engine::Debug::contains("no map at position 7"));

    // Setting the field directly goes round the check in setCurrentMap, so each lookup, and the
    // win as well, has to cope with a bad position by itself.
    rc->currentMapId = 9;
    EXPECT_EQ(rc->currentMap(), nullptr);
    EXPECT_EQ(rc->currentRace(), nullptr);
    EXPECT_EQ(rc->getRaceData(0), nullptr);
    EXPECT_FALSE(rc->setToNextRace());
}

// With no race to win, setToNextRace must neither advance Village nor open Desert. Village's 0 is
// merely its starting value in memory, which is why no key for it may appear in the store. The
// flag set first keeps the repair out of the result.
TEST_F(RacingControllerTest, AMapWithoutRacesKeepsItsProgressOnAWin) {
    prefs().setBool("RacesCorrected", true);
    RacingController* rc = make({0, 3, 3, 3, 3, 3, 3});
    ASSERT_NE(rc, nullptr);
    EXPECT_EQ(rc->currentRace(), nullptr);
    engine::Debug::clear();
    EXPECT_FALSE(rc->setToNextRace());
    EXPECT_EQ(rc->maps[0].lastRaceId, 0);
    EXPECT_EQ(rc->maps[1].lastRaceId, -1);
    EXPECT_FALSE(prefs().hasKey(progressKey(LevelType::Village)));
    EXPECT_TRUE(engine::Debug::contains("has no races"));
}

TEST_F(RacingControllerTest, LookUpsByKindAndLabel) {
    RacingController* rc = make();
    ASSERT_NE(rc, nullptr);
    for (size_t i = 0; i < kChain.size(); ++i) EXPECT_EQ(rc->getMapFromLevelType(kChain[i]), &rc->maps[i]);
    ASSERT_NE(rc->getPlayerData(), nullptr);
    EXPECT_EQ(rc->getPlayerData(), &rc->racers[0]);
    ASSERT_NE(rc->getRacerDataFromName(RacerLabels::Racer1), nullptr);
    EXPECT_EQ(rc->getRacerDataFromName(RacerLabels::Racer1)->vehicleName, "bike02");
    // Racer7 is a valid label without an entry in this catalogue, so the lookup answers null.
    EXPECT_EQ(rc->getRacerDataFromName(RacerLabels::Racer7), nullptr);

    // Shortens the list so that a valid level type has no map behind it.
    rc->maps.pop_back();
    EXPECT_EQ(rc->getMapFromLevelType(LevelType::Desert2), nullptr);
}

TEST_F(RacingControllerTest, TheChainEndsAtDesert2) {
    // Follows the links one by one until nextMapInChain gives an empty result after Desert2.
    // Comparing the whole walk also catches a skipped or swapped map.
    std::vector<LevelType> walked{LevelType::Village};
    while (auto next = RacingController::nextMapInChain(walked.back())) walked.push_back(*next);
    EXPECT_EQ(walked, std::vector<LevelType>(kChain.begin(), kChain.end()));
}

TEST_F(RacingControllerTest, OneCatalogueSurvivesSceneLoadsAndALaterCopyRemovesItself) {
    useScratchAssets();
    writeAsset("scenes/menu.json", R"({"objects": [{"name": "Menu"}]})");
    RacingController* first = make();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(RacingController::instance(), first);
    // A handle turns false once its object is destroyed, so after the scene load it can be asked
    // whether the controller still lives, which a raw pointer cannot tell.
    engine::Handle<RacingController> firstHandle(first);

    // Progress that a running repair would act on.
    prefs().deleteKey("RacesCorrected");
    prefs().setInt(progressKey(LevelType::Desert), 3);
    // Uses build() because the object's own destroyed state is the thing to check. Desert is at 3
    // and the flag is gone, so a copy that ran its wake-up would leave both RacesCorrected and a
    // Winter key behind.
    engine::GameObject* second = build(catalogueJson({3, 3, 3, 3, 3, 3, 3}, 6));
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->isDestroyed());
    EXPECT_FALSE(prefs().hasKey("RacesCorrected")) << "the later copy ran nothing";
    EXPECT_FALSE(prefs().hasKey(progressKey(LevelType::Winter)));
    // Looks again a frame later, so that the removal of the copy is shown not to have taken the
    // instance with it.
    step();
    EXPECT_EQ(RacingController::instance(), first);

    ASSERT_TRUE(engine::SceneManager::loadSceneNow("menu"));
    step();
    EXPECT_TRUE(firstHandle);
    EXPECT_EQ(RacingController::instance(), first);
}

// A new cursor already carries the Player label, so code that makes one for another racer has to
// set the label itself.
TEST_F(RacingControllerTest, ANewCursorIsEmpty) {
    RacerCursor cursor;
    EXPECT_EQ(cursor.label, RacerLabels::Player);
    EXPECT_FALSE(cursor.cursorGroup);
    EXPECT_FALSE(cursor.eliminated || cursor.raceEnded);
    EXPECT_EQ(cursor.finalPos, 0);
    EXPECT_TRUE(cursor.name.empty());
}

// One edit to a good catalogue. The path starts at the component, not at the document root, and
// error is a piece of the expected message, not all of it.
struct BadData {
    const char* name;
    const char* path;  // JSON pointer into the catalogue component
    Json value;
    const char* error;
};
void PrintTo(const BadData& c, std::ostream* os) { *os << c.name; }

class RaceDataReadTest : public RacingControllerTest, public ::testing::WithParamInterface<BadData> {};

// Content mistakes fail at load with the place named, instead of a race with silent defaults.
TEST_P(RaceDataReadTest, RejectsBadContent) {
    const BadData& c = GetParam();
    Json doc = catalogueJson({3, 3, 3, 3, 3, 3, 3}, 6);
    // Writing through a JSON pointer replaces a value or adds a key that is not there yet. That is
    // how an unknown field such as prize gets into a race that is otherwise correct.
    doc["/template/components/0"_json_pointer][Json::json_pointer(c.path)] = c.value;
    std::string file = "Data/BadCatalogue.json";
    useScratchAssets();
    writeAsset(file, doc.dump());
    std::string error;
    // The validator is given the full path, while writeAsset above takes the path relative to the
    // scratch folder.
    EXPECT_FALSE(engine::SceneManager::validateFile(scratchAssets() + "/" + file, error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
}

// The cases cover unknown fields, unknown enum names, picture paths that lead to no picture, and
// text in place of a number. The first one also requires the index in the message, races[1], so
// that the author of the data can find the entry.
INSTANTIATE_TEST_SUITE_P(
    Cases, RaceDataReadTest,
    ::testing::Values(
        BadData{"UnknownRaceField", "/maps/0/races/1/prize", 100, "races[1].prize"},
        BadData{"UnknownMode", "/maps/2/races/0/raceMode", "Drift", "unknown member 'Drift'"},
        BadData{"UnknownRacer", "/maps/0/races/0/racers/0", "Racer21", "unknown member 'Racer21'"},
        BadData{"MissingStarsPicture", "/racers/1/stars", "Racers/Stars/none", "Racers/Stars/none"},
        BadData{"MissingAvatarPicture", "/racers/1/avatar", Json{{"name", "X"}, {"avatar", "Racers/Avatars/none"}},
                "Racers/Avatars/none"},
        BadData{"UnknownAvatarField", "/racers/1/avatar", Json{{"nickname", "X"}}, "nickname"},
        BadData{"TextForDistance", "/dailyRaces/0/distance", "far", "expected a number"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
