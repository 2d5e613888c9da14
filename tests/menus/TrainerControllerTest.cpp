/*
 * Drives the coach of the loaded menu scene frame by frame and checks what it shows, what a tap
 * does and when it closes. The fixture loads the scene and makes targets; a test passes one to
 * display, steps through the wait and fade-in, then taps through the typed lines until the coach
 * closes or opens a spotlight over the target. Expected lines come from one table, which also
 * feeds the parameterised script test. Frame counts assume 60 steps a second and add up within a
 * test, so changing an early step shifts the later checks.
 */
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "core/DataController.h"
#include "menus/MenuScreens.h"
#include "menus/TrainerController.h"
#include "platform/Audio.h"
#include "platform/Device.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/UI.h"
#include "support/ScreenDriver.h"
#include "menus/MenuFixture.h"

namespace {

using engine::GameObject;
using engine::Vector2;
using testsupport::ScreenDriver;

// What the coach points at: a button, a picture inside a toggle, or a bare picture.
enum class Kind { Button, InToggle, Picture };

// The coach of the shipped menu scene over a 1280 x 720 screen, with widgets of a test canvas
// to point at.
class CoachTest : public MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        // The size is set before load(), so the scene comes up at 1280 x 720; expected values such
        // as 1000 / 1280 and 80 / 720 depend on it.
        engine::SystemInfo::current().screenWidth = 1280;
        engine::SystemInfo::current().screenHeight = 720;
        load();
        coach = TrainerController::instance();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use coach
        // without a null check of their own.
        ASSERT_NE(coach, nullptr);
        canvas = GameObject::create("TestCanvas");
        canvas->AddComponent<engine::Canvas>();
        step();
    }

    // With both anchors at zero the anchored position equals the screen point, so tests can
    // compare it with at() directly. For InToggle the position goes to the toggle and the picture
    // sits at offset zero inside it. The picture is what is returned, so moving such a target
    // means moving its parent.
    GameObject* widget(Kind kind, Vector2 at) {
        GameObject* parent = canvas;
        if (kind == Kind::InToggle) {
            parent = GameObject::create("toggle", canvas);
            auto* rt = parent->AddComponent<engine::RectTransform>();
            rt->anchorMin = rt->anchorMax = {0, 0};
            rt->anchoredPosition = at;
            toggle = parent->AddComponent<engine::Toggle>();
            toggle->onValueChanged.add([this](bool) { ++presses; });
            at = {0, 0};
        }
        GameObject* obj = GameObject::create("target", parent);
        auto* rt = obj->AddComponent<engine::RectTransform>();
        if (kind != Kind::InToggle) rt->anchorMin = rt->anchorMax = {0, 0};
        rt->anchoredPosition = at;
        rt->sizeDelta = {120, 80};
        obj->AddComponent<engine::Image>();
        // Button and toggle count into the same presses. A bare picture has no action to count, so
        // a tap over it must leave presses at 0.
        if (kind == Kind::Button) obj->AddComponent<engine::Button>()->onClick.add([this] { ++presses; });
        return obj;
    }

    // Paths given to the driver start at the coach's own object, which is why they begin with
    // "container/" and cannot reach the test canvas.
    ScreenDriver ui() const { return ScreenDriver(coach->gameObject()); }
    engine::Typewriter* typewriter() const { return coach->typewriter.get(); }
    std::string label() const { return coach->label->text; }
    float boxAlpha() const { return coach->boxGroup->alpha; }
    // The spotlight is read back from the mask material: red and green hold the centre's x and y,
    // and the radius is a separate float.
    engine::Color centre() const { return coach->maskMaterial->GetColor("_Center"); }
    float radius() const { return coach->maskMaterial->GetFloat("_Radius"); }
    Vector2 at(const std::string& path) const {
        return ui().object(path)->GetComponent<engine::RectTransform>()->screenPoint();
    }
    // Lets the wait and the fade-in run out: the first line is being typed.
    void settle() {
        // The wait and fade-in take about 61 frames, so 120 leaves slack and still fails if typing
        // never starts.
        EXPECT_TRUE(stepUntil([this] { return typewriter()->isPrinting(); }, 120));
    }
    // Steps until the coach reports itself closed, giving up after 150 frames. The result has to
    // be checked by the caller.
    bool closed() { return stepUntil([] { return !TrainerController::isOpen(); }, 150); }
    // Completes the line being typed and answers it.
    std::string completeLine() {
        // A line must be typing on entry, since the same button moves on to the next line once
        // typing has ended. The text returned includes its colour tags.
        EXPECT_TRUE(typewriter()->isPrinting());
        EXPECT_TRUE(ui().tap("container/box/next"));
        EXPECT_FALSE(typewriter()->isPrinting());
        return label();
    }

    TrainerController* coach = nullptr;
    GameObject* canvas = nullptr;
    // Set only by widget(Kind::InToggle, ...); null in tests that use other kinds.
    engine::Toggle* toggle = nullptr;
    int presses = 0;
};

