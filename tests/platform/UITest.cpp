/*
 * Checks which taps and presses UI widgets accept and which handlers hear about them. Widgets are
 * built on small object trees, or loaded from a scene asset for the toggle groups, and then driven
 * through the same calls a tap would use. The return value says whether the widget took the input,
 * while lists and counters filled by handlers show what was announced and in what order. Canvas
 * groups above a widget, its own flags, its toggle group and its active state each get a say, so
 * the cases vary one of these at a time.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/Scene.h"
#include "platform/UI.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

class UITest : public testsupport::EngineFixture {};

// Where a canvas group sits relative to the widget, and how it is set.
struct GroupCase {
    // Serves both as the printed value and as the test name suffix, so it must be unique in the
    // suite and hold only letters and digits.
    const char* name;
    int levelsUp;  // 0: on the widget's own object
    bool interactable;
    bool blocksRaycasts;
    bool groupEnabled;
    // Expected outcome: true when no enabled group at or above the widget has interactable or
    // blocksRaycasts switched off.
    bool usable;
    friend std::ostream& operator<<(std::ostream& os, const GroupCase& c) { return os << c.name; }
};

// Puts a single canvas group at a chosen height over the widget, so one test body can cover the
// widget's own object, its parent and its grandparent.
class CanvasGroupInput : public testsupport::EngineFixture, public ::testing::WithParamInterface<GroupCase> {
protected:
    // grandparent / parent / widget, with the group placed by the case.
    GameObject* build() {
        const GroupCase& c = GetParam();
        GameObject* top = GameObject::create("top");
        GameObject* mid = GameObject::create("mid", top);
        GameObject* leaf = GameObject::create("leaf", mid);
        // The levels count upward from the leaf: 0 is the leaf, 1 is mid, and anything else is
        // top.
        GameObject* at = c.levelsUp == 0 ? leaf : c.levelsUp == 1 ? mid : top;
        auto* g = at->AddComponent<CanvasGroup>();
        g->interactable = c.interactable;
        g->blocksRaycasts = c.blocksRaycasts;
        g->setEnabled(c.groupEnabled);
        return leaf;
    }
};

TEST_P(CanvasGroupInput, EveryTapEntryPointAsksTheGroups) {
    const GroupCase& c = GetParam();
    GameObject* leaf = build();
    // The bare query comes first, so a failure here tells a wrong group decision apart from a
    // widget that does not ask the groups.
    EXPECT_EQ(CanvasGroup::allowsInput(leaf), c.usable);

    auto* button = leaf->AddComponent<Button>();
    int clicks = 0;
    button->onClick.add([&] { ++clicks; });
    EXPECT_EQ(button->click(), c.usable);
    EXPECT_EQ(clicks, c.usable ? 1 : 0);

    auto* toggle = leaf->AddComponent<Toggle>();
    EXPECT_EQ(toggle->click(), c.usable);
    // A new toggle is off, so one accepted click leaves it on and a refused one leaves it off; the
    // same expected value serves for both checks.
    EXPECT_EQ(toggle->isOn(), c.usable);

    auto* slider = leaf->AddComponent<Slider>();
    EXPECT_EQ(slider->slideTo(0.5f), c.usable);
    // The slider starts at 0, so a refused slide must leave 0 rather than the requested 0.5.
    EXPECT_FLOAT_EQ(slider->value(), c.usable ? 0.5f : 0.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Groups, CanvasGroupInput,
    ::testing::Values(GroupCase{"OpenGroupOnSelf", 0, true, true, true, true},
                      GroupCase{"LockedOnSelf", 0, false, true, true, false},
                      GroupCase{"LockedOnParent", 1, false, true, true, false},
                      GroupCase{"ClickThroughOnGrandparent", 2, true, false, true, false},
                      GroupCase{"DisabledLockedGroupCountsForNothing", 2, false, false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UITest, EffectiveAlphaMultipliesTheEnabledGroupsAbove) {
    GameObject* top = GameObject::create("top");
    GameObject* mid = GameObject::create("mid", top);
    GameObject* leaf = GameObject::create("leaf", mid);
    top->AddComponent<CanvasGroup>()->alpha = 0.5f;
    auto* off = mid->AddComponent<CanvasGroup>();
    off->alpha = 0.1f;
    off->setEnabled(false);
    auto* own = leaf->AddComponent<CanvasGroup>();
    own->alpha = 0.8f;
    // 0.5 from the top times 0.8 of its own gives 0.4. Counting the disabled group in between
    // would give 0.04.
    EXPECT_FLOAT_EQ(own->effectiveAlpha(), 0.4f);
}

TEST_F(UITest, InactiveOrDisabledWidgetsIgnoreTaps) {
    GameObject* g = GameObject::create("g");
    auto* button = g->AddComponent<Button>();
    auto* toggle = g->AddComponent<Toggle>();
    button->interactable = false;
    toggle->interactable = false;
    EXPECT_FALSE(button->click());
    EXPECT_FALSE(toggle->click());
    // Both flags are restored first, so that the refusals below can come only from the disabled
    // component and then from the inactive object.
    button->interactable = true;
    toggle->interactable = true;
    button->setEnabled(false);
    EXPECT_FALSE(button->click());
    g->SetActive(false);
    EXPECT_FALSE(toggle->click());
    EXPECT_FALSE(toggle->isOn());
}

// Follows a press area through a full press and then through the ways it can lose or refuse one.
// press() and release() return whether they changed anything, and a handler runs only when they
// do.
TEST_F(UITest, APressAreaReportsTheFingerGoingDownAndLiftingOnce) {
    GameObject* g = GameObject::create("g");
    auto* area = g->AddComponent<PressArea>();
    std::vector<std::string> seen;
    area->onPointerDown.add([&seen] { seen.emplace_back("down"); });
    area->onPointerUp.add([&seen] { seen.emplace_back("up"); });

    EXPECT_FALSE(area->release()) << "no finger on it yet";
    EXPECT_TRUE(area->press());
    EXPECT_FALSE(area->press()) << "one finger at a time";
    EXPECT_TRUE(area->isPressed());
    EXPECT_TRUE(area->release());
    EXPECT_FALSE(area->release());
    EXPECT_EQ(seen, (std::vector<std::string>{"down", "up"}));

    // Switched off under the finger, it forgets the press; locked, it takes none.
    EXPECT_TRUE(area->press());
    // Switching the object off drops the press without an up event. After it is back on, release()
    // finds nothing to lift, which is why the final list ends in a lone "down".
    g->SetActive(false);
    g->SetActive(true);
    EXPECT_FALSE(area->release());
    area->interactable = false;
    EXPECT_FALSE(area->press());
    area->interactable = true;
    // The area's own flag is on again here, so this refusal comes from the canvas group on the
    // same object.
    g->AddComponent<CanvasGroup>()->interactable = false;
    EXPECT_FALSE(area->press());
    EXPECT_EQ(seen, (std::vector<std::string>{"down", "up", "down"}));
}

class ToggleGroupTest : public testsupport::EngineFixture {
protected:
    // The scratch asset folder has to be in place before load() writes its scene file into it.
    void SetUp() override {
        EngineFixture::SetUp();
        useScratchAssets();
    }
    // Three mode toggles under one group, the first on; the third starts hidden.
    void load(bool allowSwitchOff) {
        std::string group = R"({"ref": "Modes"})";
        writeAsset("scenes/modes.json", std::string(R"({"objects": [{"name": "Modes", "components": [
            {"type": "ToggleGroup", "allowSwitchOff": )") + (allowSwitchOff ? "true" : "false") + R"(}],
            "children": [
              {"name": "career", "components": [{"type": "Toggle", "isOn": true, "group": )" + group + R"(}]},
              {"name": "police", "components": [{"type": "Toggle", "group": )" + group + R"(}]},
              {"name": "duel", "active": false, "components": [{"type": "Toggle", "group": )" + group + R"(}]}
            ]}]})");
        ASSERT_TRUE(SceneManager::loadSceneNow("modes"));
        for (const char* n : {"career", "police", "duel"}) {
            Toggle* t = GameObject::Find("Modes")->transform().Find(n)->gameObject()->GetComponent<Toggle>();
            ASSERT_NE(t, nullptr);
            // The name is captured as a pointer by value; it points at a string literal, which
            // outlives the handler.
            t->onValueChanged.add([this, n](bool on) { events.push_back(std::string(n) + (on ? " on" : " off")); });
            toggles.push_back(t);
        }
    }
    // In scene order: 0 is career, 1 is police and 2 is the hidden duel.
    std::vector<Toggle*> toggles;
    std::vector<std::string> events;
};

TEST_F(ToggleGroupTest, TurningOneOnTurnsTheOthersOffFirst) {
    load(false);
    ASSERT_EQ(toggles[0]->group.get()->toggles().size(), 3u);
    // Career is on from the scene, so the tap on police has to produce two events, with the
    // loser's "off" ahead of the winner's "on".
    EXPECT_TRUE(toggles[1]->click());
    EXPECT_EQ(events, (std::vector<std::string>{"career off", "police on"}));
    EXPECT_FALSE(toggles[0]->isOn());

    // A hidden toggle of the group is switched off too.
    events.clear();
    // The silent setter still enforces the group's rule: police goes off as duel comes on, and
    // neither change is announced.
    toggles[2]->setIsOnWithoutNotify(true);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(toggles[1]->isOn());
    toggles[0]->setIsOn(true);
    EXPECT_EQ(events, (std::vector<std::string>{"duel off", "career on"}));
    EXPECT_FALSE(toggles[2]->isOn());
}

TEST_F(ToggleGroupTest, TheOnlyToggleOnStaysOnUnlessTheGroupAllowsSwitchingOff) {
    load(false);
    EXPECT_TRUE(toggles[0]->click());  // the tap is taken; the group keeps it on
    EXPECT_TRUE(toggles[0]->isOn());
    // Setting the value directly meets the same rule as a tap, so code cannot empty the group
    // either, and no event is sent for the refused change.
    toggles[0]->setIsOn(false);
    EXPECT_TRUE(toggles[0]->isOn());
    EXPECT_TRUE(events.empty());
}

TEST_F(ToggleGroupTest, AGroupThatAllowsSwitchOffLetsAllBeOff) {
    load(true);
    // The same tap as in the previous test, but with allowSwitchOff set it goes through and leaves
    // the group with no toggle on.
    EXPECT_TRUE(toggles[0]->click());
    EXPECT_FALSE(toggles[0]->isOn());
    EXPECT_FALSE(toggles[0]->group.get()->anyTogglesOn());
    EXPECT_EQ(events, (std::vector<std::string>{"career off"}));
}

TEST_F(UITest, AToggleWithoutAGroupFlipsBothWays) {
    auto* t = GameObject::create("t")->AddComponent<Toggle>();
    std::vector<bool> seen;
    t->onValueChanged.add([&](bool on) { seen.push_back(on); });
    EXPECT_TRUE(t->click());
    EXPECT_TRUE(t->click());
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

// forwardClick from a decoration: which widget, if any, takes the tap.
struct ForwardCase {
    const char* name;
    const char* from;      // path under "screen"
    // An empty string also means that forwardClick() must return false.
    const char* expected;  // what took it: "outer", "inner", "toggle" or "" for nothing
    friend std::ostream& operator<<(std::ostream& os, const ForwardCase& c) { return os << c.name; }
};

class ForwardClick : public testsupport::EngineFixture, public ::testing::WithParamInterface<ForwardCase> {};

TEST_P(ForwardClick, GoesToTheNearestWidget) {
    // screen
    //   outer (Button)  / inner (Button) / icon / dot
    //   locked (Button, not interactable) / badge
    //   option (Toggle) / label
    //   plain / deco
    GameObject* screen = GameObject::create("screen");
    std::string taken;
    // Adds a button that writes its tag into taken when clicked. It returns the button so that the
    // caller can lock it afterwards.
    auto button = [&](GameObject* g, const char* tag) {
        auto* b = g->AddComponent<Button>();
        b->onClick.add([&taken, tag] { taken = tag; });
        return b;
    };
    GameObject* outer = GameObject::create("outer", screen);
    button(outer, "outer");
    GameObject* inner = GameObject::create("inner", outer);
    button(inner, "inner");
    GameObject::create("dot", GameObject::create("icon", inner));
    // Sits under the working outer button on purpose: a tap on the badge must stop at the locked
    // button and not climb on to outer.
    GameObject* locked = GameObject::create("locked", outer);
    button(locked, "locked")->interactable = false;
    GameObject::create("badge", locked);
    GameObject* option = GameObject::create("option", screen);
    auto* toggle = option->AddComponent<Toggle>();
    toggle->onValueChanged.add([&](bool) { taken = "toggle"; });
    GameObject::create("label", option);
    GameObject::create("deco", GameObject::create("plain", screen));

    const ForwardCase& c = GetParam();
    // The path is resolved from screen, so "outer/inner/icon/dot" starts the search for a widget
    // three levels below outer.
    GameObject* from = screen->transform().Find(c.from)->gameObject();
    EXPECT_EQ(forwardClick(from), std::string(c.expected) != "");
    EXPECT_EQ(taken, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Targets, ForwardClick,
                         ::testing::Values(ForwardCase{"TheButtonItself", "outer/inner", "inner"},
                                           ForwardCase{"NearestButtonAbove", "outer/inner/icon/dot", "inner"},
                                           ForwardCase{"ALockedButtonDoesNotPassItOn", "outer/locked/badge", ""},
                                           ForwardCase{"TheToggleOnTheParent", "option/label", "toggle"},
                                           ForwardCase{"NothingToTakeIt", "plain/deco", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// Whether anything hears a tap: a handler of the widget itself, or, for a toggle of a group, a
// handler of another toggle the tap may switch off.
TEST_F(UITest, AWidgetIsListenedToThroughItsOwnHandlersOrItsGroup) {
    auto* button = GameObject::create("button")->AddComponent<Button>();
    EXPECT_FALSE(button->listened());
    // The id is kept so that the handler can be removed again; listened() must follow the handlers
    // present now, not remember that there once was one.
    const auto id = button->onClick.add([] {});
    EXPECT_TRUE(button->listened());
    button->onClick.remove(id);
    EXPECT_FALSE(button->listened());

    GameObject* tabs = GameObject::create("tabs");
    auto* group = tabs->AddComponent<ToggleGroup>();
    auto* first = GameObject::create("first", tabs)->AddComponent<Toggle>();
    auto* second = GameObject::create("second", tabs)->AddComponent<Toggle>();
    auto* alone = GameObject::create("alone")->AddComponent<Toggle>();
    first->group.reset(group);
    second->group.reset(group);
    EXPECT_FALSE(first->listened());
    EXPECT_FALSE(second->listened());
    // One handler on first is enough for both members of the group. The toggle outside the group
    // stays unheard, which shows that the effect travels through the group and not through toggles
    // at large.
    first->onValueChanged.add([](bool) {});
    EXPECT_TRUE(first->listened());
    EXPECT_TRUE(second->listened()) << "its tap switches the first off";
    EXPECT_FALSE(alone->listened());
}

TEST_F(UITest, ForwardClickOfNothingIsRefused) { EXPECT_FALSE(forwardClick(nullptr)); }

}  // namespace
