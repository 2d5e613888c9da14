/*
 * Checks the small menu widgets and the desaturation helpers against scenes written as JSON text,
 * so each test states its own object tree. A scene is loaded, components are fetched by path, and
 * input arrives through taps, slides or direct calls. The checks then compare what the listeners
 * were told with what the scene shows. Widgets set themselves up in the first frame, so a listener
 * that must hear the first report has to be attached between loading and stepping.
 */
#include <string>
#include <vector>

#include "menus/MenuWidgets.h"
#include "menus/UIDesaturate.h"
#include "platform/Render.h"
#include "platform/Scene.h"
#include "platform/UI.h"
#include "support/EngineFixture.h"
#include "support/ScreenDriver.h"

namespace {

using engine::GameObject;
using testsupport::ScreenDriver;

// Every scene goes by the name "widgets", so a test describes one object tree and reaches its
// parts by paths that begin at a root object's name.
class MenuWidgetsTest : public testsupport::EngineFixture {
protected:
    // Writes a scratch scene with the given objects, loads it and runs its first frame unless told not to.
    void loadScene(const std::string& objects, bool runFirstFrame = true) {
        // The switch to scratch assets comes before the write, so that the scene file lands where
        // the load looks for it.
        useScratchAssets();
        writeAsset("scenes/widgets.json", R"({"objects": [)" + objects + "]}");
        // A failed ASSERT leaves only this helper, not the calling test, which then carries on
        // without the scene.
        ASSERT_TRUE(engine::SceneManager::loadSceneNow("widgets"));
        // Passing false leaves the widgets loaded but not yet run, which gives the caller time to
        // attach listeners or change fields before the first refresh.
        if (runFirstFrame) step();
    }
    // Gives nullptr when no object has the path. The tests use the result without checking it, so
    // the path and the component type must match the JSON they loaded.
    template <typename T>
    static T* at(const std::string& path) {
        GameObject* g = ScreenDriver::find(path).root();
        return g ? g->GetComponent<T>() : nullptr;
    }
};

// One stepper run: the starting state, the number of plus taps followed by the number of minus
// taps, and the expected value and button states afterwards. All the plus taps come first, so a
// case with both counts goes up before it comes down.
struct StepCase {
    const char* name;
    float start, minValue, maxValue, step;
    int increases, decreases;
    float end;
    bool plusUsable, minusUsable;
};

class NumeratorTest : public MenuWidgetsTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(NumeratorTest, StepsStopExactlyAtTheBoundsAndEveryRefreshReports) {
    const StepCase c = GetParam();
    // std::to_string writes a float with six decimals, so a step of 0.5 becomes 0.500000, which is
    // still a valid JSON number.
    loadScene(R"({"name": "n", "components": [{"type": "Numerator", "value": )" + std::to_string(c.start) +
              R"(, "minValue": )" + std::to_string(c.minValue) + R"(, "maxValue": )" + std::to_string(c.maxValue) +
              R"(, "step": )" + std::to_string(c.step) + R"(,
                "label": {"ref": "n/label"}, "buttonPlus": {"ref": "n/plus"}, "buttonMinus": {"ref": "n/minus"}}],
               "children": [{"name": "label", "components": [{"type": "Text"}]},
                            {"name": "plus", "components": [{"type": "Button"}]},
                            {"name": "minus", "components": [{"type": "Button"}]}]})",
              false);
    auto* n = at<Numerator>("n");
    std::vector<float> reported;
    // The listener goes in before the first frame because that frame reports too. In
    // TapsAtTheTopAreIgnored it is the only report: plus is unusable at 5, so none of the three
    // taps adds one.
    n->eventListener.add([&](float v) { reported.push_back(v); });
    step();
    ScreenDriver ui = ScreenDriver::find("n");
    // Tap results are not asserted, since some cases tap a disabled button on purpose. OvershootUp
    // goes 1, 4, then 7 held at 5; OvershootDown goes 4, 2, then 0 held at 1; HalfSteps climbs
    // 0.5, 1, 1.5 and one minus brings it back to 1.
    for (int i = 0; i < c.increases; ++i) ui.tap("plus");
    for (int i = 0; i < c.decreases; ++i) ui.tap("minus");
    EXPECT_FLOAT_EQ(n->value, c.end);
    EXPECT_EQ(n->buttonPlus->isUsable(), c.plusUsable);
    EXPECT_EQ(n->buttonMinus->isUsable(), c.minusUsable);
    // Calling back() on an empty vector is undefined, so the test stops here if nothing was
    // reported.
    ASSERT_FALSE(reported.empty());
    EXPECT_FLOAT_EQ(reported.back(), c.end);
}

