/*
 * Runs the police chase panel against a real traffic controller and reads back what it shows.
 * SetUp puts the bike at 500 and starts the traffic, cop() places police relative to that bike,
 * and makePanel() instantiates the panel and runs one step before anything is read. After that a
 * test changes traffic or game state, steps again and compares icons, counts, labels and glow. The
 * game type has to be chosen before makePanel(), since the panel decides on opening whether it
 * stays enabled.
 */
#include <string>
#include <vector>

#include "core/GetChild.h"
#include "race/TrafficFixture.h"
#include "race_ui/PoliceUIController.h"

namespace {

class PolicePanelTest : public TrafficFixture {
protected:
    void SetUp() override {
        TrafficFixture::SetUp();
        ApplicationData::currentGameType = GameType::Police;
        makeBike(1.45f, 500);
        traffic = startController();
    }

    // Replaces the panel pointer that object(), shown() and glow() read through, so none of these
    // may be called before it.
    PoliceUIController* makePanel() {
        panel = engine::Instantiate("UI/PolicePanel")->GetComponent<PoliceUIController>();
        step();
        return panel;
    }

    // The 500 is the bike's position from SetUp: 40 behind gives 460, and -10 gives 510, ahead of
    // the bike.
    void cop(float behind, int level) {
        AIController* ai = makeVehicle(traffic, 0, 500 - behind, 0, AIType::POLICE);
        ai->level = level;
    }

    engine::GameObject* object(const std::string& path) const { return GetChild::Object(panel->gameObject(), path); }
    std::string shown(const std::string& path) const { return GetChild::Text(panel->gameObject(), path)->text; }
    float glow() const { return object("container/lights")->GetComponent<engine::CanvasGroup>()->alpha; }

    TrafficController* traffic = nullptr;
    PoliceUIController* panel = nullptr;
};

TEST_F(PolicePanelTest, OpensInAPoliceChase) {
    makePanel();
    EXPECT_TRUE(panel->enabled());
    EXPECT_TRUE(object("container")->activeSelf());
    EXPECT_EQ(PoliceUIController::instance(), panel);
}

TEST_F(PolicePanelTest, StaysShutInEveryOtherGameType) {
    for (GameType type : {GameType::FreeRide, GameType::Racing, GameType::Missions, GameType::Multiplayer}) {
        ApplicationData::currentGameType = type;
        makePanel();
        EXPECT_FALSE(panel->enabled()) << enumName(type);
        EXPECT_FALSE(object("container")->activeSelf()) << enumName(type);
        // Removes this round's panel and steps once, so the next game type starts without it.
        engine::Destroy(panel->gameObject());
        step();
    }
}

struct GlowCase {
    std::vector<float> behind;  // distances of level-1 police vehicles behind the bike; negative is ahead
    float glow;
};
void PrintTo(const GlowCase& c, std::ostream* os) { *os << c.behind.size() << " police behind, glow " << c.glow; }

class SirenGlowTest : public PolicePanelTest, public ::testing::WithParamInterface<GlowCase> {};

TEST_P(SirenGlowTest, GrowsAsTheNearestPoliceBehindClosesIn) {
    for (float d : GetParam().behind) cop(d, 1);
    makePanel();
    EXPECT_NEAR(glow(), GetParam().glow, 1e-4f);
}

// The glow falls in a straight line to zero at 80: 40 behind gives 1 - 40/80 = 0.5. With police at
// 20 and 60 the nearer one counts, 1 - 20/80 = 0.75. Beyond 80 it stays at 0 rather than going
// negative.
INSTANTIATE_TEST_SUITE_P(Distances, SirenGlowTest,
                         ::testing::Values(GlowCase{{40}, 0.5f}, GlowCase{{0}, 1}, GlowCase{{20, 60}, 0.75f},
                                           GlowCase{{80}, 0}, GlowCase{{80.5f}, 0}, GlowCase{{81}, 0},
                                           GlowCase{{150}, 0}, GlowCase{{}, 0}, GlowCase{{-10}, 0}));

TEST_F(PolicePanelTest, DifficultyShowsAsBarAndTenths) {
    // The label is cut to whole tenths, not rounded: 0.37 gives 3.7 and shows 3, 0.99 shows 9, and
    // only a full 1 shows 10.
    for (auto [difficulty, label] : std::vector<std::pair<float, std::string>>{{0.37f, "3"}, {0, "0"}, {0.99f, "9"}, {1, "10"}}) {
        traffic->policeDifficulty = difficulty;
        // One panel serves all the values, so the later rounds also prove that an open panel
        // follows a changed difficulty.
        if (!panel) makePanel();
        else step();
        EXPECT_FLOAT_EQ(GetChild::Image(panel->gameObject(), "container/difficulty/fg")->fillAmount, difficulty);
        EXPECT_EQ(shown("container/difficulty/value"), label) << difficulty;
    }
}

TEST_F(PolicePanelTest, ShowsTheIconsOfTheLevelsOnTheRoadWithTheirCounts) {
    cop(30, 1);
    cop(90, 1);
    makePanel();
    EXPECT_TRUE(object("container/police1")->activeSelf());
    EXPECT_EQ(shown("container/police1/value"), "2");
    EXPECT_FALSE(object("container/police2")->activeSelf());
    EXPECT_FALSE(object("container/police3")->activeSelf());
    EXPECT_EQ(panel->level1Count, 2);

    // Joins while the panel is open, so the counts must be taken again on each update.
    cop(10, 3);
    step();
    EXPECT_TRUE(object("container/police3")->activeSelf());
    EXPECT_EQ(shown("container/police3/value"), "1");

    traffic->activeAI.clear();
    step();
    EXPECT_FALSE(object("container/police1")->activeSelf());
    EXPECT_FALSE(object("container/police3")->activeSelf());
    EXPECT_FLOAT_EQ(glow(), 0);
}

TEST_F(PolicePanelTest, CountsThePoliceEliminated) {
    makePanel();
    EXPECT_EQ(shown("container/eliminated/value"), "0");
    GameController::eliminatedPolice = 4;
    step();
    EXPECT_EQ(shown("container/eliminated/value"), "4");
}

TEST_F(PolicePanelTest, KeepsRunningWhateverTheRaceStatus) {
    makePanel();
    GameController::setGameStatus(GameStatus::PAUSED);
    GameController::eliminatedPolice = 2;
    step();
    EXPECT_EQ(shown("container/eliminated/value"), "2");
}

TEST_F(PolicePanelTest, WithoutTrafficThereIsNoGlowAndNoIcon) {
    // The controller goes before the panel exists, so the panel has to open without one and fall
    // back to zeros.
    engine::Destroy(traffic->gameObject());
    step();
    makePanel();
    EXPECT_FLOAT_EQ(glow(), 0);
    EXPECT_EQ(shown("container/difficulty/value"), "0");
    EXPECT_FALSE(object("container/police1")->activeSelf());
}

}  // namespace
