/*
 * Builds a small scene with three drop-down boxes from JSON in a scratch asset folder, then works
 * them by taps and by setValue and checks their rows, label, open state and reported values. SetUp
 * writes just the two language files, so a test has to call load() before it uses the box
 * pointers, which are null until then. load() writes the scene, runs one frame, looks the boxes up
 * and hooks all three to one shared list of reported values. The height cases reuse the same scene
 * with other row counts and row heights for the plain box.
 */
#include <string>
#include <vector>

#include "core/Records.h"
#include "menus/CountrySelectBox.h"
#include "menus/SelectBox.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/UI.h"
#include "support/EngineFixture.h"
#include "support/ScreenDriver.h"

namespace {

using engine::GameObject;
using testsupport::ScreenDriver;

// A screen with a text box (quality, translated), a plain text box (raw values) and a country
// box, each built the way the menu templates build theirs.
std::string boxJson(const std::string& name, const std::string& type, const std::string& extra, float rowHeight) {
    // Absolute path of the widget, since the refs below are resolved by full path: for "quality"
    // the list is "UI/panel/quality/list".
    const std::string at = "UI/panel/" + name;
    // The extra text is spliced in between the type and maxHeight, so it has to end with a comma.
    // The contents component takes its type name from the box, "SelectBox" giving
    // "SelectBoxContents", and refers back to the box through parentSelectBox. The item under the
    // contents is the template row, and its height is what the row height argument sets.
    return R"({"name": ")" + name + R"(", "components": [
        {"type": "RectTransform", "anchoredPosition": [100, 50], "sizeDelta": [300, 60]},
        {"type": "Button"},
        {"type": ")" + type + R"(", )" + extra + R"( "maxHeight": 200,
         "label": {"ref": ")" + at + R"(/label"}, "bg": {"ref": ")" + at + R"(/bg"},
         "list": {"ref": ")" + at + R"(/list"}, "listContents": {"ref": ")" + at + R"(/list/mask/contents"},
         "listItem": {"ref": ")" + at + R"(/list/mask/contents/item"}}],
      "children": [
        {"name": "label", "components": [{"type": "Text"}]},
        {"name": "flag", "components": [{"type": "Image"}]},
        {"name": "bg", "components": [{"type": "RectTransform"}, {"type": "Button"}]},
        {"name": "list", "components": [{"type": "RectTransform", "anchoredPosition": [0, -200], "sizeDelta": [300, 10]}],
         "children": [{"name": "mask", "children": [
           {"name": "contents", "components": [{"type": "RectTransform"},
              {"type": ")" + type + R"(Contents", "parentSelectBox": {"ref": ")" + at + R"("}}],
            "children": [{"name": "item", "components": [
              {"type": "RectTransform", "sizeDelta": [300, )" + std::to_string(rowHeight) + R"(]}, {"type": "Button"}],
              "children": [{"name": "label", "components": [{"type": "Text"}]},
                           {"name": "flag", "components": [{"type": "Image"}]}]}]}]}]}]})";
}