// Taps on a disabled button do not count; the last reported value is where the stepper ended.
INSTANTIATE_TEST_SUITE_P(
    Steps, NumeratorTest,
    ::testing::Values(StepCase{"UpToTheTop", 1, 1, 5, 1, 4, 0, 5, false, true},
                      StepCase{"OvershootUp", 1, 1, 5, 3, 2, 0, 5, false, true},
                      StepCase{"OvershootDown", 4, 1, 5, 2, 0, 2, 1, true, false},
                      StepCase{"HalfSteps", 0, 0, 2, 0.5f, 3, 1, 1, true, true},
                      StepCase{"TapsAtTheTopAreIgnored", 5, 0, 5, 1, 3, 0, 5, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Calls Increase directly because a tap on the disabled plus button would never arrive. The value
// stays at 3, yet the listener hears it again. The scene also leaves out the minus button, so the
// stepper has to work with only one of the two.
TEST_F(MenuWidgetsTest, ANumeratorAtItsMaximumStillReportsItOnIncrease) {
    loadScene(R"({"name": "n", "components": [{"type": "Numerator", "value": 3, "maxValue": 3, "label": {"ref": "n/label"},
                  "buttonPlus": {"ref": "n/plus"}}],
                 "children": [{"name": "label", "components": [{"type": "Text"}]},
                              {"name": "plus", "components": [{"type": "Button"}]}]})");
    auto* n = at<Numerator>("n");
    std::vector<float> reported;
    // Attached after the first frame, so the single 3 expected below comes from Increase alone.
    n->eventListener.add([&](float v) { reported.push_back(v); });
    n->Increase();
    EXPECT_EQ(reported, (std::vector<float>{3}));
    EXPECT_FALSE(n->buttonPlus->interactable);
}

TEST_F(MenuWidgetsTest, ANumeratorShowsItsValueAndUnitAndTheFirstFrameReportsAValueSetBeforeIt) {
    useScratchAssets();
    writeAsset("scenes/widgets.json", R"({"objects": [{"name": "n", "components": [{"type": "Numerator",
        "value": 1, "maxValue": 10, "step": 0.5, "unitLabel": "KM", "label": {"ref": "n/label"}}],
        "children": [{"name": "label", "components": [{"type": "Text"}]}]}]})");
    ASSERT_TRUE(engine::SceneManager::loadSceneNow("widgets"));
    auto* n = at<Numerator>("n");
    std::vector<float> reported;
    n->eventListener.add([&](float v) { reported.push_back(v); });
    // Set after loading but before the first frame: the one report must carry 2.5 and not the 1
    // from the scene.
    n->value = 2.5f;
    step();
    EXPECT_EQ(reported, (std::vector<float>{2.5f}));
    // The unit stands on a line of its own below the number. Once the unit is cleared, the line
    // break has to go as well, which the plain "3" below checks.
    EXPECT_EQ(n->label->text, "2.5\nKM");
    n->unitLabel.clear();
    n->value = 3;
    // The value is a plain field here, so the label is brought up to date by an explicit refresh.
    n->refresh();
    EXPECT_EQ(n->label->text, "3");
    // A float holds 1234567 exactly, but formatting with six significant digits would give
    // 1.23457e+06. The label must show all the digits.
    n->value = 1234567.0f;
    EXPECT_EQ(n->labelText(), "1234567");
    // The float nearest to 0.1 is slightly larger than 0.1, and that tail must not reach the
    // label.
    n->value = 0.1f;
    EXPECT_EQ(n->labelText(), "0.1");
}