using Flag = bool (DataController::*)() const;
// Each getter answers true while its occasion has still to be shown and turns false once display
// has recorded it.
const std::vector<Flag> kSeenFlags = {
    &DataController::shouldDisplayTrainerForScenario,  &DataController::shouldDisplayTrainerForCustomizableMode,
    &DataController::shouldDisplayTrainerForCaseOpen,  &DataController::shouldDisplayTrainerForPolice,
    &DataController::shouldDisplayTrainerForFinalRace, &DataController::shouldDisplayTrainerForTheEnd,
};

struct ScriptCase {
    TrainingTypes type;
    // Compared with the label character by character, so the colour tags are part of the expected
    // text. An empty list means the coach goes to the spotlight without showing its box.
    std::vector<std::string> lines;  // as shown, in English
    // With nullptr, no getter in kSeenFlags may change.
    Flag seen;                       // the flag it clears, or none
};

std::string blue(const std::string& s) { return "<color=#3366FF>" + s + "</color>"; }
std::string orange(const std::string& s) { return "<color=#FF9933>" + s + "</color>"; }

// Other tests pick rows by position: 1 is Map, 7 Police, 9 SelfMoto and 10 Boss. Add new rows at
// the end, or those indexes will point at the wrong script.
const std::vector<ScriptCase>& scriptCases() {
    using T = TrainingTypes;
    static const std::vector<ScriptCase> cases = {
        {T::Scenario,
         {"Hey " + blue("Rider 4242") + "! I'm Coach Rhea, and I'll get you riding.",
          "The roads of Vantoria are packed with traffic. Speed, near passes and wheelies earn you coins.",
          "First things first: every rider needs a bike.", "Tap " + orange("Garage") + " and pick your first bike."},
         &DataController::shouldDisplayTrainerForScenario},
        {T::Map,
         {"This is the " + orange("map") + ". Every region has its own races.",
          "Win the races to reach the " + orange("boss race") + " at the end of each map.",
          "Let's ride your first race."},
         nullptr},
        {T::FreeMode, {orange("Free ride") + " is open! Ride as long as you like, no rules."}, nullptr},
        {T::PoliceMode, {blue("Police mode") + " is open! Outrun the police or take them down."}, nullptr},
        {T::CustomizableMode,
         {blue("Custom race") + " is open! Set your own rules for a bigger prize."},
         &DataController::shouldDisplayTrainerForCustomizableMode},
        {T::OnlineMode, {}, nullptr},
        {T::CaseOpen,
         {"You have earned a " + orange("case") + "! Spin the wheel and see what you win."},
         &DataController::shouldDisplayTrainerForCaseOpen},
        {T::Police,
         {"Watch out, this race has " + blue("police") + " on the road.",
          "If the " + blue("police") + " stop you, the race is over."},
         &DataController::shouldDisplayTrainerForPolice},
        {T::Upgrade,
         {"The races ahead get tougher. Time to " + orange("upgrade") + " your bike.",
          "Open the " + orange("garage") + " and raise your top speed."},
         nullptr},
        {T::SelfMoto, {"What a machine! It's yours now, take it for a ride."}, nullptr},
        {T::Boss, {"This is the boss race. Beat the champion of this map to open the next one."}, nullptr},
        {T::NewMap,
         {"Well done, a new map is open!", "New roads, new rivals: have a look at the " + orange("races") + " here."},
         nullptr},
        {T::FinalRace,
         {"You made it to the last race of the city.", "Here waits the " + orange("champion") + " of Vantoria.",
          "Nobody has ever beaten the " + orange("champion") + ".", "The traffic is heavy and the road is long.",
          "Keep calm, save your nitro and don't crash.", "Win, and you are the new " + orange("champion") + ".",
          "I believe in you.", blue("Good luck") + ", rider!"},
         &DataController::shouldDisplayTrainerForFinalRace},
        {T::TheEnd,
         {"You beat every rival in Vantoria. Incredible riding!",
          "Keep racing " + blue("online") + " and in the daily races to stay on top."},
         &DataController::shouldDisplayTrainerForTheEnd},
        {T::FirstMotoBuy, {}, nullptr},
        {T::FirstRaceFromGarage, {}, nullptr},
        {T::FirstRaceFromMap, {}, nullptr},
        {T::ShowFirstRaceFromRaceSelect, {}, nullptr},
        {T::FirstRaceFromRaceSelect, {}, nullptr},
        {T::FirstUpgrade, {}, nullptr},
        {T::OnlineRoom, {}, nullptr},
    };
    return cases;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ScriptCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ScriptCase& c, std::ostream* os) { *os << enumName(c.type); }

