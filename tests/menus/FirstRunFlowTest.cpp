/*
 * Plays through a first visit to the main menu with the real prefabs and scene, from the profile
 * editor to the coach. Loading the scene without a stored name opens the editor; its ok button
 * stores name and country in DataController, from where the top bar takes them. Confirming also
 * starts the coach, whose last line leads to the garage. The order matters: the coach test has to
 * get through the editor first, and the data objects must exist before the scene loads.
 */
#include <string>

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "menus/CountrySelectBox.h"
#include "menus/MenuController.h"
#include "menus/ProfileEditorController.h"
#include "menus/TrainerController.h"
#include "platform/Input.h"
#include "platform/Scene.h"
#include "platform/UI.h"
#include "services/AdVedioCallBack.h"
#include "support/EngineFixture.h"
#include "support/ScreenDriver.h"

namespace {

using testsupport::ScreenDriver;

// A player's very first visit to the menu, as the boot scene leaves the game: no name stored yet.
class FirstRunFlowTest : public testsupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // Drops the data of an earlier test first, since a name left over from it would keep this
        // from being a first visit.
        DataController::resetInstance();
        engine::Instantiate("Data/ApplicationController");
        engine::Instantiate("Data/RacingController");
        engine::GameObject::create(AdVedioCallBack::kObjectName)->AddComponent<AdVedioCallBack>();
        step();
    }
    static DataController& data() { return *DataController::instance(); }
};

TEST_F(FirstRunFlowTest, TheProfileEditorOpensANameAndCountryArePickedAndTheMainScreenShowsTheName) {
    ASSERT_EQ(data().playerName(), "");
    ASSERT_TRUE(engine::SceneManager::loadSceneNow("mainmenu"));
    // The editor opens some frames after the load, so the test steps until it is there, with a
    // bound of 10.
    ASSERT_TRUE(stepUntil([] { return ProfileEditorController::isOpen(); }, 10));
    EXPECT_EQ(MenuController::menuState, MenuState::PLAYNOWSCREEN);

    ScreenDriver editor = ScreenDriver::find("ProfileEditor/container/panel");
    // rfind with position 0 is a test for the beginning: the suggested name must start with "Rider
    // ", whatever follows.
    EXPECT_EQ(editor.text("name/text").rfind("Rider ", 0), 0u) << editor.text("name/text");
    // Outer spaces and angle brackets are to be dropped while the letters of the tags stay, which
    // gives "Kai iLund/i" below.
    ASSERT_TRUE(editor.type("name", "  Kai <i>Lund</i> "));

    ASSERT_TRUE(editor.tap("country"));
    CountrySelectBox* countries = ProfileEditorController::instance()->countrySelectBox.get();
    ASSERT_TRUE(countries->isOpen());
    bool picked = false;
    // Rows that are switched off are skipped, and picked stops the search after the first
    // successful tap. It stays false if Norway is missing, which the assertion below catches.
    for (const auto& row : countries->listContents->gameObject()->children())
        if (!picked && row->activeSelf() && ScreenDriver(row.get()).text("label") == "Norway")
            picked = ScreenDriver(row.get()).tap("");
    ASSERT_TRUE(picked);
    EXPECT_EQ(editor.text("country/label"), "Norway");

    ASSERT_TRUE(editor.tap("ok"));
    step();
    EXPECT_FALSE(ProfileEditorController::isOpen());
    EXPECT_EQ(data().playerName(), "Kai iLund/i");
    // The list shows the country's name, but the two-letter code is stored, and the flag's path is
    // built from it: "Flags/NO".
    EXPECT_EQ(data().playerCountry(), "NO");
    EXPECT_EQ(ScreenDriver::find("Menu/TopBar/container").text("profile/name"), "Kai iLund/i");
    ScreenDriver topBar = ScreenDriver::find("Menu/TopBar/container");
    ASSERT_TRUE(topBar.shown("profile/flag"));
    EXPECT_EQ(topBar.object("profile/flag")->GetComponent<engine::Image>()->sprite.path, "Flags/NO");
}

TEST_F(FirstRunFlowTest, TheCoachGreetsTheNewRiderByNameAndLeadsToTheGarage) {
    ASSERT_TRUE(engine::SceneManager::loadSceneNow("mainmenu"));
    ASSERT_TRUE(stepUntil([] { return ProfileEditorController::isOpen(); }, 10));
    ScreenDriver editor = ScreenDriver::find("ProfileEditor/container/panel");
    ASSERT_TRUE(editor.type("name", "Kai"));
    ASSERT_TRUE(editor.tap("ok"));
    ASSERT_TRUE(TrainerController::isOpen());
    // The greeting already counts as given while the coach is still on screen, so it isn't due a
    // second time.
    EXPECT_FALSE(data().shouldDisplayTrainerForScenario());

    TrainerController* coach = TrainerController::instance();
    engine::Typewriter* typing = coach->typewriter.get();
    ASSERT_TRUE(stepUntil([&] { return typing->isPrinting(); }, 120));
    // The back key is the next button: it completes the line being typed.
    engine::Input::tapKey(engine::KeyCode::Escape);
    step();
    EXPECT_EQ(coach->label->text, "Hey <color=#3366FF>Kai</color>! I'm Coach Rhea, and I'll get you riding.");
    ScreenDriver box = ScreenDriver::find("Coach/container/box");
    for (int line = 2; line <= 4; ++line) {
        ASSERT_TRUE(box.tap("next"));
        ASSERT_TRUE(typing->isPrinting()) << line;
        ASSERT_TRUE(stepUntil([&] { return !typing->isPrinting(); }, 300));
    }
    EXPECT_EQ(coach->label->text, "Tap <color=#FF9933>Garage</color> and pick your first bike.");

    ScreenDriver overlay = ScreenDriver::find("Coach/container");
    // The event button comes some time after the last line is typed. Tapping it changes the menu
    // state at once, while the coach may take up to the 30 allowed below to close.
    ASSERT_TRUE(stepUntil([&] { return overlay.shown("eventButton"); }, 120));
    EXPECT_TRUE(overlay.tap("eventButton"));
    EXPECT_EQ(MenuController::menuState, MenuState::CARSELECT);
    EXPECT_TRUE(stepUntil([] { return !TrainerController::isOpen(); }, 30));
}

}  // namespace