class SelectBoxTest : public testsupport::EngineFixture {
protected:
    // Both languages define the same keys, so a switch shows up as changed text. "Ultra" is
    // spelled alike in both and so proves nothing by itself. Countries are looked up by their bare
    // code, with no prefix.
    void SetUp() override {
        EngineFixture::SetUp();
        useScratchAssets();
        writeAsset("Localization/languages.json", R"({"languages": ["en", "de"]})");
        writeAsset("Localization/en.json", R"({"language": "en", "name": "English", "terms": {
            "quality_low": "Low", "quality_high": "High", "quality_ultra": "Ultra",
            "DE": "Germany", "FR": "France", "TR": "Turkey"}})");
        writeAsset("Localization/de.json", R"({"language": "de", "name": "Deutsch", "terms": {
            "quality_low": "Niedrig", "quality_high": "Hoch", "quality_ultra": "Ultra",
            "DE": "Deutschland", "FR": "Frankreich", "TR": "Türkei"}})");
    }

    // rows: how many options the plain box has; rowHeight: each row's height.
    void load(int rows = 3, float rowHeight = 60) {
        // For three rows this yields "options": ["1", "2", "3"], "value": "1", with the closing
        // comma that boxJson needs after its extra text.
        std::string plain = R"("options": [)";
        for (int i = 0; i < rows; ++i) plain += (i ? ", \"" : "\"") + std::to_string(i + 1) + "\"";
        plain += R"(], "value": "1",)";
        // The plain box gets no localizationPrefix, which is why its values appear untranslated.
        // The country box gets no options either: its rows come from the countries of the
        // ApplicationData component.
        writeAsset("scenes/widgets.json", R"({"objects": [
            {"name": "App", "components": [{"type": "ApplicationData", "countries": [
                {"name": "Germany", "code": "DE", "flag": "Flags/DE"},
                {"name": "France", "code": "FR", "flag": "Flags/FR"},
                {"name": "Turkey", "code": "TR", "flag": "Flags/TR"}]}]},
            {"name": "UI", "components": [{"type": "RectTransform"}, {"type": "Canvas"}], "children": [
              {"name": "panel", "components": [{"type": "RectTransform"}], "children": [)" +
                   boxJson("quality", "SelectBox",
                           R"("options": ["low", "high", "ultra"], "localizationPrefix": "quality", "value": "high",)",
                           60) +
                   ", " + boxJson("plain", "SelectBox", plain, rowHeight) + ", " +
                   boxJson("country", "CountrySelectBox", R"("flag": {"ref": "UI/panel/country/flag"}, "value": "FR",)", 60) +
                   "]}]}]}");
        // A failed assertion leaves load() but not the calling test, which would then go on with
        // null box pointers.
        ASSERT_TRUE(engine::SceneManager::loadSceneNow("widgets"));
        // The boxes build their rows during this frame. The listeners are attached after it, so
        // whatever is raised while the boxes set themselves up does not land in the reported list.
        step();
        quality = find<SelectBox>("UI/panel/quality");
        plainBox = find<SelectBox>("UI/panel/plain");
        country = find<CountrySelectBox>("UI/panel/country");
        for (SelectBoxBase* box : std::initializer_list<SelectBoxBase*>{quality, plainBox, country})
            box->eventListener.add([this](const std::string& v) { reported.push_back(v); });
    }
    template <typename T>
    T* find(const std::string& path) {
        // Gives null both when nothing is found at the path and when the object lacks the
        // component.
        GameObject* g = ScreenDriver::find(path).root();
        return g ? g->GetComponent<T>() : nullptr;
    }
    static std::string label(SelectBoxBase* box) { return box->label->text; }
    static std::vector<std::string> rowTexts(const SelectBoxBase* box) {
        std::vector<std::string> out;
        // The hidden template row is a child of the contents too, so inactive children are
        // skipped. activeSelf ignores the parents' state, which lets the rows be read while the
        // list is closed.
        for (const auto& row : box->listContents->gameObject()->children())
            if (row->activeSelf()) out.push_back(row->transform().Find("label")->gameObject()->GetComponent<engine::Text>()->text);
        return out;
    }
    // Taps the row of the open list that shows the text.
    bool tapRow(SelectBoxBase* box, const std::string& shown) {
        // Clicks the row's own button, so the pick takes the same way as a finger's and not the
        // way of setValue. The first active row with the text wins.
        for (const auto& row : box->listContents->gameObject()->children())
            if (row->activeSelf() && row->transform().Find("label")->gameObject()->GetComponent<engine::Text>()->text == shown)
                return row->GetComponent<engine::Button>()->click();
        // The fatal assertions need a function returning void, so this one records the failure and
        // returns false for the caller to assert on.
        ADD_FAILURE() << "no row shows '" << shown << "'";
        return false;
    }

    SelectBox* quality = nullptr;
    SelectBox* plainBox = nullptr;
    CountrySelectBox* country = nullptr;
    // Values from all three boxes in the order they were raised, without a note of which box sent
    // them.
    std::vector<std::string> reported;
};

// The rows exist after the first frame although the list was not opened. The stored "high" is
// shown through the key "quality_high" as "High", and the template row stays inactive beside its
// copies.
TEST_F(SelectBoxTest, BuildsOneTranslatedRowPerOptionAndShowsTheCurrentOne) {
    load();
    EXPECT_EQ(rowTexts(quality), (std::vector<std::string>{"Low", "High", "Ultra"}));
    EXPECT_EQ(label(quality), "High");
    EXPECT_FALSE(quality->listItem->activeSelf());
    EXPECT_FALSE(quality->list->gameObject()->activeSelf());
    EXPECT_FALSE(quality->isOpen());
    EXPECT_EQ(rowTexts(plainBox), (std::vector<std::string>{"1", "2", "3"}));
}

TEST_F(SelectBoxTest, OpeningLaysTheListAndATapCatcherOverTheWholeInterface) {
    load();
    // Taken before the tap, because opening gives the list another parent and it must stay at the
    // same place on the screen.
    const engine::Rect before = quality->list->screenRect();
    ASSERT_TRUE(ScreenDriver::find("UI/panel/quality").tap(""));
    ASSERT_TRUE(quality->isOpen());
    GameObject* root = ScreenDriver::find("UI").root();
    EXPECT_EQ(quality->list->gameObject()->parent(), root);
    EXPECT_EQ(quality->bg->gameObject()->parent(), root);
    EXPECT_TRUE(quality->list->gameObject()->activeInHierarchy());
    EXPECT_EQ(quality->list->screenRect(), before);
    // Anchors at (0,0) and (1,1) tie the catcher to opposite corners of its parent, so it
    // stretches with the whole interface.
    EXPECT_EQ(quality->bg->anchorMin, (engine::Vector2{0, 0}));
    EXPECT_EQ(quality->bg->anchorMax, (engine::Vector2{1, 1}));

    // A tap outside the list closes it; the parts stay under the root.
    ASSERT_TRUE(quality->bg->GetComponent<engine::Button>()->click());
    EXPECT_FALSE(quality->isOpen());
    EXPECT_FALSE(quality->list->gameObject()->activeSelf());
    EXPECT_FALSE(quality->bg->gameObject()->activeSelf());
    EXPECT_EQ(quality->list->gameObject()->parent(), root);

    // The widget's own tap toggles it.
    ASSERT_TRUE(ScreenDriver::find("UI/panel/quality").tap(""));
    ASSERT_TRUE(ScreenDriver::find("UI/panel/quality").tap(""));
    EXPECT_FALSE(quality->isOpen());
    // Opening and closing without a pick reports nothing.
    EXPECT_TRUE(reported.empty());
}

TEST_F(SelectBoxTest, APickClosesTheListShowsItsTextAndReportsItsValue) {
    load();
    ScreenDriver::find("UI/panel/quality").tap("");
    ASSERT_TRUE(tapRow(quality, "Ultra"));
    // What is reported is the option's value "ultra", not the translated text "Ultra" that was
    // tapped.
    EXPECT_EQ(reported, (std::vector<std::string>{"ultra"}));
    EXPECT_EQ(quality->value, "ultra");
    EXPECT_EQ(label(quality), "Ultra");
    EXPECT_FALSE(quality->isOpen());
    EXPECT_EQ(quality->currentOption->value, "ultra");
}

TEST_F(SelectBoxTest, PickingTheShownOptionOnlyClosesTheList) {
    load();
    ScreenDriver::find("UI/panel/quality").tap("");
    ASSERT_TRUE(tapRow(quality, "High"));
    EXPECT_FALSE(quality->isOpen());
    EXPECT_TRUE(reported.empty());
    // Setting the current value in code is as silent as tapping it. The country box differs here
    // and reports such a pick.
    quality->setValue("high");
    EXPECT_TRUE(reported.empty());
}

// An unknown value is refused as a whole: value, label and listeners stay as they were, and the
// refused value is named in the log.
TEST_F(SelectBoxTest, AValueNoOptionHasChangesNothing) {
    load();
    quality->setValue("extreme");
    plainBox->setValue("");
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(quality->value, "high");
    EXPECT_EQ(label(quality), "High");
    EXPECT_TRUE(engine::Debug::contains("has no option 'extreme'"));
}

// This box is not opened at any point, so setValue alone has to find the option, change the label
// and report, without opening the list.
TEST_F(SelectBoxTest, ABoxOnlyEverSetInCodeIsBuiltAndShowsTheValue) {
    load();
    plainBox->setValue("3");
    EXPECT_EQ(label(plainBox), "3");
    EXPECT_EQ(reported, (std::vector<std::string>{"3"}));
    EXPECT_EQ(plainBox->value, "3");
    EXPECT_FALSE(plainBox->isOpen());
}

// Changing the language rewrites the rows and the label in place while the value stays the same,
// so nothing is reported. The plain box has no prefix and keeps its raw numbers.
TEST_F(SelectBoxTest, TranslatedRowsAndLabelFollowTheLanguage) {
    load();
    ASSERT_TRUE(engine::Localization::setCurrent("de"));
    EXPECT_EQ(label(quality), "Hoch");
    EXPECT_EQ(rowTexts(quality), (std::vector<std::string>{"Niedrig", "Hoch", "Ultra"}));
    EXPECT_EQ(rowTexts(plainBox), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_TRUE(reported.empty());
}

// The expected list height is rows times rowHeight, capped at the maxHeight of 200 from the scene:
// 3 rows of 60 give 180, 5 rows of 60 would need 300 and give 200, and 4 rows of 50 meet the limit
// exactly.
struct HeightCase {
    int rows;
    float rowHeight;
    float listHeight;
};

class SelectBoxHeightTest : public SelectBoxTest, public ::testing::WithParamInterface<HeightCase> {};

TEST_P(SelectBoxHeightTest, TheListIsAsTallAsItsRowsUpToMaxHeight) {
    const HeightCase c = GetParam();
    load(c.rows, c.rowHeight);
    // Checked before the first opening and again a frame after it, so that opening neither resizes
    // the list nor adds the rows' height a second time.
    EXPECT_FLOAT_EQ(plainBox->list->sizeDelta.y, c.listHeight);
    ScreenDriver::find("UI/panel/plain").tap("");
    step();
    EXPECT_FLOAT_EQ(plainBox->list->sizeDelta.y, c.listHeight);
    // The contents keep their full height beyond the limit: ten rows of 60 make 600 inside a list
    // of 200.
    EXPECT_FLOAT_EQ(plainBox->listContents->GetComponent<engine::RectTransform>()->sizeDelta.y, c.rows * c.rowHeight);
}

INSTANTIATE_TEST_SUITE_P(Heights, SelectBoxHeightTest,
                         ::testing::Values(HeightCase{2, 60, 120}, HeightCase{3, 60, 180}, HeightCase{4, 50, 200},
                                           HeightCase{5, 60, 200}, HeightCase{10, 60, 200}));

TEST_F(SelectBoxTest, TheCountryBoxListsEachCountryWithItsFlagInTheCurrentLanguage) {
    load();
    EXPECT_EQ(rowTexts(country), (std::vector<std::string>{"Germany", "France", "Turkey"}));
    std::vector<std::string> flags;
    // The template row has a flag image as well, so it is left out here just as rowTexts does.
    for (const auto& row : country->listContents->gameObject()->children())
        if (row->activeSelf()) flags.push_back(row->transform().Find("flag")->gameObject()->GetComponent<engine::Image>()->sprite.path);
    EXPECT_EQ(flags, (std::vector<std::string>{"Flags/DE", "Flags/FR", "Flags/TR"}));
    ASSERT_NE(country->currentOption.get(), nullptr);
    EXPECT_EQ(country->currentOption->value, "FR");
    ASSERT_NE(CountrySelectBox::getCountryDataFromCode("TR"), nullptr);
    EXPECT_EQ(CountrySelectBox::getCountryDataFromCode("TR")->name, "Turkey");
    // An unknown code gives null, so callers have to check the result before they use it.
    EXPECT_EQ(CountrySelectBox::getCountryDataFromCode("XX"), nullptr);
}

TEST_F(SelectBoxTest, TheCountryBoxReportsEveryPickEvenOfTheShownCountry) {
    load();
    // "FR" is already the loaded value, yet setting it reports once. Tapping France reports it
    // again and Turkey adds "TR", which makes the three entries expected below.
    country->setValue("FR");
    EXPECT_EQ(label(country), "France");
    EXPECT_EQ(country->flag->sprite.path, "Flags/FR");
    ScreenDriver::find("UI/panel/country").tap("");
    ASSERT_TRUE(tapRow(country, "France"));
    ScreenDriver::find("UI/panel/country").tap("");
    ASSERT_TRUE(tapRow(country, "Turkey"));
    EXPECT_EQ(reported, (std::vector<std::string>{"FR", "FR", "TR"}));
    EXPECT_EQ(country->flag->sprite.path, "Flags/TR");
    EXPECT_FALSE(country->isOpen());

    // Reporting repeats does not extend to unknown codes: "XX" leaves the value at "TR" and adds
    // no entry.
    country->setValue("XX");
    EXPECT_EQ(reported.size(), 3u);
    EXPECT_EQ(country->value, "TR");
}

TEST_F(SelectBoxTest, AReEnabledCountryBoxSpeaksTheNewLanguage) {
    load();
    // Moves away from the loaded "FR", so that the label checked at the end comes from the picked
    // country.
    country->setValue("DE");
    GameObject* panel = ScreenDriver::find("UI/panel").root();
    // The language changes while the box is inactive, so it has to catch up with the new texts
    // once it is enabled again.
    panel->SetActive(false);
    ASSERT_TRUE(engine::Localization::setCurrent("de"));
    panel->SetActive(true);
    EXPECT_EQ(rowTexts(country), (std::vector<std::string>{"Deutschland", "Frankreich", "Türkei"}));
    EXPECT_EQ(label(country), "Deutschland");
    // Looks at the last entry alone, so it holds whether or not enabling the box reports the same
    // value again.
    EXPECT_EQ(reported.back(), "DE");
}

}  // namespace