class CoachScriptTest : public CoachTest, public ::testing::WithParamInterface<ScriptCase> {};

// Each occasion types its lines one tap at a time, records itself as seen and ends where its
// callers expect: on the spotlight of its target, or closed when it has none to point at.
TEST_P(CoachScriptTest, EachOccasionShowsItsScriptOnceRecordsItAsSeenAndEnds) {
    const ScriptCase& c = GetParam();
    // Scripts that end by themselves get no target; the others point at a button as their
    // callers do, the first-run script at the garage button.
    const bool endsAlone = c.type == TrainingTypes::SelfMoto || c.type == TrainingTypes::NewMap;
    // Scenario gets no target although it does end on a spotlight: the coach points at its own
    // garage button there.
    GameObject* target = c.type == TrainingTypes::Scenario || endsAlone ? nullptr : widget(Kind::Button, {400, 300});
    TrainerController::display(c.type, target, 60, true, 0);
    // Checked before any frame has run, so display itself must record the occasion. The comparison
    // expects false for the row's own getter and true for the other five, or true for all six when
    // seen is null.
    for (Flag f : kSeenFlags) EXPECT_EQ((dc().*f)(), f != c.seen) << enumName(c.type);
    EXPECT_TRUE(TrainerController::isOpen());
    EXPECT_EQ(ui().shown("container/box"), !c.lines.empty());
    // Without lines, 31 frames carry the coach just past its half-second wait of 30.
    if (c.lines.empty())
        step(31);
    else
        settle();

    std::vector<std::string> shown;
    // A line takes two taps: completeLine uses the first to finish the typing, and the second
    // moves on. The eight lines of FinalRace therefore take 16 taps, the last of which opens the
    // spotlight.
    for (size_t i = 0; i < c.lines.size(); ++i) {
        shown.push_back(completeLine());
        EXPECT_TRUE(ui().tap("container/box/next"));
    }
    EXPECT_EQ(shown, c.lines);
    EXPECT_TRUE(coach->dialogueLines.empty());

    if (endsAlone) {
        EXPECT_TRUE(closed()) << enumName(c.type);
        return;
    }
    step(61);  // the circle closes in and the event button is armed
    // The event button must lie exactly over whatever is pointed at, so the expected point is read
    // from that object and not from a constant.
    GameObject* pointedAt = c.type == TrainingTypes::Scenario ? coach->garageButton->gameObject() : target;
    const Vector2 targetPoint = pointedAt->GetComponent<engine::RectTransform>()->screenPoint();
    ASSERT_TRUE(ui().shown("container/eventButton")) << enumName(c.type);
    EXPECT_EQ(at("container/eventButton"), targetPoint);
    EXPECT_TRUE(ui().tap("container/eventButton"));
    EXPECT_TRUE(closed());
    // The tap lands on the event button, yet the target's own click handler has to run, and just
    // once.
    if (target) EXPECT_EQ(presses, 1);
    if (c.type == TrainingTypes::Scenario) EXPECT_EQ(MenuController::menuState, MenuState::CARSELECT);
}

