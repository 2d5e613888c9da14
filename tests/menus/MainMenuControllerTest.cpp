/*
 * Puts the mode buttons of the main menu on the test engine and checks which are locked, where
 * they sit, what their locks say and when a coach hint appears. A test stores the state its case
 * needs, then calls open(), which sets menu state, first-launch version and level before the
 * buttons are created and runs one frame. A screen size changed after that takes effect once the
 * buttons are switched off and on again. Coach requests are caught by a hook from SetUp and
 * collected in a list, which the tests read in place of a coach screen.
 */
#include <string>
#include <vector>

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "menus/MainMenuController.h"
#include "menus/MenuController.h"
#include "menus/MenuScreens.h"
#include "menus/PopupController.h"
#include "platform/Device.h"
#include "platform/Preferences.h"
#include "platform/Scene.h"
#include "platform/UI.h"
#include "support/EngineFixture.h"
#include "support/ScreenDriver.h"

namespace {

using engine::GameObject;

// One request to the coach. The target is kept by name, so it compares directly with a case's
// text, and a null target reads as an empty name.
struct Coached {
    int32_t occasion;
    std::string target;
};

// The shipped mode buttons over a player of a given level, first launched at a given version.
class MainMenuTest : public testsupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        DataController::resetInstance();
        // The hook has to be in place before open(), because hints are asked for while the buttons
        // come up. The radius, side and arrow checks sit inside it, so they run for each request a
        // test provokes.
        MenuScreens::displayCoach = [this](int32_t occasion, GameObject* target, float radius, bool right,
                                           float arrow) {
            EXPECT_FLOAT_EQ(radius, 60);
            EXPECT_TRUE(right);
            EXPECT_FLOAT_EQ(arrow, 0);
            coached.push_back({occasion, target ? target->name : ""});
        };
    }

    // The menu state, version and level go in before Instantiate, so that the buttons come up with
    // them already stored. The controller has to be registered as the instance as soon as
    // Instantiate returns; the step then gives it its first frame. The default version, 1.4.11, is
    // one whose players have locked modes.
    void open(float level, const std::string& firstVersion = "1.4.11") {
        MenuController::menuState = mainScreen ? MenuState::PLAYNOWSCREEN : MenuState::CARSELECT;
        engine::PlayerPrefs::store().setString("firstlaunch_check_version", firstVersion);
        DataController::instance()->setLevel(level);
        GameObject* root = engine::Instantiate("UI/Menu/ModeButtons");
        ASSERT_NE(root, nullptr);
        menu = root->GetComponent<MainMenuController>();
        ASSERT_EQ(MainMenuController::instance(), menu);
        step();
    }
    testsupport::ScreenDriver ui() const { return testsupport::ScreenDriver::find("ModeButtons/buttons"); }
    // The lock level each mode button shows, 0 when it is open.
    std::vector<int> shownLocks() const {
        std::vector<int> out;
        // The order of this list fixes the order of the numbers in each expected vector. BtnRaces
        // is left out because it has no Lock child. std::stoi throws on a text without a leading
        // number, so a shown lock needs its level as plain digits.
        for (const char* b : {"BtnMissions", "BtnPolice", "BtnFreeRide", "BtnOnlineRaces", "BtnDailyRaces", "BtnCustomRace"}) {
            const std::string lock = std::string(b) + "/Lock";
            out.push_back(ui().shown(lock) ? std::stoi(ui().text(lock + "/Text")) : 0);
        }
        return out;
    }

    MainMenuController* menu = nullptr;
    std::vector<Coached> coached;
    bool mainScreen = true;
};

TEST_F(MainMenuTest, EachModeOpensAtItsOwnLevelAndItsLockShowsThatLevel) {
    // Level 8.99 sits just under the 9 of the online races, so the result shows both that the
    // modes up to level 7 are open and that the level is not rounded up.
    open(8.99f);
    EXPECT_EQ(shownLocks(), (std::vector<int>{0, 0, 0, 9, 11, 13}));
    EXPECT_FALSE(ui().object("BtnRaces")->transform().Find("Lock"));
}

struct VersionCase {
    const char* name;
    std::string version;
    std::vector<int> locks;
};

class MainMenuVersionTest : public MainMenuTest, public ::testing::WithParamInterface<VersionCase> {};

