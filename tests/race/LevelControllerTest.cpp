/*
 * Writes small road themes as JSON into scratch assets, has LevelController built from them and
 * checks the result: the chain of tiles and the lap length, the look for a time of day, sky lights
 * and decorations by quality, and the drifting winter fog. writeTheme describes the theme, make
 * instantiates it, and placements and named read the objects back. Where quality decides what is
 * built, it has to be set before make. The last two suites check the shipped themes instead of
 * scratch ones.
 */
#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Time.h"
#include "race/LocomotiveController.h"
#include "WorldFixture.h"

using engine::Json;

namespace {

// A tile for writeTheme. The entries of next are indices into the same list, with the start tile
// at index 0, and repeat is the number of further copies laid directly after the tile.
struct TileDef {
    std::string name;
    float length;
    int repeat;
    std::vector<int> next;
};

struct Placement {
    std::string name;
    float z;
    // Positions are sums of float lengths, so they count as equal within 0.001. Comparing two
    // vectors uses this operator, which lets a whole road be checked in one expectation.
    bool operator==(const Placement& o) const { return name == o.name && std::fabs(z - o.z) < 1e-3f; }
};

// Lets GoogleTest print a road that does not match in readable form, such as S@-10.
std::ostream& operator<<(std::ostream& os, const Placement& p) { return os << p.name << "@" << p.z; }

// One record per time of day with values that tell them apart.
Json weatherRecords(const std::vector<WeatherType>& times) {
    Json records = Json::array();
    for (WeatherType t : times) {
        // The enum's number picks the fog: 0 gives red, linear and density 0.01, 1 gives green,
        // exponential and 0.02, and higher ones give blue. LevelLookTest repeats these rules to
        // work out its expected values, so both must change together.
        const int i = static_cast<int>(t);
        const std::string n = enumName(t);
        records.push_back({{"name", n},
                           {"weatherType", n},
                           {"skyLight", std::string("Sky/") + n + "Light"},
                           {"skyboxTexture", "Tex/sky_" + n},
                           {"ambientReflection", "Tex/reflection_" + n},
                           {"trafficReflection", "Tex/traffic_" + n},
                           {"lightmapTexture", "Tex/lightmap_" + n},
                           {"lightprobes", "Tex/probes_" + n},
                           {"fogColor", i == 0 ? "#FF0000" : (i == 1 ? "#00FF00" : "#0000FF")},
                           {"fogMode", i == 0 ? "Linear" : "Exponential"},
                           {"fogDensity", 0.01 * (i + 1)},
                           {"ambientColor", i == 0 ? "#808080" : "#202020"}});
    }
    return records;
}

class LevelControllerTest : public WorldFixture {
protected:
    // Quality 3 lies above the limit of 2, so decorations and sky lights are there unless a test
    // lowers it. Tests that do so call setQuality again after this.
    void SetUp() override {
        WorldFixture::SetUp();
        useScratchAssets();
        setQuality(3);
    }

    // Tiles as templates of their own, a theme holding them under "Road", three sky lights.
    void writeTheme(const std::vector<TileDef>& tiles, const std::vector<WeatherType>& times = {WeatherType::Day, WeatherType::Evening, WeatherType::Night},
                    bool withTrain = false) {
        Json road = Json::array();
        for (size_t i = 0; i < tiles.size(); ++i) {
            const TileDef& t = tiles[i];
            // Ground gives the tile its length through the z size of its mesh bounds. street_glow
            // starts on and the nested lamp_halo starts off, so a switch in either direction can
            // be seen at any depth. Glowing is there to show which names must be left alone.
            Json children = Json::array({
                {{"name", "Ground"}, {"components", {{{"type", "MeshFilter"}, {"mesh", {{"bounds", {{"size", {20, 0.1, t.length}}}}}}}}}},
                {{"name", "Details"}},
                {{"name", "street_glow"}},
                {{"name", "Lamp"}, {"children", {{{"name", "lamp_halo"}, {"active", false}}}}},
                {{"name", "Glowing"}},
            });
            // Puts the train into the second tile, so a list with fewer than two tiles gets none.
            // Its glow starts off, which lets a test see it being switched on.
            if (withTrain && i == 1)
                children.push_back({{"name", "Train"},
                                    {"components", {{{"type", "LocomotiveController"}, {"speed", 5}}}},
                                    {"children", {{{"name", "headlight_glow"}, {"active", false}}}}});
            // The tile's index in the list becomes its tileType, the number that the nextTileTypes
            // of other tiles refer to. The order of the list therefore matters as much as its
            // contents.
            Json tile = {{"template",
                          {{"name", t.name},
                           {"components",
                            {{{"type", "LevelTile"},
                              {"tileGround", {{"ref", t.name + "/Ground"}}},
                              {"forHighQuality", {{"ref", t.name + "/Details"}}},
                              {"tileType", static_cast<int>(i)},
                              {"repeat", t.repeat},
                              {"nextTileTypes", t.next}}}},
                           {"children", children}}}};
            writeAsset("Tiles/" + t.name + ".json", tile.dump());
            // The theme holds the tile as a reference to its template, so this path must match the
            // file written just above, without the .json ending.
            road.push_back({{"name", t.name}, {"template", "Tiles/" + t.name}});
        }
        Json sky = Json::array();
        // The sky lights start off, so one found active was switched on by the level.
        for (const char* n : {"DayLight", "EveningLight", "NightLight"}) sky.push_back({{"name", n}, {"active", false}});
        Json theme = {{"template",
                       {{"name", "T"},
                        {"components",
                         {{{"type", "LevelController"},
                           {"roadMaterial", {{"name", "Road/T"}, {"shader", "Road/Plain"}}},
                           {"roadShaderLQ", "Road/LQ"},
                           {"roadCurve", {{"keys", {{{"time", 0}, {"value", 0}}, {{"time", 1}, {"value", 0.5}}}}}},
                           {"weatherDatas", weatherRecords(times)}}}},
                        {"children", {{{"name", "Sky"}, {"children", sky}}, {{"name", "Road"}, {"children", road}}}}}}};
        writeAsset("Theme/T.json", theme.dump());
    }