// GoogleTest needs unique names of letters, digits and underscores here, so two rows may not share
// an occasion.
INSTANTIATE_TEST_SUITE_P(Occasions, CoachScriptTest, ::testing::ValuesIn(scriptCases()),
                         [](const auto& info) { return enumName(info.param.type); });

TEST_F(CoachTest, NextCompletesTheLineBeingTypedAndTheFollowingTapTypesTheNext) {
    TrainerController::display(TrainingTypes::Map, widget(Kind::Button, {400, 300}), 100, true, 0);
    settle();
    // Ten frames of typing give a label that has begun but is still shorter than the whole line,
    // which the two size checks rely on.
    step(10);
    ASSERT_TRUE(typewriter()->isPrinting());
    const std::string partial = label();
    EXPECT_FALSE(partial.empty());
    EXPECT_LT(partial.size(), scriptCases()[1].lines[0].size());
    EXPECT_FALSE(ui().shown("container/box/touchToContinue"));

    EXPECT_TRUE(ui().tap("container/box/next"));
    EXPECT_EQ(label(), scriptCases()[1].lines[0]);
    EXPECT_TRUE(ui().shown("container/box/touchToContinue"));
    step(30);  // the touch text blinks in
    // After 30 frames the blink is partway, so its alpha must be strictly between 0 and 1; a text
    // simply switched on would fail here.
    const float blinking = coach->touchToContinue->color.a;
    EXPECT_GT(blinking, 0);
    EXPECT_LT(blinking, 1);

    EXPECT_TRUE(ui().tap("container/box/next"));
    EXPECT_TRUE(typewriter()->isPrinting());
    EXPECT_FALSE(ui().shown("container/box/touchToContinue"));
    step(3);
    // rfind with position 0 can match only at the start, so this checks that the label is a prefix
    // of the second line, however many characters three frames have typed.
    EXPECT_EQ(scriptCases()[1].lines[1].rfind(label(), 0), 0u) << label();
}

TEST_F(CoachTest, NextDoesNothingWhileTheBoxFadesInOrTheSpotlightIsOpen) {
    // Upgrade has two lines, so both must still be queued after the early taps.
    TrainerController::display(TrainingTypes::Upgrade, widget(Kind::Button, {400, 300}), 100, false, 0);
    step(10);  // the half-second wait
    EXPECT_TRUE(ui().tap("container/box/next"));
    // Frame 50 in total, 20 past the 30-frame wait, so the box is partly faded in.
    step(40);  // fading in
    EXPECT_GT(boxAlpha(), 0);
    EXPECT_LT(boxAlpha(), 1);
    EXPECT_TRUE(ui().tap("container/box/next"));
    EXPECT_EQ(label(), "");
    EXPECT_EQ(coach->dialogueLines.size(), 2u);

    // Brings the total to 61 frames, when the fade is over and the first line is typing, as
    // completeLine requires.
    step(11);
    completeLine();
    ui().tap("container/box/next");
    completeLine();
    ui().tap("container/box/next");  // the spotlight opens
    EXPECT_EQ(boxAlpha(), 0);
    const std::string last = label();
    // With the box at alpha 0 these taps must neither change the text, close the coach nor reach
    // the target's button.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(ui().tap("container/box/next"));
    step(60);
    EXPECT_EQ(label(), last);
    EXPECT_TRUE(TrainerController::isOpen());
    EXPECT_EQ(presses, 0);
}