// The Button and the Checkbox sit on the same object, so a tap on that object flips the box.
// Label, checked part and knob position are compared after the first frame and again after
// switching on, because all three must follow the state.
TEST_F(MenuWidgetsTest, ACheckboxReportsOnlyRealChangesAndSlidesItsKnob) {
    loadScene(R"({"name": "c", "components": [{"type": "Button"}, {"type": "Checkbox", "knob": {"ref": "c/knob"},
                  "checkedPart": {"ref": "c/on"}, "toggleLabel": {"ref": "c/label"}}],
                 "children": [{"name": "knob", "components": [{"type": "RectTransform"}]},
                              {"name": "on"}, {"name": "label", "components": [{"type": "Text"}]}]})");
    auto* box = at<Checkbox>("c");
    std::vector<bool> reported;
    box->eventListener.add([&](bool v) { reported.push_back(v); });
    ScreenDriver ui = ScreenDriver::find("c");
    EXPECT_EQ(ui.text("label"), "OFF");
    EXPECT_FALSE(ui.shown("on"));
    EXPECT_EQ(ui.object("knob")->GetComponent<engine::RectTransform>()->anchoredPosition, Checkbox::kKnobOff);

    box->setIsChecked(true);
    // The second call sets the state the box already has, so the list below still holds a single
    // true.
    box->setIsChecked(true);
    EXPECT_EQ(reported, (std::vector<bool>{true}));
    EXPECT_EQ(ui.text("label"), "ON");
    EXPECT_TRUE(ui.shown("on"));
    EXPECT_EQ(ui.object("knob")->GetComponent<engine::RectTransform>()->anchoredPosition, Checkbox::kKnobOn);

    // An empty path taps the driver's own root object. The box was on, so this reports false.
    ASSERT_TRUE(ui.tap(""));
    EXPECT_EQ(reported, (std::vector<bool>{true, false}));
    EXPECT_FALSE(box->isChecked());
}

// The knob reference decides whether the box draws its state at all: without one the label keeps
// its "?" instead of turning to OFF or ON, while the listener is still told of the change.
TEST_F(MenuWidgetsTest, ACheckboxWithoutAKnobKeepsItsLookButStillReports) {
    loadScene(R"({"name": "c", "components": [{"type": "Checkbox", "toggleLabel": {"ref": "c/label"}}],
                 "children": [{"name": "label", "components": [{"type": "Text", "text": "?"}]}]})");
    auto* box = at<Checkbox>("c");
    int reports = 0;
    box->eventListener.add([&](bool) { ++reports; });
    box->setIsChecked(true);
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(box->toggleLabel->text, "?");
}

// The colour follows the filled share of the range: red is one minus the share and green is the
// share. With a maximum of 4, a value of 1 is a quarter, giving red 0.75 and green 0.25.
TEST_F(MenuWidgetsTest, ASliderColoursItsFillFromRedToGreenAcrossItsRange) {
    loadScene(R"({"name": "s", "components": [{"type": "Slider", "maxValue": 4},
                  {"type": "SliderColor", "FillImage": {"ref": "s/fill"}}],
                 "children": [{"name": "fill", "components": [{"type": "Image"}]}]})");
    auto* colour = at<SliderColor>("s");
    auto* fill = colour->FillImage.get();
    colour->UpdateSliderBar(1);
    EXPECT_FLOAT_EQ(colour->slider->value(), 1);
    EXPECT_FLOAT_EQ(fill->color.r, 0.75f);
    EXPECT_FLOAT_EQ(fill->color.g, 0.25f);
    // Moving the slider itself has to recolour the fill too, not only a call to UpdateSliderBar.
    EXPECT_TRUE(ScreenDriver::find("s").slide("", 4));
    EXPECT_EQ(fill->color, (engine::Color{0, 1, 0, 1}));
    // A value of 9 lies beyond the maximum of 4, so the fill stays at full green and does not run
    // past the colour range.
    colour->UpdateSliderBar(9);
    EXPECT_EQ(fill->color, (engine::Color{0, 1, 0, 1}));
}

// The first object starts switched off with its mark active, the second switched on with its mark
// inactive, so the first frame has to correct both marks. The second also has no default icon,
// which must be accepted.
TEST_F(MenuWidgetsTest, AToggleSelectionSwapsTheMarkAndTheDefaultIcon) {
    loadScene(R"({"name": "t", "components": [{"type": "Toggle"}, {"type": "ToggleSelection",
                  "selection": {"ref": "t/mark"}, "defaultIcon": {"ref": "t/icon"}}],
                 "children": [{"name": "mark"}, {"name": "icon"}]},
                {"name": "u", "components": [{"type": "Toggle", "isOn": true}, {"type": "ToggleSelection",
                  "selection": {"ref": "u/mark"}}], "children": [{"name": "mark", "active": false}]})");
    ScreenDriver t = ScreenDriver::find("t");
    EXPECT_FALSE(t.shown("mark"));
    EXPECT_TRUE(t.shown("icon"));
    ASSERT_TRUE(t.tap(""));
    EXPECT_TRUE(t.shown("mark"));
    EXPECT_FALSE(t.shown("icon"));
    EXPECT_TRUE(ScreenDriver::find("u").shown("mark"));
}

