/*
 * Checks the table of 100 missions and the manager that owns it: rules, prizes, titles, look-up by
 * id, collected flags and survival across scene loads. A second fixture then plays the race's
 * part. It writes figures into GameController's static fields and calls the feed hook that the
 * manager installs; the manager copies them into the current mission's rules, reports figures for
 * the bar and announces a decision through two callbacks. Those callbacks record into vectors
 * which the tests compare. The last test lets the race scene do the feeding itself.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "shell/ApplicationController.h"
#include "core/DataController.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/Scene.h"
#include "race/CarController.h"
#include "race/GameController.h"
#include "race/RaceHooks.h"
#include "race/TrafficController.h"
#include "race_ui/Mission.h"
#include "support/EngineFixture.h"

namespace {
using RuleType = MissionsManager::RuleType;
using MissionStatus = MissionsManager::MissionStatus;
using MissionType = MissionsManager::MissionType;
using Stat = std::pair<std::string, int32_t>;

// The golden file is found from the parent of the asset directory. The macro must not end in a
// slash, because parent_path() would then only strip the slash and the path would point inside the
// assets.
const std::filesystem::path kGolden = std::filesystem::path(VANTORIA_ASSET_DIR).parent_path() / "tests" / "race_ui" / "golden" / "missions.txt";

// Writes the rules as "type:target" pairs joined by semicolons, in the order the mission holds
// them. Mission 8 gives "2:1;7:5;4:1". Comparisons with this text therefore fail on a changed
// order as well as on a changed number.
std::string ruleString(const Mission& m) {
    std::string out;
    for (const auto& [type, target] : m.GetRules().GetRulesArray())
        out += (out.empty() ? "" : ";") + std::to_string(toInt(type)) + ":" + std::to_string(target);
    return out;
}

// The same pairs with the rule's name in place of its number, separated by spaces, so that a
// difference in the golden file can be read without looking up the enum.
std::string ruleNames(const Mission& m) {
    std::string out;
    for (const auto& [type, target] : m.GetRules().GetRulesArray())
        out += (out.empty() ? "" : " ") + enumName(type) + "=" + std::to_string(target);
    return out;
}

// Builds the whole golden text: a header line, then one line per mission in table order. The
// comparison is exact, so a change to a separator or the header here needs the golden file
// rewritten too.
std::string tableText(const std::vector<Mission>& missions) {
    std::ostringstream out;
    out << "# id | level | type | mapType | prizeType | prizeValue | rules | rule names | title\n";
    for (const Mission& m : missions)
        out << m.id << " | " << m.level << " | " << enumName(m.type) << "(" << toInt(m.type) << ") | "
            << enumName(m.mapType) << " | " << enumName(m.prizeType) << " | " << m.prizeValue << " | "
            << ruleString(m) << " | " << ruleNames(m) << " | " << m.title << "\n";
    return out.str();
}

class MissionsManagerTest : public testsupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        DataController::resetInstance();
    }

    // The mission table is ready as soon as AddComponent returns, so callers read it without a
    // step. Preferences and language that should shape the table must be set before this call.
    static MissionsManager* make(const std::string& name = "MissionsManager") {
        return engine::GameObject::create(name)->AddComponent<MissionsManager>();
    }
    static engine::PreferenceStore& prefs() { return engine::PlayerPrefs::store(); }
    static void setCurrent(int32_t id) { DataController::instance()->setCurrentMissionId(id); }
};

TEST_F(MissionsManagerTest, TableMatchesTheGoldenFile) {
    MissionsManager* mm = make();
    ASSERT_EQ(mm->missions.size(), 100u);
    const std::string actual = tableText(mm->missions);
    // Only the exact value "1" rewrites the file. That run then ends as skipped, not passed, since
    // comparing the table with a file just made from it would prove nothing.
    const char* update = std::getenv("VANTORIA_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        std::filesystem::create_directories(kGolden.parent_path());
        // Binary mode here and in the read below keeps line ends as they are, so the text matches
        // byte for byte on every platform. The temporary stream closes at the end of the
        // statement.
        std::ofstream(kGolden, std::ios::binary) << actual;
        GTEST_SKIP() << "rewrote " << kGolden;
    }
    std::ifstream in(kGolden, std::ios::binary);
    ASSERT_TRUE(in) << "missing " << kGolden << "; run with VANTORIA_UPDATE_GOLDEN=1 to write it";
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(actual, expected.str()) << "run with VANTORIA_UPDATE_GOLDEN=1 to rewrite " << kGolden;
}

// The first 99 missions are nine rounds of the same eleven kinds. For an id, r is the round
// counted from 1 and kind is the place within it, counted from 0. Mission 93 gives r = 92 / 11 + 1
// = 9 and kind = 92 % 11 = 4, so its rule is "6:" followed by 4 * 9 = 36. Mission 100 would open a
// tenth round but has a type of its own and leaves the loop early.
TEST_F(MissionsManagerTest, EveryMissionFollowsItsCycleAndKind) {
    // Indexed by kind, in step with the list of rules below; the two must be kept in the same
    // order.
    const std::vector<MissionType> kindTypes{MissionType::Mission2, MissionType::Mission3, MissionType::Mission1,
                                             MissionType::Mission5, MissionType::Mission6, MissionType::Mission9,
                                             MissionType::Mission7, MissionType::Mission8, MissionType::Mission4,
                                             MissionType::Mission17, MissionType::Mission18};
    MissionsManager* mm = make();
    for (int32_t id = 1; id <= 100; ++id) {
        SCOPED_TRACE("mission " + std::to_string(id));
        const Mission& m = mm->missions[static_cast<size_t>(id - 1)];
        EXPECT_EQ(m.id, id);
        EXPECT_EQ(m.level, 0);
        EXPECT_EQ(m.mapType, LevelType::Village);
        EXPECT_EQ(m.prizeType, PrizeTypes::Coin);
        EXPECT_GT(m.prizeValue, 0);
        // A brace left in a title would mean that a placeholder was not filled.
        EXPECT_EQ(m.title.find('{'), std::string::npos) << m.title;
        if (id == 100) {
            EXPECT_EQ(m.type, MissionType::Mission1);
            continue;
        }
        const int32_t r = (id - 1) / 11 + 1;
        const size_t kind = static_cast<size_t>((id - 1) % 11);
        EXPECT_EQ(m.type, kindTypes[kind]);
        // Targets grow with the round, each kind at its own pace: the ninth entry gives 10000
        // points in round 1 and 8000 + 2000 * 9 = 26000 in round 9. The eighth has three rules, of
        // which only the middle one grows.
        const std::vector<std::string> rules{"5:" + std::to_string(r),
                                             "8:" + std::to_string(r),
                                             "7:" + std::to_string(r + 3),
                                             "1:" + std::to_string(r),
                                             "6:" + std::to_string(4 * r),
                                             "",  // score by cycle, checked below
                                             "9:" + std::to_string(r),
                                             "2:1;7:" + std::to_string(r + 4) + ";4:1",
                                             "0:" + std::to_string(8000 + 2000 * r),
                                             "10:" + std::to_string(r),
                                             "11:" + std::to_string(r + 1)};
        // Kind 5 is left out because its score does not grow evenly. The named missions in the
        // next test hold five of its rounds: 5000, 9000, 10000, 12000 and 16000 points in rounds
        // 1, 5, 6, 7 and 9.
        if (kind != 5) EXPECT_EQ(ruleString(m), rules[kind]);
        // Only the reverse-lane missions are ridden on a two-way road.
        EXPECT_EQ(m.GetRules().IsRuleExist(RuleType::WrongLaneTime), kind == 4);
    }
}

// Fixed values for single missions, as opposed to the formulas above. They cover the prizes, which
// follow no formula in these tests, and the titles in which the rule targets are filled in.
TEST_F(MissionsManagerTest, NamedMissionsOfTheChain) {
    struct Case {
        int32_t id;
        const char* rules;
        int32_t prize;
        const char* title;
    };
    const std::vector<Case> cases{
        {1, "5:1", 1000, "Ride 1 km"},
        {6, "2:1;0:5000;3:1", 1750, "Reach 5000 score points in 1 minutes without using nitro"},
        {7, "9:1", 1850, "Near miss 1 police cars at high speed"},
        {8, "2:1;7:5;4:1", 2000, "Near miss 5 cars in 1 minutes at high speed without using brake"},
        {50, "2:1;0:9000;3:1", 25700, "Reach 9000 score points in 1 minutes without using nitro"},
        {61, "2:1;0:10000;3:1", 30890, "Reach 10000 score points in 1 minutes without using nitro"},
        {72, "2:1;0:12000;3:1", 34500, "Reach 12000 score points in 1 minutes without using nitro"},
        {73, "9:7", 34350, "Near miss 7 police cars at high speed"},
        {76, "10:7", 35400, "Eliminate 7 police cars"},
        {77, "11:8", 35200, "Near miss 8 vehicles while on wheelie"},
        {93, "6:36", 44400, "Ride 36 total of seconds at reverse lane"},
        {94, "2:1;0:16000;3:1", 46500, "Reach 16000 score points in 1 minutes without using nitro"},
        {97, "0:26000", 48100, "Reach 26000 score points"},
        {99, "11:10", 50000, "Near miss 10 vehicles while on wheelie"},
        {100, "7:29", 52000, "Near miss 29 cars at high speed"},
    };
    MissionsManager* mm = make();
    for (const Case& c : cases) {
        SCOPED_TRACE("mission " + std::to_string(c.id));
        Mission* m = mm->GetMissionById(c.id);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(ruleString(*m), c.rules);
        EXPECT_EQ(m->prizeValue, c.prize);
        EXPECT_EQ(m->title, c.title);
    }
    // Prizes do not rise with every mission. These two dips are expected: 34350 after 34500, and
    // 35200 after 35400.
    EXPECT_LT(mm->GetMissionById(73)->prizeValue, mm->GetMissionById(72)->prizeValue);
    EXPECT_LT(mm->GetMissionById(77)->prizeValue, mm->GetMissionById(76)->prizeValue);
}

// Ids are valid from 1 to 100 and anything else gives null, so callers must check. Comparing
// pointers shows that both look-ups return the manager's own entry and not a copy.
TEST_F(MissionsManagerTest, MissionsByIdAndTheCurrentMission) {
    MissionsManager* mm = make();
    for (int32_t id : {-1, 0, 101, 1000}) EXPECT_EQ(mm->GetMissionById(id), nullptr) << id;
    for (int32_t id : {1, 42, 100}) {
        ASSERT_NE(mm->GetMissionById(id), nullptr);
        EXPECT_EQ(mm->GetMissionById(id)->id, id);
    }
    EXPECT_EQ(mm->GetCurrentMission(), mm->GetMissionById(1)) << "a new player is on mission 1";
    for (int32_t id : {7, 100}) {
        setCurrent(id);
        EXPECT_EQ(mm->GetCurrentMission(), mm->GetMissionById(id)) << id;
    }
    // 101 is the id after the last mission is won; zero and negative ids are treated the same way,
    // with no current mission.
    for (int32_t id : {101, 0, -3}) {
        setCurrent(id);
        EXPECT_EQ(mm->GetCurrentMission(), nullptr) << id;
    }
}

TEST_F(MissionsManagerTest, OneManagerSurvivesSceneLoads) {
    // The scratch assets let the test write two small scenes of its own, one with a manager in it
    // and one without.
    useScratchAssets();
    DataController::resetInstance();
    writeAsset("scenes/missions.json",
               R"({"objects": [{"name": "MissionsManager", "components": [{"type": "MissionsManager"}]}]})");
    writeAsset("scenes/other.json", R"({"objects": [{"name": "Other"}]})");

    ASSERT_TRUE(engine::SceneManager::loadSceneNow("missions"));
    MissionsManager* first = MissionsManager::instance();
    ASSERT_NE(first, nullptr);
    engine::Handle<MissionsManager> kept(first);
    // The changed title marks this table. If a later load built the table anew, the marker would
    // be gone.
    first->GetMissionById(1)->title = "kept across loads";

    ASSERT_TRUE(engine::SceneManager::loadSceneNow("other"));
    step();
    // The handle turns false when its object is destroyed, so this shows that the manager itself
    // lived on, not merely that some manager can be found.
    ASSERT_TRUE(kept);
    EXPECT_EQ(MissionsManager::instance(), first);

    // Loading the first scene again brings in a second manager, which has to give way to the one
    // already there. The step lets its removal complete before the managers are counted.
    ASSERT_TRUE(engine::SceneManager::loadSceneNow("missions"));
    step();
    EXPECT_EQ(MissionsManager::instance(), first);
    EXPECT_EQ(engine::FindObjectsOfType<MissionsManager>().size(), 1u);
    EXPECT_EQ(first->GetMissionById(1)->title, "kept across loads");
}

TEST_F(MissionsManagerTest, LaterCopyRemovesItselfAndLeavesTheFirst) {
    MissionsManager* first = make("first");
    MissionsManager* second = make("second");
    // The handle is already false when make() has returned, so the second pointer must not be
    // used. The object that carried the component is looked up only after a step.
    engine::Handle<MissionsManager> later(second);
    EXPECT_EQ(MissionsManager::instance(), first);
    EXPECT_FALSE(later);
    step();
    EXPECT_EQ(engine::GameObject::Find("second"), nullptr);
    EXPECT_EQ(MissionsManager::instance(), first);
}

TEST_F(MissionsManagerTest, InstanceIsFoundWhenNoneIsRecorded) {
    MissionsManager* mm = make();
    // Forgets the recorded instance while the manager still exists, so instance() has to find it
    // among the live objects.
    MissionsManager::resetStatics();
    EXPECT_EQ(MissionsManager::instance(), mm);
}

TEST_F(MissionsManagerTest, CollectedFlagsLiveUnderMissCollectKeys) {
    MissionsManager* mm = make();
    Mission* m = mm->GetMissionById(7);
    EXPECT_FALSE(m->isCollected());
    EXPECT_FALSE(prefs().hasKey("missCollect7")) << "building the table writes nothing for an uncollected mission";
    m->setIsCollected(true);
    EXPECT_TRUE(prefs().getBool("missCollect7", false));
    EXPECT_TRUE(m->isCollected());
    // Mission 70 shares its first digit with mission 7, so this shows that the flags are kept
    // apart by the full id.
    EXPECT_FALSE(mm->GetMissionById(70)->isCollected());
}

TEST_F(MissionsManagerTest, StartKeepsRestoredFlagsAndCarriesOverCollectedRewards) {
    // These are written before make(), because the flags are carried over while the table is being
    // built. A true "miss_" key is copied to the "missCollect" key of the same id, a false one
    // leaves the mission uncollected, and mission 10 has no key of either sort.
    prefs().setBool("missCollect5", true);  // written by a cloud restore
    prefs().setBool("miss_8", true);
    prefs().setBool("miss_9", false);
    MissionsManager* mm = make();
    EXPECT_TRUE(mm->GetMissionById(5)->isCollected());
    EXPECT_TRUE(mm->GetMissionById(8)->isCollected());
    EXPECT_TRUE(prefs().getBool("missCollect8", false));
    EXPECT_FALSE(mm->GetMissionById(9)->isCollected());
    EXPECT_FALSE(mm->GetMissionById(10)->isCollected());
}

TEST_F(MissionsManagerTest, TitlesFollowTheLanguageAndFallBackPerTerm) {
    // Languages of the test's own: English without mission texts, a German with one empty
    // text, and a sparse one.
    useScratchAssets();
    DataController::resetInstance();
    writeAsset("Localization/languages.json", R"({"languages": ["en", "de", "xx"]})");
    writeAsset("Localization/en.json", R"({"language": "en", "name": "English", "terms": {}})");
    writeAsset("Localization/de.json", R"({"language": "de", "name": "Deutsch", "terms": {
        "mission9": "Erreiche {0} Punkte in {2} Minuten ohne Nitro", "mission2": "Fahre {5} km", "mission3": ""}})");
    writeAsset("Localization/xx.json",
               R"({"language": "xx", "name": "Sparse", "terms": {"mission2": "Ride {5} kilometres"}})");
    // The language is chosen before the manager exists, so the titles come out in it from the
    // start. After a later change of language, RetranslateMissions() has to be called.
    ASSERT_TRUE(engine::Localization::setCurrent("de"));
    MissionsManager* mm = make();
    // Placeholder numbers are rule numbers, not positions. Mission 6 has the rules
    // "2:1;0:5000;3:1", so {0} becomes 5000 and {2} becomes 1. The term is chosen by mission type,
    // here "mission9", not by id.
    EXPECT_EQ(mm->GetMissionById(6)->title, "Erreiche 5000 Punkte in 1 Minuten ohne Nitro");
    // Mission 12 opens the second round, so it uses the same term as mission 1 with a target of 2.
    EXPECT_EQ(mm->GetMissionById(12)->title, "Fahre 2 km");
    EXPECT_EQ(mm->GetMissionById(2)->title, "Near miss 1 buses at high speed") << "an empty text is no translation";
    EXPECT_EQ(mm->GetMissionById(9)->title, "Reach 10000 score points") << "a missing term";

    ASSERT_TRUE(engine::Localization::setCurrent("xx"));
    mm->RetranslateMissions();
    EXPECT_EQ(mm->GetMissionById(6)->title, "Reach 5000 score points in 1 minutes without using nitro")
        << "a language without the term shows the fallback, not the previous language";
    EXPECT_EQ(mm->GetMissionById(1)->title, "Ride 1 kilometres");

    ASSERT_TRUE(engine::Localization::setCurrent("en"));
    mm->RetranslateMissions();
    EXPECT_EQ(mm->GetMissionById(1)->title, "Ride 1 km") << "a look-up that echoes the term has no text";
}

// The race's live figures for one frame of a mission race.
struct RaceFigures {
    // The order of the fields matters: tests fill them by position, so {30, 5000, false, true}
    // means 30 seconds, 5000 points, no nitro, brake used. Distance is not here because it is read
    // from the bike.
    float elapsed = 0;
    float score = 0;
    bool nitro = false;
    bool brake = false;
    float wrongLane = 0;
    int32_t nearPass = 0;
    int32_t bus = 0;
    int32_t truck = 0;
    int32_t wheelie = 0;
    int32_t police = 0;

    // All ten fields are written each time, so no figure survives from the frame fed before.
    void apply() const {
        GameController::elapsedTimeFromStartGame = elapsed;
        GameController::selfScore = score;
        GameController::isNitroUsed = nitro;
        GameController::isBrakeUsed = brake;
        GameController::finalWrongLaneDuration = wrongLane;
        GameController::finalNearPassCount = nearPass;
        GameController::nearPassBusCount = bus;
        GameController::nearPassTruckCount = truck;
        GameController::nearPassWhileWheelieCount = wheelie;
        GameController::eliminatedPolice = police;
    }
};

class MissionFeedTest : public MissionsManagerTest {
protected:
    // The manager comes first, since it installs the feed hook. The two callbacks then only record
    // what it reports.
    void SetUp() override {
        MissionsManagerTest::SetUp();
        manager = make();
        MissionsManager::setMissionStats = [this](const std::string& type, int32_t value) { stats.emplace_back(type, value); };
        MissionsManager::missionDecided = [this](MissionStatus status) { decided.push_back(status); };
    }

    // One frame of the race's feed; answers the decision reported, if any.
    std::optional<MissionStatus> feed(int32_t missionId, const RaceFigures& figures) {
        // Mission and figures must be in place before the hook is called, as it reads both. The
        // recorders are emptied first, so afterwards they hold this frame alone.
        setCurrent(missionId);
        figures.apply();
        stats.clear();
        decided.clear();
        EXPECT_TRUE(RaceHooks::feedMission) << "the manager installs the race's feed";
        if (RaceHooks::feedMission) RaceHooks::feedMission();
        EXPECT_LE(decided.size(), 1u);
        // No value means that the mission is still open after this frame, which is different from
        // Failed.
        return decided.empty() ? std::nullopt : std::optional<MissionStatus>(decided.back());
    }

    MissionsManager* manager = nullptr;
    std::vector<Stat> stats;
    std::vector<MissionStatus> decided;
};

// Fractions are cut off, not rounded, when the race's floats become the rules' whole numbers:
// 4321.9 points count as 4321 and 7.99 seconds as 7. The yes or no figures arrive as 1 or 0.
TEST_F(MissionFeedTest, FiguresArePushedTruncated) {
    RaceFigures f;
    f.elapsed = 12.9f;
    f.score = 4321.9f;
    f.nitro = true;
    f.wrongLane = 7.99f;
    f.nearPass = 6;
    f.bus = 2;
    f.truck = 3;
    feed(6, f);
    const MissionRules& r = manager->GetMissionById(6)->GetRules();
    EXPECT_EQ(r.score, 4321);
    EXPECT_EQ(r.elapsedTime, 12);
    EXPECT_EQ(r.timeLeft, 47) << "60 - 12.9 truncated";
    EXPECT_EQ(r.nitroUsed, 1);
    EXPECT_EQ(r.brakeUsed, 0);
    EXPECT_EQ(r.distance, 0) << "no bike in the race";
    EXPECT_EQ(r.wrongLaneTime, 7);
    EXPECT_EQ(r.totalNearPassCount, 6);
    EXPECT_EQ(r.nearPassBusCount, 2);
    EXPECT_EQ(r.nearPassTruckCount, 3);
    EXPECT_EQ(r.eliminateCopCount, 0);
    EXPECT_EQ(manager->GetMissionById(7)->GetRules().score, 0) << "only the current mission is fed";
}

TEST_F(MissionFeedTest, OneMinuteLimitFailsOnlyBelowZero) {
    struct Case {
        float elapsed;
        std::optional<MissionStatus> expected;
        int32_t shownTimeLeft;
    };
    const std::vector<Case> cases{
        {0.0f, std::nullopt, 60}, {59.9f, std::nullopt, 0}, {60.0f, std::nullopt, 0},
        {60.5f, std::nullopt, 0}, {60.99f, std::nullopt, 0}, {61.0f, MissionStatus::Failed, 0},
        {75.0f, MissionStatus::Failed, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("elapsed " + std::to_string(c.elapsed));
        RaceFigures f;
        f.elapsed = c.elapsed;
        f.score = 100;
        EXPECT_EQ(feed(6, f), c.expected);
        ASSERT_FALSE(stats.empty());
        // At 75 seconds the time left is -15, yet the bar is given 0: the limit applies to what is
        // shown, not to the value that decides.
        EXPECT_EQ(stats.front(), Stat("time_left", c.shownTimeLeft)) << "the bar never shows a negative time";
    }
}

// A broken rule outweighs a reached target within the same frame. With 5000 points and nitro used
// the result is Failed, and the same holds at 61 seconds. A score of 4999.9 is cut to 4999 and
// leaves the mission open.
TEST_F(MissionFeedTest, TimedScoreMissionIsDecidedByTheFrame) {
    struct Case {
        const char* name;
        RaceFigures figures;
        std::optional<MissionStatus> expected;
    };
    const std::vector<Case> cases{
        {"5000 points within the minute", {30, 5000}, MissionStatus::Finished},
        {"4999 points", {30, 4999.9f}, std::nullopt},
        {"nitro used", {30, 200, true}, MissionStatus::Failed},
        {"nitro used in the frame the score came", {30, 5000, true}, MissionStatus::Failed},
        {"time ran out in the frame the score came", {61, 5000}, MissionStatus::Failed},
        {"braking is allowed here", {30, 5000, false, true}, MissionStatus::Finished},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(feed(6, c.figures), c.expected);
    }
}

// Mission 4 asks for one minute of riding, so time is its target and not its limit. The figure
// sent as "time_left" is here the time ridden, 59 after 59.99 seconds, whereas the timed missions
// send what remains.
TEST_F(MissionFeedTest, RideForMinutesFinishesAtSixtySeconds) {
    RaceFigures f;
    f.elapsed = 59.99f;
    EXPECT_EQ(feed(4, f), std::nullopt);
    EXPECT_EQ(stats, std::vector<Stat>({{"time_left", 59}}));
    f.elapsed = 60.0f;
    EXPECT_EQ(feed(4, f), MissionStatus::Finished);
}

// The distance is the bike's stored total plus its current z, in metres, against a target in
// kilometres. 2000 + 999.5 is just short of 3 km and 2000 + 1000 reaches it; 2900 + 100 shows that
// only the sum counts.
TEST_F(MissionFeedTest, DistanceIsTheBikesMetresRidden) {
    engine::GameObject* go = engine::GameObject::create("bike");
    CarController* bike = go->AddComponent<CarController>();
    // The feed reads the bike through this static handle; without a bike the distance stays 0.
    GameController::carController.reset(bike);
    setCurrent(23);  // Ride 3 km
    ASSERT_EQ(ruleString(*manager->GetCurrentMission()), "5:3");
    struct Case {
        float total;
        float z;
        std::optional<MissionStatus> expected;
    };
    for (const Case& c : std::vector<Case>{{2000, 999.5f, std::nullopt}, {2000, 1000, MissionStatus::Finished},
                                           {2900, 100, MissionStatus::Finished}, {0, 2999.9f, std::nullopt}}) {
        SCOPED_TRACE(std::to_string(c.total) + " + " + std::to_string(c.z));
        bike->totalDistance = c.total;
        go->transform().setLocalPosition({0, 0, c.z});
        EXPECT_EQ(feed(23, {}), c.expected);
    }
    EXPECT_TRUE(stats.empty()) << "distance shows nothing on the bar";
}

// Each count has a different value, so a wrong source would show at once: "near_pass" carries 4
// buses for mission 2, all 11 passes for mission 3, 5 for mission 7 from the truck count, and 6
// passes on a wheelie for mission 11. Figures appear in rule order. Score, distance, nitro and
// brake rules send nothing, which is why missions 1 and 9 are empty.
TEST_F(MissionFeedTest, EachRuleShowsItsFigureOnTheBar) {
    RaceFigures f;
    f.elapsed = 20.4f;
    f.wrongLane = 9.7f;
    f.nearPass = 11;
    f.bus = 4;
    f.truck = 5;
    f.wheelie = 6;
    f.police = 2;
    struct Case {
        int32_t mission;
        std::vector<Stat> expected;
    };
    const std::vector<Case> cases{
        {1, {}},
        {2, {{"near_pass", 4}}},
        {3, {{"near_pass", 11}}},
        {4, {{"time_left", 20}}},
        {5, {{"wrong_lane_time", 9}}},
        {6, {{"time_left", 39}}},
        {7, {{"near_pass", 5}}},
        {8, {{"time_left", 39}, {"near_pass", 11}}},
        {9, {}},
        {10, {{"eliminate_police", 2}}},
        {11, {{"near_pass", 6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mission " + std::to_string(c.mission));
        feed(c.mission, f);
        EXPECT_EQ(stats, c.expected);
    }
}

// Each mission is fed twice, first just short of its target and then exactly on it. One feed must
// leave it open and the next must win it.
TEST_F(MissionFeedTest, EachKindIsWonByItsOwnFigure) {
    struct Case {
        int32_t mission;
        RaceFigures under;
        RaceFigures met;
    };
    RaceFigures base;
    base.elapsed = 10;
    // Works on a copy of the base figures, so a change made for one case never reaches another.
    auto with = [base](auto change) {
        RaceFigures f = base;
        change(f);
        return f;
    };
    const std::vector<Case> cases{
        {2, with([](RaceFigures& f) { f.bus = 0; }), with([](RaceFigures& f) { f.bus = 1; })},
        {3, with([](RaceFigures& f) { f.nearPass = 3; }), with([](RaceFigures& f) { f.nearPass = 4; })},
        {5, with([](RaceFigures& f) { f.wrongLane = 3.99f; }), with([](RaceFigures& f) { f.wrongLane = 4; })},
        {7, with([](RaceFigures& f) { f.nearPass = 9; }), with([](RaceFigures& f) { f.truck = 1; })},
        {9, with([](RaceFigures& f) { f.score = 9999.9f; }), with([](RaceFigures& f) { f.score = 10000; })},
        {10, with([](RaceFigures& f) { f.police = 0; }), with([](RaceFigures& f) { f.police = 1; })},
        {11, with([](RaceFigures& f) { f.wheelie = 1; }), with([](RaceFigures& f) { f.wheelie = 2; })},
        {100, with([](RaceFigures& f) { f.nearPass = 28; }), with([](RaceFigures& f) { f.nearPass = 29; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mission " + std::to_string(c.mission));
        EXPECT_EQ(feed(c.mission, c.under), std::nullopt);
        EXPECT_EQ(feed(c.mission, c.met), MissionStatus::Finished);
    }
}

// The five near passes already meet the target, so the brake alone makes the first feed fail. The
// second feed wins because the status is worked out from the current figures and an earlier
// failure is not remembered.
TEST_F(MissionFeedTest, NoBrakeMissionFailsOnTheBrake) {
    RaceFigures f;
    f.elapsed = 5;
    f.nearPass = 5;
    f.brake = true;
    EXPECT_EQ(feed(8, f), MissionStatus::Failed);
    f.brake = false;
    EXPECT_EQ(feed(8, f), MissionStatus::Finished);
}

// Id 101 has no mission, so the feed must leave the whole table alone. Mission 100 is checked
// because it would be the nearest one to fall back on.
TEST_F(MissionFeedTest, NothingHappensWithoutACurrentMission) {
    RaceFigures f;
    f.score = 1e6f;
    EXPECT_EQ(feed(101, f), std::nullopt);
    EXPECT_TRUE(stats.empty());
    EXPECT_EQ(manager->GetMissionById(100)->GetRules().score, 0);
}

// The callbacks are optional. Without them the figures still reach the rules, and the result can
// be asked from GetMissionsStatus().
TEST_F(MissionFeedTest, FeedWithoutSeamsOnlyPushes) {
    MissionsManager::setMissionStats = nullptr;
    MissionsManager::missionDecided = nullptr;
    RaceFigures f;
    f.score = 20000;
    feed(9, f);
    EXPECT_EQ(manager->GetMissionById(9)->GetRules().score, 20000);
    EXPECT_EQ(manager->GetMissionById(9)->GetRules().GetMissionsStatus(), MissionStatus::Finished);
}

// The race reads the current mission through two hooks, one for its id and one for the number of
// its type. The two differ: mission 10 is of type 17 and mission 11 of type 18. With id 101 both
// answer with no value.
TEST_F(MissionFeedTest, RaceAsksWhichMissionIsCurrent) {
    ASSERT_TRUE(RaceHooks::currentMissionId);
    ASSERT_TRUE(TrafficController::currentMissionType);
    struct Case {
        int32_t current;
        std::optional<int32_t> id;
        std::optional<int32_t> type;
    };
    for (const Case& c : std::vector<Case>{{1, 1, 2}, {10, 10, 17}, {11, 11, 18}, {100, 100, 1}, {101, std::nullopt, std::nullopt}}) {
        SCOPED_TRACE(c.current);
        setCurrent(c.current);
        EXPECT_EQ(RaceHooks::currentMissionId(), c.id);
        EXPECT_EQ(TrafficController::currentMissionType(), c.type);
    }
}

// The whole path: the race scene's controller feeds the manager's current mission each frame.
TEST_F(MissionFeedTest, RaceSceneFeedsTheCurrentMission) {
    engine::Instantiate("Data/ApplicationController");
    ASSERT_NE(ApplicationController::instance(), nullptr);
    ApplicationData::currentLevelType = LevelType::Village;
    DataController::instance()->setSelectedGameType(GameType::Missions);
    DataController::instance()->setLastSelectedCarModel("bike01");
    setCurrent(4);  // Ride for 1 minutes
    // The scene loads as the game loads it, without the recorders; they go in after.
    MissionsManager::setMissionStats = nullptr;
    MissionsManager::missionDecided = nullptr;
    ASSERT_TRUE(engine::SceneManager::loadSceneNow("game"));
    step();
    GameController* gc = GameController::instance();
    ASSERT_NE(gc, nullptr);
    // With the traffic off, the minute of riding is left undisturbed and the outcome rests on the
    // clock.
    if (engine::GameObject* traffic = gc->trafficObject()) traffic->SetActive(false);
    ASSERT_EQ(MissionsManager::instance(), manager) << "the manager outlives the scene load";
    // The scene's mission bar takes the figures and the decision; here the feed is measured alone.
    MissionsManager::setMissionStats = [this](const std::string& type, int32_t value) { stats.emplace_back(type, value); };
    // This takes the place of the scene's own callback, so it has to raise isMissionFinished
    // itself. The last check expects no further decision after that.
    MissionsManager::missionDecided = [this, gc](MissionStatus status) {
        decided.push_back(status);
        gc->isMissionFinished = true;
    };
    gc->screenTimerEnded();
    // The cap of 8400 steps ends the test if no decision ever comes.
    ASSERT_TRUE(stepUntil([this] { return !decided.empty(); }, 2 * 60 * 70));
    EXPECT_EQ(decided, std::vector<MissionStatus>{MissionStatus::Finished});
    // The decision must fall within a tenth of a second after the full minute, which also keeps
    // the stored whole seconds at 60.
    EXPECT_GE(GameController::elapsedTimeFromStartGame, 60.0f);
    EXPECT_LT(GameController::elapsedTimeFromStartGame, 60.1f);
    EXPECT_EQ(manager->GetMissionById(4)->GetRules().elapsedTime, 60);
    EXPECT_FALSE(stats.empty());
    EXPECT_EQ(stats.back().first, "time_left");
    step(5);
    EXPECT_EQ(decided.size(), 1u) << "a decided mission is fed no more";
}

}  // namespace
