/*
 * Runs the profile editor from placing it in the scene to closing it by OK or cancel, and checks
 * that the stored player data and the player's race record agree. The editor reads the stored name
 * and country when it is placed, so tests prepare those first and call place afterwards. Opening
 * takes until the end of the frame. Country selection works by code, while the label shows the
 * country's name and the race record its flag.
 */
#include <regex>
#include <string>
#include <vector>

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "core/RacingController.h"
#include "menus/CountrySelectBox.h"
#include "menus/MenuScreens.h"
#include "menus/ProfileEditorController.h"
#include "platform/Scene.h"
#include "platform/UI.h"
#include "support/EngineFixture.h"
#include "support/ScreenDriver.h"

namespace {

using testsupport::ScreenDriver;

// The shipped profile editor over a fresh player, with three countries and the race catalogue
// whose player record carries the name and flag shown in races.
class ProfileEditorTest : public testsupport::EngineFixture {
protected:
    // The countries are filled in before any editor exists, because placing one already looks up
    // the player's country. The editor itself is not created here, so each test can first choose
    // the stored data.
    void SetUp() override {
        EngineFixture::SetUp();
        DataController::resetInstance();
        app = engine::GameObject::create("App")->AddComponent<ApplicationData>();
        app->countries = {{"Germany", "DE", "Flags/DE"}, {"Norway", "NO", "Flags/NO"}, {"Turkey", "TR", "Flags/TR"}};
        engine::Instantiate("Data/RacingController");
        // Takes the place of the real coach and records which occasion was asked for. The editor
        // is expected to pass no target object.
        MenuScreens::displayCoach = [this](int32_t occasion, engine::GameObject* target, float, bool, float) {
            coached.push_back(occasion);
            EXPECT_EQ(target, nullptr);
        };
    }

    // Kept apart from SetUp because the editor acts on the stored and synced data in its first
    // frames. Anything it should find has to be set before this call.
    void place() {
        editor = engine::Instantiate("UI/Menu/ProfileEditor")->GetComponent<ProfileEditorController>();
        ASSERT_EQ(ProfileEditorController::instance(), editor);
        step();
    }
    // Opens the editor as the profile button does and lets the frame end.
    void open() {
        ProfileEditorController::display();
        // The editor is still closed right after display, so a test that skips the step would find
        // nothing to tap.
        EXPECT_FALSE(ProfileEditorController::isOpen());
        step();
        ASSERT_TRUE(ProfileEditorController::isOpen());
    }
    static ScreenDriver ui() { return ScreenDriver::find("ProfileEditor/container/panel"); }
    static DataController& data() { return *DataController::instance(); }
    // Returns a reference to the live race record, so each call shows its current name and flag.
    static AvatarData& avatar() { return RacingController::instance()->getRacerDataFromName(RacerLabels::Player)->avatar; }
    std::string field() const { return editor->nameInput->text(); }