// The scene asks for opaque red, but the component overrides it with white at zero alpha. It is
// still an Image, which is how the lookup finds it, and the Button beside it still receives taps.
TEST_F(MenuWidgetsTest, AClickableIsInvisibleButTakesTaps) {
    loadScene(R"({"name": "area", "components": [{"type": "Clickable", "color": "#FF0000"}, {"type": "Button"}]})");
    auto* area = at<engine::Image>("area");
    ASSERT_NE(dynamic_cast<Clickable*>(area), nullptr);
    EXPECT_EQ(area->color, (engine::Color{1, 1, 1, 0}));
    int taps = 0;
    at<engine::Button>("area")->onClick.add([&taps] { ++taps; });
    EXPECT_TRUE(ScreenDriver::find("area").tap(""));
    EXPECT_EQ(taps, 1);
}

TEST_F(MenuWidgetsTest, ANoteHidesItselfHalfASecondAfterEachShowing) {
    loadScene(R"({"name": "note", "components": [{"type": "text"}]})");
    GameObject* note = ScreenDriver::find("note").root();
    // Loading already ran one frame, so the note is checked after 28 frames and again after 31, on
    // either side of its half second.
    step(27);
    EXPECT_TRUE(note->activeSelf());
    step(3);
    EXPECT_FALSE(note->activeSelf());
    // Showing the note again has to start a fresh countdown. If the old one carried on, the note
    // would be gone before the 20 frames are over.
    note->SetActive(true);
    step(20);
    EXPECT_TRUE(note->activeSelf());
    step(12);
    EXPECT_FALSE(note->activeSelf());
}

// The nested child repeats its parent's name to prove that the search does not go below the direct
// children. One listed name belongs to a child without an Image and another to no child at all;
// both are passed over.
TEST_F(MenuWidgetsTest, DesaturatingTouchesOnlyNamedDirectChildrenWithAPicture) {
    loadScene(R"({"name": "root", "components": [{"type": "Image"}], "children": [
        {"name": "a", "components": [{"type": "Image"}], "children": [{"name": "a", "components": [{"type": "Image"}]}]},
        {"name": "b", "components": [{"type": "Image"}]},
        {"name": "c"}]})");
    // The load switched to scratch assets, so the material has to be written there before the
    // first call that needs it.
    writeAsset("Materials/desaturated.json", R"({"name": "Materials/desaturated", "shader": "UI/Desaturated"})");
    GameObject* root = ScreenDriver::find("root").root();
    // The result of Find is used unchecked, so the path must exist. A slash reaches a nested
    // child.
    auto picture = [&](const std::string& path) { return root->transform().Find(path)->gameObject()->GetComponent<engine::Image>(); };

    UIDesaturate::DesaturateChilds(root, {"a", "c", "missing"});
    ASSERT_NE(picture("a")->material, nullptr);
    EXPECT_EQ(picture("a")->material->shader()->name(), "UI/Desaturated");
    EXPECT_EQ(picture("a/a")->material, nullptr);
    EXPECT_EQ(picture("b")->material, nullptr);
    EXPECT_EQ(root->GetComponent<engine::Image>()->material, nullptr);

    UIDesaturate::SaturateChilds(root, {"a"});
    EXPECT_EQ(picture("a")->material, nullptr);

    UIDesaturate::Desaturate(root);
    // Compares pointers: the helper hands out one shared material and does not make a copy for
    // each image.
    EXPECT_EQ(root->GetComponent<engine::Image>()->material, UIDesaturate::desaturatedMaterial());
    UIDesaturate::Saturate(root);
    EXPECT_EQ(root->GetComponent<engine::Image>()->material, nullptr);
    // An object without an Image and a null object must both be accepted. There is nothing to
    // compare afterwards; getting through the calls is the test.
    UIDesaturate::Desaturate(root->transform().Find("c")->gameObject());
    UIDesaturate::Desaturate(nullptr);
}

// Does not switch to scratch assets, so the path has to resolve to the real material file, which
// must also carry that path as its name.
TEST_F(MenuWidgetsTest, TheShippedDesaturatedMaterialLoads) {
    auto material = UIDesaturate::desaturatedMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->name(), UIDesaturate::kMaterialPath);
}

}  // namespace