struct SpotCase {
    const char* name;
    Kind kind;
    // False for a bare picture: the arrow then stays at alpha 0, though the event widget is still
    // armed.
    bool arrow;
    const char* armed;  // the event widget laid over the target
};

void PrintTo(const SpotCase& c, std::ostream* os) { *os << c.name; }

class CoachSpotlightTest : public CoachTest, public ::testing::WithParamInterface<SpotCase> {};

// Without lines the spotlight opens half a second after display; it closes in on the target,
// the arrow bobs above it and a tap over it does the widget's own action and closes the coach.
TEST_P(CoachSpotlightTest, TheSpotlightFollowsTheTargetAndATapOverItActsAndCloses) {
    const SpotCase& c = GetParam();
    GameObject* target = widget(c.kind, {1000, 200});
    // FirstUpgrade has no lines, so the box is skipped. The 80 sets the circle and the hit area,
    // and the 150 raises the arrow.
    TrainerController::display(TrainingTypes::FirstUpgrade, target, 80, true, 150);
    // Frame 25 falls inside the 30-frame wait, so the mask must not be on yet; the next ten frames
    // have to bring it.
    step(25);
    EXPECT_EQ(coach->background->material, nullptr);
    ASSERT_TRUE(stepUntil([this] { return coach->background->material == coach->maskMaterial; }, 10));
    EXPECT_FLOAT_EQ(centre().r, 1000.0f / 1280.0f);
    // The y value is scaled by the width as well, after adding half the difference of the sides:
    // (1280 - 720) / 2 = 280, so 200 becomes 480 / 1280 = 0.375. This makes the mask space square
    // and the hole round.
    EXPECT_FLOAT_EQ(centre().g, (200.0f + 280.0f) / 1280.0f);
    EXPECT_GT(radius(), 1.5f);
    EXPECT_FLOAT_EQ(coach->background->color.a, TrainerController::kBackgroundAlpha);
    EXPECT_FALSE(ui().shown(std::string("container/") + c.armed));

    step(24);  // 0.4 s of the 0.8 s close-in
    EXPECT_LT(radius(), 1.5f);
    EXPECT_GT(radius(), 80.0f / 720.0f);
    // Now 49 frames in, one more than the 48 of the close-in, so the radius must have settled at
    // 80 / 720, about 0.111.
    step(25);
    EXPECT_FLOAT_EQ(radius(), 80.0f / 720.0f);

    // The arrow's pause.
    ASSERT_TRUE(stepUntil([&] { return ui().shown(std::string("container/") + c.armed); }, 15));
    EXPECT_EQ(at(std::string("container/") + c.armed), (Vector2{1000, 200}));
    const auto* hit = ui().object(std::string("container/") + c.armed)->GetComponent<engine::RectTransform>();
    // The hit area is wider than the circle value by fixed margins: 190 x 123 for 80.
    EXPECT_EQ(hit->sizeDelta, (Vector2{80 + 110, 80 + 43}));
    EXPECT_FLOAT_EQ(coach->arrow->color.a, c.arrow ? 1.0f : 0.0f);
    if (c.arrow) {
        // The extremes start out of reach so the first sample replaces both. Ninety frames, or 1.5
        // seconds, must cover both ends of the bob, which lie 200 and 250 above the target with
        // the extra height of 150.
        float low = 1e9f, high = -1e9f;
        for (int i = 0; i < 90; ++i) {
            step();
            const float above = at("container/arrow").y - 200;
            low = std::min(low, above);
            high = std::max(high, above);
        }
        EXPECT_NEAR(low, 50 + 150, 1.0f);
        EXPECT_NEAR(high, 100 + 150, 1.0f);
    }

    EXPECT_TRUE(ui().tap(std::string("container/") + c.armed));
    // Checked straight after the tap, before a frame runs, so the target's action must not wait
    // for the fade-out.
    EXPECT_EQ(presses, c.kind == Kind::Picture ? 0 : 1);
    if (c.kind == Kind::InToggle) EXPECT_TRUE(toggle->isOn());
    EXPECT_FALSE(ui().shown(std::string("container/") + c.armed));
    EXPECT_FLOAT_EQ(coach->arrow->color.a, 0);
    EXPECT_TRUE(closed());

    // Shown again elsewhere, it follows the target.
    GameObject* placed = c.kind == Kind::InToggle ? target->parent() : target;
    // For the toggle case the parent is moved, because the picture keeps its zero offset inside
    // it.
    placed->GetComponent<engine::RectTransform>()->anchoredPosition = {300, 500};
    TrainerController::display(TrainingTypes::OnlineRoom, target, 60, true, 0);
    step(25);
    // The material still holds the previous centre during the wait, so the test waits for the
    // value to leave 1000 / 1280 before checking the new one.
    ASSERT_TRUE(stepUntil([this] { return centre().r != 1000.0f / 1280.0f; }, 10));
    EXPECT_FLOAT_EQ(centre().r, 300.0f / 1280.0f);
    EXPECT_FLOAT_EQ(centre().g, (500.0f + 280.0f) / 1280.0f);
    // Covers the 48 frames of the close-in and the arrow's pause, after which the event widget
    // sits on the new point.
    step(62);
    EXPECT_EQ(at(std::string("container/") + c.armed), (Vector2{300, 500}));
}