    ApplicationData* app = nullptr;
    ProfileEditorController* editor = nullptr;
    std::vector<int32_t> coached;
};

TEST_F(ProfileEditorTest, AFirstRunOffersAStandInNameThatCancelKeepsAndTheCoachFollows) {
    place();
    open();
    // "Rider" and a number of four or five digits that does not begin with zero, so from 1000 to
    // 99999.
    EXPECT_TRUE(std::regex_match(field(), std::regex("Rider [1-9][0-9]{3,4}"))) << field();
    EXPECT_EQ(ui().text("name/text"), field());
    // Copied before closing, so that the name offered can be compared with the one stored.
    const std::string offered = field();
    ASSERT_TRUE(ui().tap("cancel"));
    EXPECT_FALSE(ProfileEditorController::isOpen());
    EXPECT_EQ(data().playerName(), offered);
    EXPECT_EQ(avatar().name, offered);
    EXPECT_EQ(coached, (std::vector<int32_t>{MenuScreens::kCoachScenario}));
}

// Cancel may not leave a new player nameless, even with an empty field. Only the pattern is
// checked, because the name need not be the one first offered.
TEST_F(ProfileEditorTest, AFirstRunCancelledWithAnEmptiedFieldStillLeavesAName) {
    place();
    open();
    ASSERT_TRUE(ui().type("name", ""));
    ASSERT_TRUE(ui().tap("cancel"));
    EXPECT_TRUE(std::regex_match(data().playerName(), std::regex("Rider [1-9][0-9]{3,4}"))) << data().playerName();
}

TEST_F(ProfileEditorTest, CancelWithAStoredNameStoresNothing) {
    data().setPlayerName("Nora");
    // With this flag off, closing the editor must not call the coach, which the empty list below
    // confirms.
    data().setShouldDisplayTrainerForScenario(false);
    place();
    open();
    EXPECT_EQ(field(), "Nora");
    ASSERT_TRUE(ui().type("name", "Somebody Else"));
    ASSERT_TRUE(ui().tap("cancel"));
    EXPECT_EQ(data().playerName(), "Nora");
    EXPECT_TRUE(coached.empty());
}

TEST_F(ProfileEditorTest, OkWithAnEmptiedFieldKeepsThePreviousName) {
    data().setPlayerName("Nora");
    place();
    open();
    ASSERT_TRUE(ui().type("name", ""));
    ASSERT_TRUE(ui().tap("ok"));
    EXPECT_EQ(data().playerName(), "Nora");
}

// The case label, the text put into the field, and the name expected to be stored when the player
// had been called Nora.
struct NameCase {
    const char* name;
    std::string typed;
    std::string kept;
};

class ProfileNameTest : public ProfileEditorTest, public ::testing::WithParamInterface<NameCase> {};

// What the player types is kept without mark-up or surrounding blanks, and no longer than
// the field allows; a blank field keeps the name the player had.
TEST_P(ProfileNameTest, ATypedNameIsKeptByTheNameRules) {
    const NameCase c = GetParam();
    data().setPlayerName("Nora");
    place();
    open();
    editor->nameInput->setText(c.typed);
    ASSERT_TRUE(ui().tap("ok"));
    EXPECT_EQ(data().playerName(), c.kept);
    // The cleaned name must also go back into the field, so that field, stored data and race
    // record all show the same.
    EXPECT_EQ(field(), c.kept);
    EXPECT_EQ(avatar().name, c.kept);
}

// Names are cut to 20 characters, not bytes: "Jürgen Müller-Lüdens" has 20 characters but 23 bytes
// in UTF-8. In CutAtABlank the twentieth character is the blank before "Xu", so it is trimmed
// after the cut and 19 remain. Blanks inside a name stay, as in "Kai  Lund". Only the angle
// brackets are removed, so "<<>>" becomes empty and the old name is kept.
INSTANTIATE_TEST_SUITE_P(
    Names, ProfileNameTest,
    ::testing::Values(NameCase{"Plain", "Kai", "Kai"},
                      NameCase{"Blanks", "   Kai  Lund  ", "Kai  Lund"},
                      NameCase{"OnlyBlanks", "    ", "Nora"},
                      NameCase{"MarkUp", "<b>Ace</b> Rider", "bAce/b Rider"},
                      NameCase{"Brackets", "<<>>", "Nora"},
                      NameCase{"TooLong", "Bartholomew Wintergreen-Ashcombe", "Bartholomew Wintergr"},
                      NameCase{"LongWithAccents", "Jürgen Müller-Lüdenscheidt", "Jürgen Müller-Lüdens"},
                      NameCase{"CutAtABlank", "Maximilian Alexande Xu", "Maximilian Alexande"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProfileEditorTest, APickedCountryIsStoredAndGivesTheRaceFlag) {
    data().setPlayerName("Nora");
    place();
    open();
    ScreenDriver country = ScreenDriver::find("ProfileEditor/container/panel/country");
    ASSERT_TRUE(country.tap(""));
    CountrySelectBox* box = editor->countrySelectBox.get();
    ASSERT_TRUE(box->isOpen());
    bool picked = false;
    // Looks for the row by its country code and skips inactive rows, which the player could not
    // press. The flag stays false when no row matches, so the assertion after the loop catches a
    // missing country.
    for (const auto& row : box->listContents->gameObject()->children())
        if (row->activeSelf() && row->GetComponent<CountrySelectBoxOption>()->value == "NO")
            picked = row->GetComponent<engine::Button>()->click();
    ASSERT_TRUE(picked);
    EXPECT_EQ(country.text("label"), "Norway");
    ASSERT_TRUE(ui().tap("ok"));
    EXPECT_EQ(data().playerCountry(), "NO");
    EXPECT_EQ(avatar().flag, "Flags/NO");
}

TEST_F(ProfileEditorTest, WithoutAStoredCountryTheSyncedOneIsTaken) {
    app->syncedData.countryCode = "TR";
    place();
    // Placing the editor is enough to store the synced country and set the flag; the player does
    // not have to open it.
    EXPECT_EQ(data().playerCountry(), "TR");
    EXPECT_EQ(avatar().flag, "Flags/TR");
    open();
    EXPECT_EQ(ScreenDriver::find("ProfileEditor/container/panel/country").text("label"), "Turkey");
}

TEST_F(ProfileEditorTest, ASyncedCountryNoCountryHasLeavesTheCountryEmptyAndTheFlagAsItWas) {
    app->syncedData.countryCode = "XX";
    // A copy, because avatar() refers to the live record and would otherwise be compared with
    // itself.
    const std::string flagBefore = avatar().flag;
    place();
    // "XX" matches none of the three countries, so it is not stored. The flag is left alone
    // instead of being cleared.
    EXPECT_EQ(data().playerCountry(), "");
    EXPECT_EQ(editor->selectedCountry, "");
    EXPECT_EQ(avatar().flag, flagBefore);
}

TEST_F(ProfileEditorTest, TheMenuShellReachesItThroughItsScreenEntry) {
    place();
    ASSERT_TRUE(MenuScreens::profileEditor.display);
    MenuScreens::profileEditor.display();
    step();
    EXPECT_TRUE(MenuScreens::profileEditor.isOpen());
    MenuScreens::profileEditor.hide();
    EXPECT_FALSE(ProfileEditorController::isOpen());
    engine::Destroy(editor->gameObject());
    // Destroy works with the frame, so the entry loses its hooks only after this step.
    step();
    EXPECT_FALSE(MenuScreens::profileEditor.display);
}

}  // namespace