    // Adds the last log line to the failure message, as that usually tells why loading failed. The
    // expectation does not stop the test, so null can be returned and callers assert on it before
    // use.
    LevelController* make(WeatherType time = WeatherType::Day, LevelType map = LevelType::Village) {
        LevelController* level = makeTheme("Theme/T", map, time);
        EXPECT_NE(level, nullptr) << (engine::Debug::lines().empty() ? "" : engine::Debug::lines().back().text);
        return level;
    }

    // Every tile instance under the level, templates and copies, along the road.
    static std::vector<Placement> placements(LevelController& level) {
        std::vector<Placement> out;
        for (LevelTile* t : level.getTiles()) out.push_back({t->gameObject()->name, t->transform().position().z});
        // Sorts by z alone. Being stable, it leaves tiles at the same z in the order of getTiles.
        std::stable_sort(out.begin(), out.end(), [](const Placement& a, const Placement& b) { return a.z < b.z; });
        return out;
    }

    // Walks the tree depth first with a stack of its own. Inactive objects are found too, which
    // the tests need in order to check lights that are off. Destroyed objects are left out of the
    // result.
    static std::vector<engine::GameObject*> named(engine::GameObject* root, const std::string& name) {
        std::vector<engine::GameObject*> out;
        std::vector<engine::GameObject*> stack{root};
        while (!stack.empty()) {
            engine::GameObject* g = stack.back();
            stack.pop_back();
            if (g->name == name && !g->isDestroyed()) out.push_back(g);
            for (auto& c : g->children()) stack.push_back(c.get());
        }
        return out;
    }
};

struct ChainCase {
    const char* label;
    std::vector<TileDef> tiles;
    float levelLength;
    std::vector<Placement> expected;
    // The start tile's repeat once the road is laid. The second pass writes its limit of 10 back
    // into the tile, so 20 becomes 10 while 3 stays 3.
    int startRepeatAfter;
};
void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.label; }

class TileChainTest : public LevelControllerTest, public ::testing::WithParamInterface<ChainCase> {};

// The first pass lays one lap from z 0, which gives levelLength; one start copy lies behind it,
// and the second pass goes on beyond the lap. In RepeatThree S lies at 0, 10, 20 and 30 and B at
// 40, the lap ends at 40 + 25 = 65, and three more S follow at 65, 75 and 85.
TEST_P(TileChainTest, LaysTheRoadAndMeasuresOneLap) {
    const ChainCase& c = GetParam();
    writeTheme(c.tiles);
    LevelController* level = make();
    ASSERT_NE(level, nullptr);
    EXPECT_FLOAT_EQ(level->levelLength, c.levelLength);
    EXPECT_EQ(placements(*level), c.expected);
    EXPECT_EQ(level->getTiles().size(), c.expected.size());
    LevelTile* start = nullptr;
    // Copies bear the same name as their template but hang directly under the level, while
    // templates stay under "Road". The parent therefore tells the start tile from its copies.
    for (LevelTile* t : level->getTiles())
        if (t->gameObject()->parent() && t->gameObject()->parent()->name == "Road" && t->gameObject()->name == c.tiles[0].name) start = t;
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->repeat, c.startRepeatAfter);
}

// Gives evenly spaced tiles of one name: run("S", -10, 10, 5) lies at -10, 0, 10, 20 and 30. A
// count of 0 gives an empty list.
std::vector<Placement> run(const std::string& name, float from, float length, int count) {
    std::vector<Placement> out;
    for (int i = 0; i < count; ++i) out.push_back({name, from + length * static_cast<float>(i)});
    return out;
}