// Players whose first launch was at 1.4.4 or earlier keep every mode open.
TEST_P(MainMenuVersionTest, TheFirstLaunchVersionDecidesWhetherModesAreLocked) {
    const VersionCase c = GetParam();
    // Level 1 is below the lowest lock, 3, so an open mode here comes from the version and not
    // from the level.
    open(1, c.version);
    EXPECT_EQ(shownLocks(), c.locks);
}

// 1.4.4 still keeps the modes open and 1.4.5 locks them. 1.4.11 has to be compared part by part as
// numbers: as text it would sort before 1.4.4 and leave the modes open. An empty or unreadable
// version counts as an old one.
INSTANTIATE_TEST_SUITE_P(
    Versions, MainMenuVersionTest,
    ::testing::Values(VersionCase{"Old", "1.4.4", {0, 0, 0, 0, 0, 0}},
                      VersionCase{"Unknown", "", {0, 0, 0, 0, 0, 0}},
                      VersionCase{"NotANumber", "1.4.x", {0, 0, 0, 0, 0, 0}},
                      VersionCase{"Current", "1.4.11", {3, 5, 7, 9, 11, 13}},
                      VersionCase{"JustNewer", "1.4.5", {3, 5, 7, 9, 11, 13}}),
    [](const auto& info) { return std::string(info.param.name); });

struct LayoutCase {
    const char* name;
    int width, height;
    const char* button;
    float x;
};