INSTANTIATE_TEST_SUITE_P(Targets, CoachSpotlightTest,
                         ::testing::Values(SpotCase{"Button", Kind::Button, true, "eventButton"},
                                           SpotCase{"InsideAToggle", Kind::InToggle, true, "eventToggle"},
                                           SpotCase{"BarePicture", Kind::Picture, false, "eventButton"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CoachTest, MirroredTheCoachStandsOnTheOtherSideWithTextsReadingNormally) {
    TrainerController::display(TrainingTypes::Boss, nullptr, 100, false, 0);
    EXPECT_EQ(coach->container->transform().localScale().x, -1);
    // The label's own -1 cancels that of the container (-1 x -1 = 1), so the text is not mirrored.
    // No frame has run, so display has to set the scales at once.
    EXPECT_EQ(coach->label->gameObject()->transform().localScale().x, -1);
    EXPECT_EQ(coach->background->gameObject()->transform().localScale().x, -1);
    TrainerController::display(TrainingTypes::Boss, nullptr, 100, true, 0);
    EXPECT_EQ(coach->container->transform().localScale().x, 1);
    EXPECT_EQ(coach->label->gameObject()->transform().localScale().x, 1);
}

TEST_F(CoachTest, EachPrintedCharacterTicksUnlessSoundEffectsAreOff) {
    for (float volume : {1.0f, 0.0f}) {
        dc().setSfxVolume(volume);
        // The SelfMoto line has no colour tags, so the characters in the label are exactly those
        // typed. In a coloured line the tags would be counted too.
        TrainerController::display(TrainingTypes::SelfMoto, nullptr, 60, true, 0);
        engine::AudioLog::clear();
        settle();
        step(40);
        ASSERT_TRUE(typewriter()->isPrinting());
        const std::string typed = label();
        // Spaces make no tick, so they are left out of the expected count.
        const auto printed = static_cast<size_t>(std::count_if(typed.begin(), typed.end(), [](char ch) { return ch != ' '; }));
        EXPECT_GT(printed, 5u);
        EXPECT_EQ(engine::AudioLog::count("minigame_tick"), volume > 0 ? printed : 0u) << typed;
        completeLine();
        // The coach has to be closed before the second round; otherwise the next display would
        // queue its line behind a coach still open.
        coach->hide();
        ASSERT_TRUE(closed());
    }
}

TEST_F(CoachTest, HideTwiceDuringTheFadeOutStartsOneFade) {
    TrainerController::display(TrainingTypes::FirstRaceFromMap, widget(Kind::Button, {400, 300}), 100, true, 0);
    step(100);
    engine::Debug::clear();
    coach->hide();
    step();
    coach->hide();
    // Both calls are logged, but only the first may start the delayed fade. The log was cleared
    // just before, so these counts cover the two calls alone.
    EXPECT_EQ(engine::Debug::count("hide: FirstRaceFromMap"), 2u);
    EXPECT_EQ(engine::Debug::count("hideDelayed: FirstRaceFromMap"), 1u);
    EXPECT_TRUE(closed());
    // The flag must be reset once closed, or a later hide would be taken for a repeat.
    EXPECT_FALSE(coach->hiding);
    EXPECT_EQ(coach->background->color.a, 0);
}

// A tap through the spotlight can start the next occasion (a garage upgrade points at the next
// row) just before the coach closes: the new occasion still shows.
TEST_F(CoachTest, AnOccasionStartedByTheTapThroughTheSpotlightStillShows) {
    GameObject* first = widget(Kind::Button, {400, 300});
    GameObject* second = widget(Kind::Button, {800, 300});
    // Added after the counting handler from widget, so one tap both counts and starts the next
    // occasion while the coach is about to close.
    first->GetComponent<engine::Button>()->onClick.add(
        [&] { TrainerController::display(TrainingTypes::FirstUpgrade, second, 60, true, 0); });
    TrainerController::display(TrainingTypes::FirstUpgrade, first, 60, true, 0);
    step(100);
    ASSERT_TRUE(ui().tap("container/eventButton"));
    // Five frames let the first occasion's closing begin, and the next hundred take the new one
    // through its wait, close-in and pause.
    step(5);
    step(100);
    EXPECT_TRUE(TrainerController::isOpen());
    EXPECT_EQ(at("container/eventButton"), (Vector2{800, 300}));
    EXPECT_TRUE(ui().tap("container/eventButton"));
    // One press from each button, so the second tap did not reach the first target again.
    EXPECT_EQ(presses, 2);
    EXPECT_TRUE(closed());
}

// A bike bought through the spotlight starts a script without a target (the garage's own bike
// line): the closing coach comes back for it.
TEST_F(CoachTest, AScriptStartedByTheTapThroughTheSpotlightStillShows) {
    GameObject* buy = widget(Kind::Button, {400, 300});
    buy->GetComponent<engine::Button>()->onClick.add(
        [] { TrainerController::display(TrainingTypes::SelfMoto, nullptr, 60, true, 0); });
    TrainerController::display(TrainingTypes::FirstMotoBuy, buy, 100, true, 0);
    step(100);
    ASSERT_TRUE(ui().tap("container/eventButton"));
    step(5);
    // The coach really does close first, and settle then waits for it to reopen and start typing.
    EXPECT_FALSE(TrainerController::isOpen());
    settle();
    EXPECT_TRUE(TrainerController::isOpen());
    EXPECT_EQ(completeLine(), scriptCases()[9].lines[0]);
    EXPECT_TRUE(ui().tap("container/box/next"));
    EXPECT_TRUE(closed());
}

// A second occasion while one is fading in queues its lines after the first one's; only one
// line is typed at a time.
TEST_F(CoachTest, ASecondOccasionQueuesItsLinesBehindTheFirst) {
    TrainerController::display(TrainingTypes::Police, widget(Kind::Button, {400, 300}), 60, false, 0);
    // Ten frames into the fade-in, with no line typed yet and both Police lines still queued.
    step(40);
    TrainerController::display(TrainingTypes::Boss, nullptr, 100, false, 0);
    settle();
    std::vector<std::string> shown{completeLine()};
    // A line has left the queue by the time it is completed, so an empty queue means the last one
    // is on screen. Here the loop runs twice, for the second Police line and the Boss line.
    while (!coach->dialogueLines.empty()) {
        EXPECT_TRUE(ui().tap("container/box/next"));
        shown.push_back(completeLine());
    }
    std::vector<std::string> expected = scriptCases()[7].lines;
    expected.push_back(scriptCases()[10].lines[0]);
    EXPECT_EQ(shown, expected);
    // The later occasion has no target: after the last line the coach closes.
    EXPECT_TRUE(ui().tap("container/box/next"));
    EXPECT_TRUE(closed());
}

TEST_F(CoachTest, ThePlayersNameIsGreetedWithoutMarkUp) {
    // Only the angle brackets are dropped and the rest of the name is kept, so "<b>Kai</b>"
    // becomes "bKai/b". Brackets left in would be read as tags by the label.
    dc().setPlayerName("<b>Kai</b><size=90>");
    TrainerController::display(TrainingTypes::Scenario, nullptr, 60, true, 0);
    settle();
    EXPECT_EQ(completeLine(), "Hey <color=#3366FF>bKai/bsize=90</color>! I'm Coach Rhea, and I'll get you riding.");
}

// A target that went away must not leave the screen darkened with nothing that answers.
TEST_F(CoachTest, ATargetThatIsGoneLetsThePlayerOut) {
    GameObject* gone = widget(Kind::Button, {400, 300});
    TrainerController::display(TrainingTypes::FirstMotoBuy, gone, 100, true, 0);
    // Destroyed before the spotlight opens, so the coach has no target to lay its event button
    // over.
    engine::Destroy(gone);
    step(40);
    ASSERT_TRUE(TrainerController::isOpen());
    // Frame 40 is far too early for a normal close-in to have finished, yet the button must
    // already answer.
    EXPECT_TRUE(ui().tap("container/eventButton"));
    EXPECT_TRUE(closed());

    GameObject* leaving = widget(Kind::Button, {400, 300});
    TrainerController::display(TrainingTypes::FreeMode, leaving, 100, true, 0);
    settle();
    completeLine();
    // This time the target goes while a line is on screen. The tap that would have opened the
    // spotlight has to close the coach instead.
    engine::Destroy(leaving);
    step();
    EXPECT_TRUE(ui().tap("container/box/next"));
    EXPECT_TRUE(closed());

    // Neither lines nor a target: the coach stays open through the half-second wait and then
    // closes without a tap.
    TrainerController::display(TrainingTypes::OnlineMode, nullptr, 60, true, 0);
    step(30);
    EXPECT_TRUE(TrainerController::isOpen());
    EXPECT_TRUE(closed());
}

TEST(CoachEase, SinLerpEasesOutAndClampsItsParameter) {
    EXPECT_FLOAT_EQ(TrainerController::sinLerp(2, 0, 0), 2);
    EXPECT_FLOAT_EQ(TrainerController::sinLerp(2, 0, 1), 0);
    // The curve follows the sine over a quarter turn: 0.5 maps to sin 45°, about 0.7071.
    // Parameters outside 0 to 1 are clamped, so 3 gives the end value and -1 the start.
    EXPECT_NEAR(TrainerController::sinLerp(0, 1, 0.5f), 0.70710678f, 1e-6f);
    EXPECT_FLOAT_EQ(TrainerController::sinLerp(0, 1, 3), 1);
    EXPECT_FLOAT_EQ(TrainerController::sinLerp(0, 1, -1), 0);
    const engine::Vector3 a{0, 0, 0}, b{0, 10, 0};
    // A third of a quarter turn is 30° and sin 30° = 0.5, so y is halfway at 5. The cosine version
    // needs two thirds, or 60°, to reach the same point.
    EXPECT_NEAR(TrainerController::sinVecLerp(a, b, 1.0f / 3).y, 5, 1e-4f);
    EXPECT_NEAR(TrainerController::cosVecLerp(a, b, 2.0f / 3).y, 5, 1e-4f);
    // Angle brackets mark the coloured word in a script and are replaced by the tags; text without
    // them comes back unchanged.
    EXPECT_EQ(TrainerController::applyColor("Tap <Garage> now", "#FF9933"), "Tap <color=#FF9933>Garage</color> now");
    EXPECT_EQ(TrainerController::applyColor("plain", "#FF9933"), "plain");
}

}  // namespace
