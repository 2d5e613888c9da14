/*
 * Checks an input field loaded from a scene: what it stores, what it shows and which events it
 * sends. Text reaches it through type(), which applies the limit and the locks before the change
 * event, while submit() sends the end event. The fixture records both events in lists, so tests
 * can compare their exact content and number. The limit itself is also tested on bare fields made
 * without a scene.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/Scene.h"
#include "platform/UI.h"
#include "support/EngineFixture.h"
#include "support/ScreenDriver.h"

using namespace engine;

namespace {

class InputFieldTest : public testsupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        useScratchAssets();
        writeAsset("scenes/name.json", R"({"objects": [{"name": "Name", "children": [
            {"name": "input", "components": [{"type": "InputField", "characterLimit": 12, "text": "Rider 1",
                                               "textComponent": {"ref": "Name/input/shown"}}],
             "children": [{"name": "shown", "components": [{"type": "Text"}]}]}]}]})");
        ASSERT_TRUE(SceneManager::loadSceneNow("name"));
        field = GameObject::Find("Name/input")->GetComponent<InputField>();
        shown = GameObject::Find("Name/input/shown")->GetComponent<Text>();
        // Added after the load, so the text from the scene file is not recorded and both lists
        // start empty.
        field->onValueChanged.add([this](const std::string& t) { changes.push_back(t); });
        field->onEndEdit.add([this](const std::string& t) { ends.push_back(t); });
    }
    InputField* field = nullptr;
    Text* shown = nullptr;
    std::vector<std::string> changes, ends;
};

TEST_F(InputFieldTest, ShowsItsTextAndTellsOfTypingAndClosing) {
    // The text component has no text of its own in the scene, so this came from the field during
    // the load.
    EXPECT_EQ(shown->text, "Rider 1");
    testsupport::ScreenDriver ui(GameObject::Find("Name"));
    EXPECT_TRUE(ui.type("input", "Rider 4242"));
    EXPECT_EQ(field->text(), "Rider 4242");
    EXPECT_EQ(shown->text, "Rider 4242");
    EXPECT_EQ(ui.text("input"), "Rider 4242");
    // Typing replaces the whole text in one go: one change event, not one for each character and
    // not "Rider 1" with more added.
    EXPECT_EQ(changes, (std::vector<std::string>{"Rider 4242"}));
    EXPECT_EQ(ends, (std::vector<std::string>{"Rider 4242"}));

    field->type("Rider 4242");  // the same text: nothing changed
    EXPECT_EQ(changes.size(), 1u);
    // Skips the event but not the display, so the shown text cannot fall behind.
    field->setTextWithoutNotify("Quiet");
    EXPECT_EQ(shown->text, "Quiet");
    EXPECT_EQ(changes.size(), 1u);
}

TEST_F(InputFieldTest, EventsOnlyEverSeeTheLimitedText) {
    field->type("A very long rider name");
    // The scene sets a limit of 12, and spaces count: "A very long" is 11 characters and the space
    // after it is the twelfth.
    EXPECT_EQ(changes, (std::vector<std::string>{"A very long "}));
    field->submit();
    EXPECT_EQ(ends, (std::vector<std::string>{"A very long "}));
}

TEST_F(InputFieldTest, ALockedFieldTakesNoTyping) {
    field->interactable = false;
    EXPECT_FALSE(field->type("Intruder"));
    EXPECT_FALSE(field->submit());
    EXPECT_EQ(field->text(), "Rider 1");
    // The field's own flag is on again, so the refusal below comes from the group on its parent.
    field->interactable = true;
    GameObject::Find("Name")->AddComponent<CanvasGroup>()->interactable = false;
    EXPECT_FALSE(field->type("Intruder"));
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(ends.empty());
}

struct LimitCase {
    // Also becomes part of the GoogleTest case name, so it must be unique and hold only letters,
    // digits or underscores.
    const char* name;
    int limit;
    const char* typed;
    const char* kept;
    friend std::ostream& operator<<(std::ostream& os, const LimitCase& c) { return os << c.name; }
};

class InputFieldLimit : public testsupport::EngineFixture, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(InputFieldLimit, CountsCharactersNotBytes) {
    auto* f = GameObject::create("f")->AddComponent<InputField>();
    f->characterLimit = GetParam().limit;
    // Typing reports success even when the text was cut; false is for a field that takes no input.
    ASSERT_TRUE(f->type(GetParam().typed));
    EXPECT_EQ(f->text(), GetParam().kept);
}

// "Jür" is three characters in four bytes. The next row has two characters of four bytes each, so
// a limit of 2 keeps eight bytes and drops the X. A cut by bytes would split a character. Limit 0
// means no limit.
INSTANTIATE_TEST_SUITE_P(Limits, InputFieldLimit,
                         ::testing::Values(LimitCase{"NoLimit", 0, "Rider 4242", "Rider 4242"},
                                           LimitCase{"Plain", 5, "Rider 4242", "Rider"},
                                           LimitCase{"Umlauts", 3, "Jürgen", "Jür"},
                                           LimitCase{"FourByteCharacters", 2, "\xF0\x9F\x8F\x8D\xF0\x9F\x8F\x81X",
                                                     "\xF0\x9F\x8F\x8D\xF0\x9F\x8F\x81"},
                                           LimitCase{"ShorterThanTheLimit", 20, "Ana", "Ana"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InputFieldTest, ANegativeLimitIsALoadError) {
    writeAsset("scenes/bad.json", R"({"objects": [{"name": "f", "components": [{"type": "InputField", "characterLimit": -1}]}]})");
    // A bad value fails the whole scene load and is not silently replaced by 0.
    EXPECT_FALSE(SceneManager::loadSceneNow("bad"));
    EXPECT_TRUE(Debug::contains("characterLimit: must be 0 (no limit) or more"));
}

}  // namespace