class MainMenuLayoutTest : public MainMenuTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(MainMenuLayoutTest, ButtonsSpreadWithTheScreensWidth) {
    const LayoutCase c = GetParam();
    // The size is set before open(), since the positions are worked out when the buttons show.
    engine::SystemInfo::current().screenWidth = c.width;
    engine::SystemInfo::current().screenHeight = c.height;
    open(20);
    const engine::RectTransform* rt = ui().object(c.button)->GetComponent<engine::RectTransform>();
    EXPECT_NEAR(rt->anchoredPosition.x, c.x, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, MainMenuLayoutTest,
    ::testing::Values(LayoutCase{"Base_Races", 1770, 1000, "BtnRaces", -400},
                      LayoutCase{"Base_Missions", 1770, 1000, "BtnMissions", 7.56f},
                      LayoutCase{"Wide_Races", 1920, 1080, "BtnRaces", -401.76f},
                      LayoutCase{"Wide_Online", 1920, 1080, "BtnOnlineRaces", 391.71f},
                      LayoutCase{"Wide_Daily", 1920, 1080, "BtnDailyRaces", 110.48f},
                      LayoutCase{"FourThirds_Races", 1024, 768, "BtnRaces", -301.32f},
                      LayoutCase{"FourThirds_Police", 1024, 768, "BtnPolice", 203.39f},
                      LayoutCase{"FourThirds_FreeRide", 1024, 768, "BtnFreeRide", -203.39f},
                      LayoutCase{"FourThirds_Custom", 1024, 768, "BtnCustomRace", -82.86f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainMenuTest, TheLayoutIsRedoneEachTimeTheButtonsShow) {
    open(20);
    engine::SystemInfo::current().screenWidth = 1024;
    engine::SystemInfo::current().screenHeight = 768;
    menu->gameObject()->SetActive(false);
    // No step follows, so the new layout has to be finished when SetActive(true) returns.
    menu->gameObject()->SetActive(true);
    EXPECT_NEAR(ui().object("BtnRaces")->GetComponent<engine::RectTransform>()->anchoredPosition.x, -301.32f, 0.05f);
}

TEST_F(MainMenuTest, TappingALockNamesTheLevelThatOpensTheMode) {
    engine::Instantiate("UI/Popup");
    open(1);
    ASSERT_TRUE(ui().tap("BtnDailyRaces/Lock"));
    step();
    testsupport::ScreenDriver popup = testsupport::ScreenDriver::find("Popup/container");
    ASSERT_TRUE(PopupController::isOpen());
    EXPECT_EQ(popup.text("title"), "Warning");
    EXPECT_EQ(popup.text("message"), "Reach level 11 to unlock this mode.");
    ASSERT_EQ(PopupController::instance()->activeButtons.size(), 1u);
    EXPECT_EQ(PopupController::instance()->activeButtons[0].buttonLabel->text, "OK");
    ASSERT_TRUE(PopupController::instance()->activeButtons[0].button()->click());
    EXPECT_FALSE(PopupController::isOpen());

    // A lock is matched to its mode through the object it sits under. Banner is no mode button, so
    // the message carries level 0.
    GameObject* stray = GameObject::create("Banner", menu->gameObject());
    menu->buttonLockClicked(GameObject::create("Lock", stray));
    step();
    EXPECT_EQ(popup.text("message"), "Reach level 0 to unlock this mode.");
}

// The stored state of a player on one side, the expected hint on the other. The target is compared
// only where the occasion is not -1.
struct CoachCase {
    const char* name;
    float level;
    int32_t playCount;
    bool caseOpen, freeMode, customMode, policeMode;
    int32_t occasion;  // -1: no coach
    const char* target;
};

class MainMenuCoachTest : public MainMenuTest, public ::testing::WithParamInterface<CoachCase> {};

TEST_P(MainMenuCoachTest, TheCoachIntroducesTheFirstDueModeOnTheMainScreen) {
    const CoachCase c = GetParam();
    DataController& data = *DataController::instance();
    DataController::setPlayCount(c.playCount);
    data.setShouldDisplayTrainerForCaseOpen(c.caseOpen);
    data.setShouldDisplayTrainerForFreeMode(c.freeMode);
    data.setShouldDisplayTrainerForCustomizableMode(c.customMode);
    data.setShouldDisplayTrainerForPoliceMode(c.policeMode);
    open(c.level);
    if (c.occasion < 0) {
        EXPECT_TRUE(coached.empty());
        return;
    }
    // Exactly one hint, even where several modes are due at once.
    ASSERT_EQ(coached.size(), 1u);
    EXPECT_EQ(coached[0].occasion, c.occasion);
    EXPECT_EQ(coached[0].target, c.target);
}

// Some cases fix the order of choice. At level 7 both free ride (7) and police (5) are open and
// flagged, and free ride wins; at level 13 custom race goes ahead of police. Police gets its turn
// at 5.5, where the other two are still locked. The case wheel needs four plays: with 3 there is
// no hint, since at level 2 no other mode is open either.
INSTANTIATE_TEST_SUITE_P(
    Occasions, MainMenuCoachTest,
    ::testing::Values(CoachCase{"CaseWheelAfterFourRaces", 2, 4, true, true, true, true, 6, "caseOpen"},
                      CoachCase{"CaseWheelNotBeforeFourRaces", 2, 3, true, true, true, true, -1, ""},
                      CoachCase{"FreeRideOnceOpen", 7, 0, false, true, true, true, 2, "BtnFreeRide"},
                      CoachCase{"CustomRaceOnceOpen", 13, 0, false, false, true, true, 4, "BtnCustomRace"},
                      CoachCase{"PoliceOnceOpen", 5.5f, 0, false, true, true, true, 3, "BtnPolice"},
                      CoachCase{"NothingDue", 20, 9, false, false, false, false, -1, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainMenuTest, TheCoachNeverStartsOnAnotherScreen) {
    mainScreen = false;
    open(20);
    EXPECT_TRUE(coached.empty());
    // A second screen is tried by showing the buttons again under another menu state. Level 20 is
    // above the highest lock, 13, so a locked mode cannot explain the silence.
    MenuController::menuState = MenuState::MODESELECT;
    menu->gameObject()->SetActive(false);
    menu->gameObject()->SetActive(true);
    EXPECT_TRUE(coached.empty());
}

TEST_F(MainMenuTest, WithoutTheColourTestTheGarageButtonsAreGrey) {
    open(1);
    EXPECT_EQ(menu->garageBG->sprite, menu->abGarageBgGray);
    EXPECT_EQ(menu->mapGarage->sprite, menu->abMapGarageBgGray);
    EXPECT_EQ(menu->mapGarage->color, engine::Color::white());
}

TEST_F(MainMenuTest, TheCaseWheelLocksTheMissionsButtonThroughItsScreenEntry) {
    open(20);
    // The entry lives as long as the buttons: it is filled once they are up and empty again after
    // they are destroyed, so a caller has to test it before calling.
    ASSERT_TRUE(MenuScreens::setMissionsButtonInteractable);
    // The menu shell that listens to the button is not in this harness: only the lock is seen.
    auto* missions = ui().object("BtnMissions")->GetComponent<engine::Button>();
    ASSERT_NE(missions, nullptr);
    MenuScreens::setMissionsButtonInteractable(false);
    EXPECT_FALSE(missions->isUsable());
    MenuScreens::setMissionsButtonInteractable(true);
    EXPECT_TRUE(missions->isUsable());
    engine::Destroy(menu->gameObject());
    step();
    EXPECT_FALSE(MenuScreens::setMissionsButtonInteractable);
}

}  // namespace