// Keeps the parts in the order given and does not sort. The road it is compared with is sorted by
// z, so parts have to be listed along the road.
std::vector<Placement> join(std::initializer_list<std::vector<Placement>> parts) {
    std::vector<Placement> out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Chains, TileChainTest,
    ::testing::Values(
        // Start tile repeat 3 → [1]; tile 1 repeat 0 → [0]: levelLength = 4·L0 + L1, then three start copies beyond.
        ChainCase{"RepeatThree", {{"S", 10, 3, {1}}, {"B", 25, 0, {0}}}, 65,
                  join({run("S", -10, 10, 5), {{"B", 40}}, run("S", 65, 10, 3)}), 3},
        // Start tile repeat 20: pass 1 the template and 20 copies, pass 2 at most 10, stored in the tile.
        ChainCase{"RepeatCapped", {{"S", 10, 20, {1}}, {"B", 5, 0, {0}}}, 215,
                  join({run("S", -10, 10, 22), {{"B", 210}}, run("S", 215, 10, 10)}), 10},
        // A tile reached again takes its successors in turn: B leads to C, D, C, D.
        ChainCase{"SuccessorsInTurn",
                  {{"S", 10, 0, {1}}, {"B", 20, 0, {2, 3}}, {"C", 30, 0, {1}}, {"D", 40, 0, {1, 0}}},
                  230,
                  {{"S", -10}, {"S", 0}, {"B", 10}, {"C", 30}, {"B", 60}, {"D", 80}, {"B", 120}, {"C", 140}, {"B", 170}, {"D", 190}, {"S", 230}},
                  0},
        // The start's list gives the second pass its further tiles: here the one entry pass 1 left.
        ChainCase{"SecondPassContinues", {{"S", 10, 1, {1, 2}}, {"B", 20, 0, {0}}, {"C", 5, 2, {0}}}, 40,
                  {{"S", -10}, {"S", 0}, {"S", 10}, {"B", 20}, {"S", 40}, {"C", 50}, {"C", 55}, {"C", 60}}, 1},
        // A lone tile whose list is empty: its template stays at 0 and pass 2 adds copies only.
        ChainCase{"LoneTile", {{"S", 10, 2, {}}}, 30, run("S", -10, 10, 6), 2}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(LevelControllerTest, CopiesAreNamedChildrenOfTheLevelAndStaticScenery) {
    writeTheme({{"S", 10, 3, {1}}, {"B", 25, 0, {0}}});
    LevelController* level = make();
    ASSERT_NE(level, nullptr);
    engine::GameObject* root = level->gameObject();
    int copies = 0;
    for (LevelTile* t : level->getTiles()) {
        EXPECT_TRUE(engine::StaticBatchingUtility::isStatic(t->gameObject())) << t->gameObject()->name;
        EXPECT_FLOAT_EQ(t->transform().position().x, 0);
        EXPECT_FLOAT_EQ(t->transform().position().y, 0);
        // The two templates have "Road" as their parent, so this counts the copies alone.
        if (t->gameObject()->parent() == root) ++copies;
    }
    EXPECT_EQ(copies, 7);  // one behind the start, three in pass 1, three in pass 2
    EXPECT_TRUE(engine::StaticBatchingUtility::isStatic(root));
    EXPECT_EQ(LevelController::instance(), level);
    // A copy's references point into the copy.
    for (LevelTile* t : level->getTiles()) ASSERT_EQ(t->tileGround->gameObject()->parent(), t->gameObject());
}

// The first level finds no length function and installs one that answers 4 * 10 + 25 = 65. The
// second finds a function set from outside and must leave it in place.
TEST_F(LevelControllerTest, PublishesItsLengthToTheRaceCoreUnlessTheCoreSetItsOwn) {
    writeTheme({{"S", 10, 3, {1}}, {"B", 25, 0, {0}}});
    ASSERT_NE(make(), nullptr);
    ASSERT_TRUE(RaceHooks::levelLength);
    EXPECT_FLOAT_EQ(RaceHooks::levelLength(), 65);

    RaceHooks::levelLength = [] { return 1234.0f; };
    ASSERT_NE(make(), nullptr);
    EXPECT_FLOAT_EQ(RaceHooks::levelLength(), 1234);
}

struct BadChain {
    const char* label;
    std::vector<TileDef> tiles;
    const char* logged;
};
void PrintTo(const BadChain& c, std::ostream* os) { *os << c.label; }

class BadTileChainTest : public LevelControllerTest, public ::testing::WithParamInterface<BadChain> {};

// Faulty editor data ends the pass with one line and leaves a usable road; nothing hangs.
TEST_P(BadTileChainTest, EndsThePassWithALogLine) {
    writeTheme(GetParam().tiles);
    LevelController* level = make();
    ASSERT_NE(level, nullptr);
    EXPECT_TRUE(engine::Debug::contains(GetParam().logged)) << GetParam().label;
    // What was laid before the fault still counts, so the lap has a positive length and the race
    // can use the road.
    EXPECT_GT(level->levelLength, 0);
    EXPECT_GE(level->getTiles().size(), 2u);
}

// NeverBack circles between B and C without reaching S. NoSuccessor ends at B, whose list is
// empty. OutOfRange names tile 7 where only indices 0 and 1 exist.
INSTANTIATE_TEST_SUITE_P(
    Faults, BadTileChainTest,
    ::testing::Values(BadChain{"NeverBack", {{"S", 10, 0, {1}}, {"B", 10, 0, {2}}, {"C", 10, 0, {1}}}, "never returns to the start tile"},
                      BadChain{"NoSuccessor", {{"S", 10, 0, {1}}, {"B", 10, 0, {}}}, "has no next tile"},
                      BadChain{"OutOfRange", {{"S", 10, 0, {1}}, {"B", 10, 0, {7}}}, "leads to tile 7, which does not exist"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(LevelControllerTest, TileWithoutGroundHasNoLengthAndIsReported) {
    // Written by hand because writeTheme gives its tiles a Ground. Without a mesh to measure the
    // length is 0, and the repeat of 1 adds nothing to it.
    writeAsset("Tiles/Flat.json", R"({"template":{"name":"Flat","components":[{"type":"LevelTile","repeat":1,"nextTileTypes":[]}]}})");
    // The tile hangs directly under the level here, with no "Road" in between, and is still found.
    // The component has no weatherDatas, which is what the second log line reports.
    writeAsset("Theme/T.json", R"({"template":{"name":"T","components":[{"type":"LevelController"}],
        "children":[{"name":"Flat","template":"Tiles/Flat"}]}})");
    LevelController* level = make();
    ASSERT_NE(level, nullptr);
    EXPECT_FLOAT_EQ(level->levelLength, 0);
    EXPECT_TRUE(engine::Debug::contains("'Flat' has no ground mesh and no length"));
    EXPECT_TRUE(engine::Debug::contains("Level 'T' has no weather records"));
}

// A missing road is logged but does not stop the level from being made; levelLength is still 0
// afterwards.
TEST_F(LevelControllerTest, ThemeWithoutTilesKeepsItsLength) {
    writeAsset("Theme/T.json", R"({"template":{"name":"T","components":[{"type":"LevelController"}]}})");
    LevelController* level = make();
    ASSERT_NE(level, nullptr);
    EXPECT_FLOAT_EQ(level->levelLength, 0);
    EXPECT_TRUE(engine::Debug::contains("Level 'T' has no road tiles"));
}

struct LookCase {
    WeatherType time;
    std::vector<WeatherType> records;
    // The record the level should use. It differs from time when the list has no record for that
    // time of day.
    WeatherType chosen;
};
void PrintTo(const LookCase& c, std::ostream* os) {
    *os << enumName(c.time) << " of " << c.records.size() << " records";
}

class LevelLookTest : public LevelControllerTest, public ::testing::WithParamInterface<LookCase> {};

// The look has two sources. Fog, ambient light, lightmap and reflections come from the chosen
// record, while the lamps follow the race's own time. With only a Night record and a race by Day,
// the night's fog is set but _Lights stays 0 and the glows are off.
TEST_P(LevelLookTest, SetsFogLightmapAndLightsForTheTimeOfDay) {
    const LookCase& c = GetParam();
    writeTheme({{"S", 10, 1, {1}}, {"B", 10, 1, {0}}}, c.records);
    LevelController* level = make(c.time);
    ASSERT_NE(level, nullptr);
    ASSERT_NE(level->currentWeatherData, nullptr);
    EXPECT_EQ(level->currentWeatherData->weatherType, c.chosen);
    const std::string n = enumName(c.chosen);
    const int i = static_cast<int>(c.chosen);

    EXPECT_TRUE(engine::RenderSettings::fog());
    engine::Color fog;
    engine::Color::TryParseHtml(i == 0 ? "#FF0000" : (i == 1 ? "#00FF00" : "#0000FF"), fog);
    EXPECT_EQ(engine::RenderSettings::fogColor(), fog);
    EXPECT_EQ(engine::RenderSettings::fogMode(), i == 0 ? engine::FogMode::Linear : engine::FogMode::Exponential);
    EXPECT_FLOAT_EQ(engine::RenderSettings::fogDensity(), 0.01f * static_cast<float>(i + 1));
    EXPECT_EQ(engine::RenderSettings::ambientMode(), engine::AmbientMode::Flat);
    EXPECT_EQ(engine::RenderSettings::ambientLight(), level->currentWeatherData->ambientColor);

    ASSERT_EQ(engine::LightmapSettings::lightmaps().size(), 1u);
    EXPECT_EQ(engine::LightmapSettings::lightmaps()[0].lightmapColor, "Tex/lightmap_" + n);
    EXPECT_EQ(engine::LightmapSettings::lightProbes(), "Tex/probes_" + n);
    EXPECT_EQ(engine::LightmapSettings::lightmapsMode(), engine::LightmapsMode::NonDirectional);
    EXPECT_EQ(engine::Shader::GetGlobalTexture("_ReflectionTex"), "Tex/reflection_" + n);
    EXPECT_EQ(engine::Shader::GetGlobalTexture("_TrafficReflectionTex"), "Tex/traffic_" + n);

    // The lights follow the race's time of day, not the record that stood in for it.
    const bool lit = c.time != WeatherType::Day;
    EXPECT_EQ(engine::Shader::GetGlobalFloat("_Lights"), lit ? 1.0f : 0.0f);
    EXPECT_EQ(engine::Shader::GetGlobalFloat("_TrafficLights"), lit ? 1.0f : 0.0f);
    const auto glows = named(level->gameObject(), "street_glow");
    const auto halos = named(level->gameObject(), "lamp_halo");
    // The counts come first, because the loops below would pass on empty lists. Each tile has one
    // glow and one halo, so equal counts show that templates and copies are both covered.
    EXPECT_EQ(glows.size(), level->getTiles().size());
    EXPECT_EQ(halos.size(), level->getTiles().size());
    for (auto* g : glows) EXPECT_EQ(g->activeSelf(), lit);
    for (auto* g : halos) EXPECT_EQ(g->activeSelf(), lit);
    // The match is case-sensitive: "Glowing" is no glow.
    for (auto* g : named(level->gameObject(), "Glowing")) EXPECT_TRUE(g->activeSelf());
}

// Day and Night stand in more than one row, so the row's index is added to keep the test names
// unique.
INSTANTIATE_TEST_SUITE_P(
    TimesOfDay, LevelLookTest,
    ::testing::Values(LookCase{WeatherType::Day, {WeatherType::Day, WeatherType::Evening, WeatherType::Night}, WeatherType::Day},
                      LookCase{WeatherType::Evening, {WeatherType::Day, WeatherType::Evening, WeatherType::Night}, WeatherType::Evening},
                      LookCase{WeatherType::Night, {WeatherType::Day, WeatherType::Evening, WeatherType::Night}, WeatherType::Night},
                      // A time of day without a record falls back to the first record.
                      LookCase{WeatherType::Night, {WeatherType::Evening, WeatherType::Day}, WeatherType::Evening},
                      LookCase{WeatherType::Day, {WeatherType::Night}, WeatherType::Night}),
    [](const auto& info) { return std::string(enumName(info.param.time)) + "_" + std::to_string(info.index); });

TEST_F(LevelControllerTest, GetWeatherForTypeAnswersTheFirstMatchElseTheFirstRecord) {
    writeTheme({{"S", 10, 0, {}}}, {WeatherType::Evening, WeatherType::Day, WeatherType::Day});
    LevelController* level = make();
    ASSERT_NE(level, nullptr);
    // Compares addresses, not values: records 1 and 2 are both for Day, and the earlier one has to
    // be returned.
    EXPECT_EQ(level->getWeatherForType(WeatherType::Day), &level->weatherDatas[1]);
    EXPECT_EQ(level->getWeatherForType(WeatherType::Evening), &level->weatherDatas[0]);
    EXPECT_EQ(level->getWeatherForType(WeatherType::Night), &level->weatherDatas[0]);
}

// The train sits in B, which repeat 3 lays several times. Had it still been in the tile during
// copying, there would be several trains, so finding exactly one shows that it was taken out
// first.
TEST_F(LevelControllerTest, LocomotivesLeaveTheTilesBeforeTheyAreCopied) {
    writeTheme({{"S", 10, 2, {1}}, {"B", 10, 3, {0}}}, {WeatherType::Day, WeatherType::Evening, WeatherType::Night}, true);
    LevelController* level = make(WeatherType::Night);
    ASSERT_NE(level, nullptr);
    step();
    auto trains = engine::FindObjectsOfType<LocomotiveController>(true);
    ASSERT_EQ(trains.size(), 1u);
    engine::GameObject* train = trains[0]->gameObject();
    EXPECT_EQ(train->parent(), nullptr);
    // It took the night's glow state with it.
    ASSERT_NE(train->transform().Find("headlight_glow"), nullptr);
    EXPECT_TRUE(train->transform().Find("headlight_glow")->gameObject()->activeSelf());
    for (LevelTile* t : level->getTiles()) EXPECT_EQ(t->transform().Find("Train"), nullptr);
}

class TileQualityTest : public LevelControllerTest, public ::testing::WithParamInterface<int> {};

// Low qualities destroy the decorations of templates and copies alike when the tiles are made.
TEST_P(TileQualityTest, HighQualityDecorationExistsFromQualityTwo) {
    // Set before make, because the decorations are decided while the tiles are made. Changing it
    // afterwards would test something else, as the next test shows.
    setQuality(GetParam());
    writeTheme({{"S", 10, 2, {1}}, {"B", 10, 1, {0}}});
    LevelController* level = make();
    ASSERT_NE(level, nullptr);
    step();
    for (LevelTile* t : level->getTiles()) {
        // The reference points at Details, so it turns false when that object has been destroyed.
        // The lookup by name below checks the same from the tile's side.
        EXPECT_EQ(static_cast<bool>(t->forHighQuality), GetParam() >= 2);
        EXPECT_EQ(t->transform().Find("Details") != nullptr, GetParam() >= 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, TileQualityTest, ::testing::Values(0, 1, 2, 3));

// Decorations are decided once, when the tiles are made, so a later drop to quality 1 leaves them
// standing. The sky light behaves differently and follows the setting during the race.
TEST_F(LevelControllerTest, DecorationsStayWhenTheQualityDropsDuringTheRace) {
    writeTheme({{"S", 10, 2, {1}}, {"B", 10, 1, {0}}});
    LevelController* level = make();
    ASSERT_NE(level, nullptr);
    step();
    setQuality(1);
    step();
    for (LevelTile* t : level->getTiles()) EXPECT_TRUE(t->forHighQuality);
}

struct SkyCase {
    WeatherType time;
    int quality;
    // Whether hideSkyLight is called, which happens after the level is made and before its first
    // step. It must win over a quality that would allow the light.
    bool hidden;
    const char* lit;  // the one sky light on, or nullptr
};
void PrintTo(const SkyCase& c, std::ostream* os) { *os << enumName(c.time) << ", quality " << c.quality; }

class SkyLightTest : public LevelControllerTest, public ::testing::WithParamInterface<SkyCase> {};

TEST_P(SkyLightTest, OnlyTheCurrentSkyLightShinesFromQualityTwo) {
    const SkyCase& c = GetParam();
    writeTheme({{"S", 10, 0, {}}});
    setQuality(c.quality);
    LevelController* level = make(c.time);
    ASSERT_NE(level, nullptr);
    if (c.hidden) level->hideSkyLight();
    step();
    for (const char* light : {"DayLight", "EveningLight", "NightLight"}) {
        engine::Transform* t = level->transform().Find(std::string("Sky/") + light);
        ASSERT_NE(t, nullptr);
        // A null lit expects all three lights off. The pointer is tested first because building a
        // std::string from null is undefined.
        EXPECT_EQ(t->gameObject()->activeSelf(), c.lit && std::string(c.lit) == light) << light;
    }
    // A hidden light stays hidden through every quality change.
    for (int q : {3, 0, 2}) {
        // The values 3, 0 and 2 switch the light on, off and on again, with 2 as the lowest
        // quality that allows it. There is no step in between, so the change has to take effect
        // within setQuality.
        setQuality(q);
        const bool on = !c.hidden && q >= 2;
        EXPECT_EQ(level->skyLightObject(*level->currentWeatherData)->activeSelf(), on) << q;
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, SkyLightTest,
                         ::testing::Values(SkyCase{WeatherType::Day, 3, false, "DayLight"}, SkyCase{WeatherType::Night, 2, false, "NightLight"},
                                           SkyCase{WeatherType::Evening, 1, false, nullptr}, SkyCase{WeatherType::Day, 0, false, nullptr},
                                           SkyCase{WeatherType::Night, 3, true, nullptr}, SkyCase{WeatherType::Day, 2, true, nullptr}));

TEST_F(LevelControllerTest, QualityDropSwitchesTheSkyLightOffAtOnce) {
    writeTheme({{"S", 10, 0, {}}});
    setQuality(3);
    LevelController* level = make(WeatherType::Evening);
    ASSERT_NE(level, nullptr);
    step();
    engine::GameObject* light = level->skyLightObject(*level->currentWeatherData);
    ASSERT_NE(light, nullptr);
    EXPECT_TRUE(light->activeSelf());
    setQuality(1);
    EXPECT_FALSE(light->activeSelf());
    // Disabled, the level no longer follows the setting.
    level->setEnabled(false);
    // The light is already off at this point. Quality 3 would switch it on again if the level were
    // still following the setting.
    setQuality(3);
    EXPECT_FALSE(light->activeSelf());
}

TEST_F(LevelControllerTest, SkyLightIsFoundOnceSoTheCameraMayMoveIt) {
    writeTheme({{"S", 10, 0, {}}});
    LevelController* level = make(WeatherType::Day);
    ASSERT_NE(level, nullptr);
    step();
    engine::GameObject* light = level->skyLightObject(*level->currentWeatherData);
    ASSERT_NE(light, nullptr);
    engine::GameObject* dome = engine::GameObject::create("SkyDome");
    // From here on the path "Sky/DayLight" no longer leads from the level to the light. Switching
    // it still works only if the level keeps the object it found earlier.
    light->setParent(dome);
    setQuality(1);
    EXPECT_FALSE(light->activeSelf());
    setQuality(2);
    EXPECT_TRUE(light->activeSelf());
}

struct DriftCase {
    LevelType map;
    WeatherType time;
    bool drifts;
};
void PrintTo(const DriftCase& c, std::ostream* os) { *os << enumName(c.map) << " " << enumName(c.time); }

class FogDriftTest : public LevelControllerTest, public ::testing::WithParamInterface<DriftCase> {};

// Target and speed are drawn at random, so the drift is checked against bounds and not against
// exact values. At the top speed of 0.005 per second, ten seconds allow a change of 0.05. In the
// other rows the density must keep the 0.007 set from outside, which shows that the level does not
// write it again.
TEST_P(FogDriftTest, DriftsOnlyOnTheWinterMapByDay) {
    const DriftCase& c = GetParam();
    writeTheme({{"S", 10, 0, {}}});
    LevelController* level = make(c.time, c.map);
    ASSERT_NE(level, nullptr);
    engine::RenderSettings::setFogDensity(0.007f);  // a snowy race, set after the theme was made
    step(600);
    const float after = engine::RenderSettings::fogDensity();
    if (c.drifts) {
        EXPECT_NE(after, 0.007f);
        // Never faster than the fastest speed, never beyond the record's density + 0.05.
        EXPECT_LE(std::fabs(after - 0.007f), 0.005f * engine::Time::time() + 1e-5f);
        EXPECT_LE(after, level->currentWeatherData->fogDensity + 0.05f + 1e-5f);
    } else {
        EXPECT_FLOAT_EQ(after, 0.007f);
    }
}

INSTANTIATE_TEST_SUITE_P(Maps, FogDriftTest,
                         ::testing::Values(DriftCase{LevelType::Winter, WeatherType::Day, true}, DriftCase{LevelType::Winter2, WeatherType::Day, false},
                                           DriftCase{LevelType::Winter, WeatherType::Evening, false}, DriftCase{LevelType::Village, WeatherType::Day, false}));

TEST_F(LevelControllerTest, FogDriftReachesItsTargetThenWaitsAndDrawsAgain) {
    writeTheme({{"S", 10, 0, {}}});
    LevelController* level = make(WeatherType::Day, LevelType::Winter);
    ASSERT_NE(level, nullptr);
    // The drift's first draws, from the same generator state.
    auto saved = engine::Random::state();
    // The order of the two draws must be the level's own, target first and then speed, or both
    // numbers come out different. Restoring the state afterwards hands the level the same values
    // on its first step.
    const float target = level->currentWeatherData->fogDensity + engine::Random::Range(0.0f, 0.05f);
    const float speed = engine::Random::Range(0.0001f, 0.005f);
    engine::Random::setState(saved);

    const float start = engine::RenderSettings::fogDensity();
    step(1);
    const float first = engine::RenderSettings::fogDensity();
    // One step moves the fog by speed times the step's length, or by the remaining distance if
    // that is shorter, so it cannot overshoot the target.
    EXPECT_NEAR(std::fabs(first - start), std::min(std::fabs(target - start), speed * engine::Engine::kFixedStep), 1e-6f);
    // The limit covers the slowest draw: starting from the record's density, the widest distance
    // of 0.05 at 0.0001 per second takes 500 s, and 60 * 600 steps make 600 s.
    ASSERT_TRUE(stepUntil([&] { return std::fabs(engine::RenderSettings::fogDensity() - target) <= 0.0001f; }, 60 * 600));
    // Paused, the fog stands still.
    engine::Time::setTimeScale(0);
    const float frozen = engine::RenderSettings::fogDensity();
    step(600);
    EXPECT_FLOAT_EQ(engine::RenderSettings::fogDensity(), frozen);
    engine::Time::setTimeScale(1);
    // After at most 10 s of rest it heads for a new target.
    step(60 * 11);
    // The rest is over within the 11 s above, so these 5 s belong to the new drift and carry the
    // density away from its resting value.
    step(60 * 5);
    EXPECT_NE(engine::RenderSettings::fogDensity(), frozen);
}

TEST_F(LevelControllerTest, ReadsTheRoadDataOfTheTheme) {
    writeTheme({{"S", 10, 0, {}}});
    LevelController* level = make();
    ASSERT_NE(level, nullptr);
    ASSERT_TRUE(level->roadMaterial);
    EXPECT_EQ(level->roadMaterial->name(), "Road/T");
    EXPECT_EQ(level->roadMaterial->shader()->name(), "Road/Plain");
    // Compares the handles: the level must hold the shared material registered under that name,
    // not a copy of it. Changes made through either are then seen by both.
    EXPECT_EQ(level->roadMaterial, engine::Material::named("Road/T"));
    ASSERT_NE(level->roadShaderLQ, nullptr);
    EXPECT_EQ(level->roadShaderLQ->name(), "Road/LQ");
    // The curve runs from 0 at time 0 to 0.5 at time 1, so halfway it stands at 0.25.
    EXPECT_FLOAT_EQ(level->roadCurve.Evaluate(0.5f), 0.25f);
}

struct ShippedMap {
    LevelType map;
    const char* theme;
    // The length of one lap. Maps that share a theme share it too, as Desert and Desert2 do with
    // 2380, so a change to a theme's tiles changes two rows here.
    float levelLength;
};
void PrintTo(const ShippedMap& c, std::ostream* os) { *os << enumName(c.map); }

// Derives from WorldFixture directly and so does not switch to scratch assets as
// LevelControllerTest does. The themes loaded are the shipped ones.
class ShippedThemeTest : public WorldFixture, public ::testing::WithParamInterface<ShippedMap> {};

// The race loads "Theme/" + the map's name without "2"; the road is laid once and has its length.
TEST_P(ShippedThemeTest, RaceLoadsTheThemeOfItsMap) {
    const ShippedMap& c = GetParam();
    setQuality(2);
    ASSERT_TRUE(startFreeRide(c.map, WeatherType::Evening));
    LevelController* level = LevelController::instance();
    ASSERT_NE(level, nullptr);
    // The object bears the bare name, such as Village, so the folder is put in front again before
    // comparing.
    EXPECT_EQ("Theme/" + level->gameObject()->name, c.theme);
    EXPECT_FLOAT_EQ(level->levelLength, c.levelLength);
    ASSERT_NE(level->currentWeatherData, nullptr);
    EXPECT_EQ(level->currentWeatherData->weatherType, WeatherType::Evening);
    EXPECT_EQ(engine::Shader::GetGlobalFloat("_Lights"), 1.0f);
    // Road behind the start and beyond the wrap point.
    float from = 0, to = 0;
    // Both limits start at 0, so from falls below 0 only if a tile lies behind the start. A tile's
    // position is its near end, which is why its length is added to get the far end of the road.
    for (LevelTile* t : level->getTiles()) {
        from = std::min(from, t->transform().position().z);
        to = std::max(to, t->transform().position().z + t->tileLength());
    }
    EXPECT_LT(from, 0);
    EXPECT_GT(to, level->levelLength + 20);
    // The race runs at quality 2, the lowest at which the sky light shines.
    EXPECT_TRUE(level->skyLightObject(*level->currentWeatherData)->activeSelf());
    // Catches lookups that failed while the theme was loading but did not stop the race from
    // starting.
    EXPECT_FALSE(engine::Debug::contains("not found"));
}

INSTANTIATE_TEST_SUITE_P(Maps, ShippedThemeTest,
                         ::testing::Values(ShippedMap{LevelType::Village, "Theme/Village", 2240}, ShippedMap{LevelType::Desert, "Theme/Desert", 2380},
                                           ShippedMap{LevelType::Desert2, "Theme/Desert", 2380}, ShippedMap{LevelType::City, "Theme/City", 1970},
                                           ShippedMap{LevelType::City2, "Theme/City", 1970}, ShippedMap{LevelType::Winter, "Theme/Winter", 1820},
                                           ShippedMap{LevelType::Winter2, "Theme/Winter", 1820}),
                         [](const auto& info) { return std::string(enumName(info.param.map)); });

class ShippedLookTest : public WorldFixture, public ::testing::WithParamInterface<std::tuple<const char*, WeatherType>> {};

// Every shipped theme has a record, its sky light and its pictures for each time of day.
TEST_P(ShippedLookTest, EveryTimeOfDayHasItsOwnLook) {
    const auto [theme, time] = GetParam();
    // The theme is given by its path, so the map can stay Village for all four. The time alone
    // selects the record.
    LevelController* level = makeTheme(theme, LevelType::Village, time);
    ASSERT_NE(level, nullptr);
    const WeatherData* record = level->currentWeatherData;
    ASSERT_NE(record, nullptr);
    // A record that is not null proves little, since a missing time of day falls back to the first
    // record. Comparing the time shows that the theme has a record of its own for it.
    EXPECT_EQ(record->weatherType, time);
    EXPECT_NE(level->skyLightObject(*record), nullptr);
    // Checks that the pictures exist without loading a race for them. The path is added to the
    // message, so a failure names the missing asset.
    for (const std::string& picture : {record->skyboxTexture, record->ambientReflection, record->trafficReflection, record->lightmapTexture, record->lightprobes})
        EXPECT_TRUE(engine::Resources::exists(picture)) << picture;
    EXPECT_GT(record->fogDensity, 0);
    EXPECT_LT(record->fogDensity, 0.05f);
    ASSERT_TRUE(level->roadMaterial);
    EXPECT_FALSE(level->roadMaterial->mainTexture().empty());
}

// Crosses four themes with three times of day, which gives 12 tests. A new theme added to the
// first list is checked for each time at once.
INSTANTIATE_TEST_SUITE_P(Themes, ShippedLookTest,
                         ::testing::Combine(::testing::Values("Theme/Village", "Theme/Desert", "Theme/Winter", "Theme/City"),
                                            ::testing::Values(WeatherType::Day, WeatherType::Evening, WeatherType::Night)),
                         [](const auto& info) {
                             // Test names may not contain a slash, so the folder is cut off:
                             // "Theme/Village" in the evening becomes Village_Evening.
                             std::string theme = std::get<0>(info.param);
                             return theme.substr(theme.find('/') + 1) + "_" + enumName(std::get<1>(info.param));
                         });

}  // namespace
