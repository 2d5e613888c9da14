/*
 * Drives the garage screen from outside and compares what it shows with the controller's fields
 * and the stored player data. A test first prepares the store and the catalogue, then opens the
 * garage, then taps screen parts or calls the controller. That order matters, because the bike on
 * show is picked from the store while the garage opens. Bikes are addressed by zero-based
 * position, so position 3 is bike04. Tests that open the garage in a loop destroy its root on
 * every pass, so that the next pass starts from a newly built garage.
 */
#include <string>
#include <vector>

#include "economy/GarageFixture.h"
#include "menus/MenuController.h"
#include "online/MultiplayerConnection.h"
#include "platform/Clock.h"
#include "platform/Render.h"

namespace {

class GarageScreenTest : public GarageFixture {};

// A stored name the catalogue lacks is not kept: for nosuchbike the garage falls back to position
// 0, and the store then reads bike01.
TEST_F(GarageScreenTest, TheFirstFrameShowsTheStoredBikeOrTheFirstOne) {
    struct Case {
        const char* stored;
        int32_t position;
        const char* storedAfter;
    };
    for (const Case& c : {Case{"", 0, "bike01"}, Case{"bike04", 3, "bike04"}, Case{"nosuchbike", 0, "bike01"}}) {
        SCOPED_TRACE(c.stored);
        engine::PlayerPrefs::store().setString("lastSelectedCarModel", c.stored);
        // Ownership has to be in place before open(), which settles both the position and the name
        // left in the store.
        if (std::string(c.stored) == "bike04") own(3);
        open(false);
        EXPECT_EQ(garage->currentCarIndex, c.position);
        EXPECT_EQ(garage->currentCar->model, car(c.position).model);
        EXPECT_EQ(dc().lastSelectedCarModel(), c.storedAfter);
        engine::DestroyImmediate(root);
    }
}

TEST_F(GarageScreenTest, OpeningShowsTheScreenAndTheShowroomAndSetsTheMenuState) {
    open();
    EXPECT_EQ(MenuController::menuState, MenuState::CARSELECT);
    EXPECT_TRUE(garage->isOpen());
    EXPECT_TRUE(garage->showroomCamera->activeSelf());
    EXPECT_TRUE(shown("next") && shown("previous") && shown("photo"));
    // The showroom's reflection and lights are global shader values, so they are read from the
    // shader and not from an object of the garage.
    EXPECT_EQ(engine::Shader::GetGlobalTexture("_ReflectionTex"), "UI/Garage/showroom");
    EXPECT_EQ(engine::Shader::GetGlobalFloat("_Lights"), 1.0f);

    garage->hide();
    EXPECT_FALSE(garage->isOpen());
    EXPECT_FALSE(garage->showroomCamera->activeSelf());
    EXPECT_FALSE(garage->nextCarGO->activeSelf());
    // The bike stays in the showroom while the garage is closed.
    EXPECT_NE(garage->currentCar.get(), nullptr);
}

// Moving on and becoming the player's bike are separate steps: currentCarIndex follows every tap,
// while the stored model, the carChanged event and lastSelectedUsableCarIndex follow only when the
// bike shown is owned.
TEST_F(GarageScreenTest, BrowsingWrapsAndAnOwnedBikeBecomesThePlayersAtOnce) {
    open();
    std::vector<std::string> changes;
    // The listener writes to a local vector by reference, so it has to be removed before the test
    // returns.
    const auto listening = DataController::carChanged.add([&](const std::string& m) { changes.push_back(m); });
    const int32_t n = static_cast<int32_t>(cars().size());

    // From position 0 a step back lands on n - 1, and the next step forward wraps to 0 again.
    // bike01 is announced then, although it was still the stored model.
    ASSERT_TRUE(tap("previous"));
    EXPECT_EQ(garage->currentCarIndex, n - 1);
    EXPECT_TRUE(changes.empty());  // not owned: neither stored nor announced
    EXPECT_EQ(dc().lastSelectedCarModel(), "bike01");
    EXPECT_EQ(garage->lastSelectedUsableCarIndex, 0);
    ASSERT_TRUE(tap("next"));
    EXPECT_EQ(garage->currentCarIndex, 0);
    EXPECT_EQ(changes, std::vector<std::string>{"bike01"});

    own(2);
    // The first tap passes bike02, which is not owned, and the second reaches bike03 at position
    // 2, which own(2) gave to the player.
    ASSERT_TRUE(tap("next"));
    ASSERT_TRUE(tap("next"));
    EXPECT_EQ(dc().lastSelectedCarModel(), "bike03");
    EXPECT_EQ(garage->lastSelectedUsableCarIndex, 2);
    EXPECT_EQ(ApplicationData::playerCar, "bike03");
    EXPECT_EQ(MultiplayerConnection::CarData.CarModel, "bike03");
    EXPECT_EQ(MultiplayerConnection::CarData.CarPR, car(2).currentPR());
    DataController::carChanged.remove(listening);

    // One bike model in the showroom at a time.
    step();
    // Counted one frame after the last change of bike. The container may hold other children, so
    // only those with a CarController count.
    size_t bikes = 0;
    for (const auto& c : garage->carContainer->children()) bikes += c->GetComponent<CarController>() != nullptr;
    EXPECT_EQ(bikes, 1u);
}

// Cancel goes back to the last owned bike that was on show, not to the first bike. The taps lead
// from 0 over 1 (owned) and 2 to 3, and cancel returns to 1, where the buy button gives way to
// nextButton.
TEST_F(GarageScreenTest, CancelOnABikeNotOwnedReturnsToTheLastOwnedBikeShown) {
    open();
    own(1);
    ASSERT_TRUE(tap("next"));  // bike02, owned
    ASSERT_TRUE(tap("next"));  // bike03, not owned
    ASSERT_TRUE(tap("next"));
    garage->buttonCancelClicked();
    EXPECT_EQ(garage->currentCarIndex, 1);
    EXPECT_FALSE(shown("purchase/buy"));
    EXPECT_TRUE(shown("nextButton"));
}

TEST_F(GarageScreenTest, TabsOpenOneAtATimeAndOnlyOnAnOwnedBike) {
    open();
    ASSERT_TRUE(tap("tabs/colors/button"));
    EXPECT_TRUE(shown("tabs/colors/panel"));
    EXPECT_TRUE(shown("tabs/colors/highlight"));
    EXPECT_EQ(garage->colorsTab.icon->color, garage->selectedTabColor);
    // The colors tab takes the place of the statistics, while the upgrades tab below brings them
    // back beside its panel.
    EXPECT_FALSE(shown("stats"));

    ASSERT_TRUE(tap("tabs/upgrades/button"));
    EXPECT_FALSE(shown("tabs/colors/panel"));
    EXPECT_EQ(garage->colorsTab.icon->color, garage->normalTabColor);
    EXPECT_TRUE(shown("tabs/upgrades/panel"));
    EXPECT_TRUE(shown("stats"));
    // The bike's properties take no input while the upgrades panel is open, and take it again once
    // a second tap on the same tab closes the panel.
    EXPECT_FALSE(engine::CanvasGroup::allowsInput(garage->carProperties.get()));

    ASSERT_TRUE(tap("tabs/upgrades/button"));
    EXPECT_FALSE(shown("tabs/upgrades/panel"));
    EXPECT_TRUE(engine::CanvasGroup::allowsInput(garage->carProperties.get()));

    ASSERT_TRUE(tap("next"));  // bike02 is not owned: the tab buttons are gone
    EXPECT_FALSE(tap("tabs/colors/button"));
    quiet();
    // With the button gone a tap can't reach the handler, so it is called directly: tabClicked
    // must itself refuse a bike that is not owned, without a click sound.
    garage->tabClicked(garage->colorsTab.button.get());
    EXPECT_FALSE(shown("tabs/colors/panel"));
    EXPECT_EQ(heard("click"), 0u);
}

// Switching tabs counts as closing and opening. Decals gives true, going over to tires gives false
// and then true, and the second tap on tires gives the last false.
TEST_F(GarageScreenTest, TheTabEventTellsWhenTheBottomMenuOpensAndCloses) {
    open();
    std::vector<bool> expanded;
    const auto listening = GarageController::bottomMenuExpanded.add([&](bool e) { expanded.push_back(e); });
    tap("tabs/decals/button");
    tap("tabs/tires/button");
    tap("tabs/tires/button");
    GarageController::bottomMenuExpanded.remove(listening);
    EXPECT_EQ(expanded, (std::vector<bool>{true, false, true, false}));
}

// Bars are filled to value / scale of their width, not held to 1; labels are the upgraded values,
// top speed whole and the others as percentages of their scale, halves to even.
struct StatCase {
    const char* name;
    float maxSpeed, acceleration, handling, braking, nitro;
    int32_t level;
    float speedBar, accelerationBar, handlingBar, brakingBar, nitroBar;  // upgraded bars
    const char* speed;
    const char* accelerationLabel;
    const char* handlingLabel;
    const char* brakingLabel;
    const char* nitroLabel;
};
// GoogleTest finds this overload by argument lookup and prints the case's name in messages in
// place of the raw bytes of the struct.
void PrintTo(const StatCase& c, std::ostream* os) { *os << c.name; }

// GarageScreenTest is a plain fixture, so the parameter interface has to be added here for TEST_P
// to work.
class StatBars : public GarageScreenTest, public ::testing::WithParamInterface<StatCase> {};

// The full widths stand for 450 in top speed, 100 in acceleration, 250 in handling and braking,
// and 8 in nitro. The plain bars show the base value and the Upgrade bars the value with its
// levels, so the two differ only when level is above 0.
TEST_P(StatBars, FillTheirShareAndLabelTheUpgradedValues) {
    const StatCase& c = GetParam();
    CarData& bike = car(0);
    bike.maxSpeed = c.maxSpeed;
    bike.acceleration = c.acceleration;
    bike.handling = c.handling;
    bike.braking = c.braking;
    bike.nitro = c.nitro;
    // Levels are stored per bike, under the statistic's key followed by the model name. They are
    // written before open(), which fills the bars and labels.
    for (const char* key : {"carMaxSpeed_", "carAcceleration_", "carStrafeSpeed_", "carBrakingSpeed_", "carNitro_"})
        engine::PlayerPrefs::store().setInt(std::string(key) + bike.model, c.level);
    open();
    EXPECT_FLOAT_EQ(garage->barMaxSpeed->anchorMax.x, c.maxSpeed / 450);
    EXPECT_FLOAT_EQ(garage->barNitro->anchorMax.x, c.nitro * 0.125f);
    EXPECT_FLOAT_EQ(garage->barNitro->anchorMax.y, 1);
    EXPECT_FLOAT_EQ(garage->barMaxSpeedUpgrade->anchorMax.x, c.speedBar);
    EXPECT_FLOAT_EQ(garage->barAccelerationUpgrade->anchorMax.x, c.accelerationBar);
    EXPECT_FLOAT_EQ(garage->barHandlingUpgrade->anchorMax.x, c.handlingBar);
    EXPECT_FLOAT_EQ(garage->barBrakingUpgrade->anchorMax.x, c.brakingBar);
    EXPECT_FLOAT_EQ(garage->barNitroUpgrade->anchorMax.x, c.nitroBar);
    EXPECT_EQ(text("stats/maxSpeed/value"), c.speed);
    EXPECT_EQ(text("stats/acceleration/value"), c.accelerationLabel);
    EXPECT_EQ(text("stats/handling/value"), c.handlingLabel);
    EXPECT_EQ(text("stats/braking/value"), c.brakingLabel);
    EXPECT_EQ(text("stats/nitro/value"), c.nitroLabel);
}

// For TwoLevels, handling is 74 + 15 = 89, and 89 / 250 = 0.356 reads %36. HalvesGoToEven and
// UpperHalves belong together: 150.5 must read 150 and 151.5 must read 152, so neither rounding
// halves up nor cutting them off passes both. The names become part of the test names, so they may
// hold only letters and digits and must differ.
INSTANTIATE_TEST_SUITE_P(
    Garage, StatBars,
    ::testing::Values(
        // The first catalogue bike as it ships.
        StatCase{"Stock", 150, 40, 50, 60, 2, 0, 150.0f / 450, 0.4f, 0.2f, 0.24f, 0.25f, "150", "%40", "%20", "%24", "2"},
        // Two levels: top speed +2 x 160 x 0.031, acceleration +2 x 3, handling and braking +2 x 7.5, nitro +2.
        StatCase{"TwoLevels", 216, 59, 74, 96, 4.5f, 2, 225.92f / 450, 0.65f, 89.0f / 250, 111.0f / 250, 0.8125f, "226",
                 "%65", "%36", "%44", "6.5"},
        StatCase{"HalvesGoToEven", 150.5f, 84.5f, 211.25f, 213.75f, 8, 0, 150.5f / 450, 0.845f, 0.845f, 0.855f, 1,
                 "150", "%84", "%84", "%86", "8"},
        StatCase{"UpperHalves", 151.5f, 85.5f, 50, 60, 0.5f, 0, 151.5f / 450, 0.855f, 0.2f, 0.24f, 0.0625f, "152",
                 "%86", "%20", "%24", "0.5"},
        StatCase{"FullAndBeyond", 450, 100, 250, 260, 9, 0, 1, 1, 1, 1.04f, 1.125f, "450", "%100", "%100", "%104",
                 "9"}),
    [](const auto& info) { return std::string(info.param.name); });

// The badge is faded to an alpha of 0.2 on bike01 and fully white on bike10. An unknown model
// passed to displayCarModel leads to position 0 and is not ignored.
TEST_F(GarageScreenTest, TheExtraLifeBadgeAndThePhotoButtonFollowTheBike) {
    open();
    EXPECT_FLOAT_EQ(garage->extraLifeSprite->color.a, 0.2f);
    EXPECT_TRUE(shown("photo/icon"));
    own(9);
    garage->displayCarModel("bike10");
    EXPECT_EQ(garage->extraLifeSprite->color, engine::Color::white());
    garage->displayCarModel("bike11");
    EXPECT_FALSE(shown("photo/icon"));
    garage->displayCarModel("nosuchbike");
    EXPECT_EQ(garage->currentCarIndex, 0);
}

TEST_F(GarageScreenTest, ARentedBikeShowsItsHoursLeft) {
    open();
    const int64_t now = engine::Clock::utcNow();
    // The rental's end is stored in seconds. 5400 seconds are an hour and a half, and the label
    // counts the begun hour as a whole one, hence 2 hours.
    dc().setCarFreeUntil("bike03", static_cast<int32_t>(now + 5400));
    garage->displayCarModel("bike03");
    EXPECT_TRUE(shown("testDrive"));
    EXPECT_EQ(text("testDrive/label"), "Ride it free for 2 hours");
    // A running rental counts as ownership, although bike03 was never bought.
    EXPECT_TRUE(garage->isOwned(onShow()));
    garage->displayCarModel("bike04");
    EXPECT_FALSE(shown("testDrive"));
}

// The free-bike entry opens on the bike after the highest owned one among the first ten; a
// catalogue that ends sooner, or one with none of them owned, still opens on a bike it has.
TEST_F(GarageScreenTest, TheFreeBikeEntryOpensAfterTheHighestOwnedOfTheFirstTen) {
    // owned lists positions given to the player on top of the first bike, which is owned as long
    // as it is free.
    struct Case {
        const char* name;
        std::vector<int32_t> owned;
        size_t catalogue;  // 0: as shipped
        bool firstIsFree;
        int32_t opens;
    };
    // The result is the highest owned position below 10, plus one. TheTenth owns 9 and opens 10,
    // BeyondTheTenCount owns 11, which is ignored, and opens 1. ShortCatalogueAllOwned would come
    // to 5, but five bikes end at position 4, so it stays there.
    const Case cases[] = {
        {"OnlyTheFirst", {}, 0, true, 1},
        {"FirstAndFourth", {3}, 0, true, 4},
        {"TheTenth", {9}, 0, true, 10},
        {"BeyondTheTenCount", {11}, 0, true, 1},
        {"ShortCatalogueAllOwned", {1, 2, 3, 4}, 5, true, 4},
        {"NoneOwned", {}, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases change prices and cut the catalogue, so the stored data, both singletons and the
        // catalogue are rebuilt before each one. The cut and the price have to come after
        // Instantiate, which brings the shipped catalogue back, and before open().
        engine::PlayerPrefs::store().deleteAll();
        DataController::resetInstance();
        engine::DestroyImmediate(ApplicationData::instance()->gameObject());
        ApplicationData::resetStatics();
        engine::Instantiate("Data/ApplicationController");
        if (c.catalogue) cars().resize(c.catalogue);
        if (!c.firstIsFree) car(0).price = 100;
        for (int32_t p : c.owned) own(p);
        open(false);
        garage->ADdisplay();
        EXPECT_EQ(garage->currentCarIndex, c.opens);
        EXPECT_TRUE(garage->isOpen());
        EXPECT_EQ(MenuController::menuState, MenuState::CARSELECT);
        engine::DestroyImmediate(root);
    }
}

TEST_F(GarageScreenTest, TheShellReachesTheGarageThroughItsEntriesUntilItIsGone) {
    open(false);
    // An unset entry has to stop the test here, before it is called on the next line.
    ASSERT_TRUE(MenuScreens::displayGarage);
    MenuScreens::displayGarage();
    EXPECT_TRUE(garage->isOpen());
    MenuScreens::displayCarModelInGarage("bike05");
    EXPECT_EQ(garage->currentCarIndex, 4);
    MenuScreens::garageCancelClicked();
    // bike05 is not owned, so cancel leads back to bike01. The video offer further down then opens
    // position 1, the one after the highest owned bike.
    EXPECT_EQ(garage->currentCarIndex, 0);
    MenuScreens::hideGarage();
    EXPECT_FALSE(garage->isOpen());
    MenuScreens::garageVideoOfferDisplay();
    EXPECT_EQ(garage->currentCarIndex, 1);

    // The entries lead into the garage object, so its destruction must empty them, or the shell
    // would call a garage that no longer exists. The garage pointer is not used after this either.
    engine::DestroyImmediate(root);
    EXPECT_FALSE(MenuScreens::displayGarage);
    EXPECT_FALSE(MenuScreens::hideGarage);
    EXPECT_FALSE(MenuScreens::garageCancelClicked);
    EXPECT_FALSE(MenuScreens::garageVideoOfferDisplay);
    EXPECT_FALSE(MenuScreens::displayCarModelInGarage);
}

}  // namespace
