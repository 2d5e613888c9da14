/*
 * Guides the player through scripted lines and then lights up the widget to tap. An occasion
 * arrives through display(), often by way of hooks set on the menus, and its routine queues the
 * lines, waits, fades the box in and starts the script. Each tap on the next button finishes the
 * current line or types the following one. Once the queue is empty, a spotlight closes in on the
 * target and an invisible button or toggle over it forwards the tap and closes the coach. The
 * routines share the line queue, the pending target, the spotlight flag and the hiding flag.
 */
#include "menus/TrainerController.h"

#include <cmath>
#include <utility>
#include <vector>

#include "core/DataController.h"
#include "menus/MenuScreens.h"
#include "menus/ShownText.h"
#include "platform/Camera.h"
#include "platform/Device.h"
#include "platform/Engine.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/Time.h"
#include "platform/UI.h"
#include "race_ui/MissionsController.h"

VANTORIA_REGISTER_COMPONENT(TrainerController);

namespace {
// Runs for its side effect during static initialisation, so the reset is registered before any
// coach exists.
const bool kResetHooked = [] {
    engine::Engine::beforeReset().add([] { TrainerController::resetStatics(); });
    return true;
}();

DataController& data() { return *DataController::instance(); }

// A line of a script: its term and the colour of its highlights, or none.
struct ScriptLine {
    const char* term;
    const char* colour;
};

// seen points to a setter on the data store that queueLines calls with false. Scripts that leave
// it null change nothing there.
struct Script {
    std::vector<ScriptLine> lines;
    // The data store's flag of an occasion that is seen once queued, or none.
    void (DataController::*seen)(bool) = nullptr;
};

// The tables are built on the first call and live until the program ends, so the returned
// reference stays valid.
const Script& scriptOf(TrainingTypes type) {
    using T = TrainingTypes;
    constexpr const char* blue = TrainerController::kBlue;
    constexpr const char* orange = TrainerController::kOrange;
    static const Script none{};
    static const Script scenario{{{"training_1", nullptr}, {"training_2", nullptr}, {"training_3", nullptr},
                                  {"training_4", orange}},
                                 &DataController::setShouldDisplayTrainerForScenario};
    static const Script map{{{"training_5", orange}, {"training_6", orange}, {"training_7", nullptr}}};
    static const Script freeMode{{{"training_8", orange}}};
    static const Script policeMode{{{"training_9", blue}}};
    static const Script customizableMode{{{"training_10", blue}},
                                         &DataController::setShouldDisplayTrainerForCustomizableMode};
    static const Script caseOpen{{{"training_12", orange}}, &DataController::setShouldDisplayTrainerForCaseOpen};
    static const Script police{{{"training_13", blue}, {"training_14", blue}},
                               &DataController::setShouldDisplayTrainerForPolice};
    static const Script upgrade{{{"training_15", orange}, {"training_16", orange}}};
    static const Script selfMoto{{{"training_17", nullptr}}};
    static const Script boss{{{"training_18", nullptr}}};
    static const Script newMap{{{"training_19", nullptr}, {"training_20", orange}}};
    static const Script finalRace{{{"training_21", nullptr},
                                   {"training_22", orange},
                                   {"training_23", orange},
                                   {"training_24", nullptr},
                                   {"training_25", nullptr},
                                   {"training_26", orange},
                                   {"training_27", nullptr},
                                   {"training_28", blue}},
                                  &DataController::setShouldDisplayTrainerForFinalRace};
    static const Script theEnd{{{"training_29", nullptr}, {"training_30", blue}},
                               &DataController::setShouldDisplayTrainerForTheEnd};
    switch (type) {
        case T::Scenario: return scenario;
        case T::Map: return map;
        case T::FreeMode: return freeMode;
        case T::PoliceMode: return policeMode;
        case T::CustomizableMode: return customizableMode;
        case T::CaseOpen: return caseOpen;
        case T::Police: return police;
        case T::Upgrade: return upgrade;
        case T::SelfMoto: return selfMoto;
        case T::Boss: return boss;
        case T::NewMap: return newMap;
        case T::FinalRace: return finalRace;
        case T::TheEnd: return theEnd;
        // Occasions without a script, such as ShowFirstRaceFromRaceSelect, get no lines and no
        // flag. With a target, the coach then goes straight to the spotlight.
        default: return none;
    }
}

// The search resumes after the inserted text, so a replacement that itself contains the searched
// text is not expanded again and the loop ends. The searched text must not be empty, since an
// empty one matches at every position.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Where a widget sits on the screen, in pixels from the lower-left corner.
engine::Vector2 screenPointOf(const engine::GameObject& widget, const engine::Camera* camera) {
    // A UI widget reports its own screen point. Other objects are projected through the camera,
    // and without a camera their world x and y are taken as pixels.
    if (const auto* rt = widget.GetComponent<engine::RectTransform>()) return rt->screenPoint();
    const engine::Vector3 world = widget.transform().position();
    if (!camera) return {world.x, world.y};
    const engine::Vector3 p = camera->WorldToScreenPoint(world);
    return {p.x, p.y};
}

// Only the x scale is replaced, so a height or depth scale set in the scene survives.
void setMirror(engine::GameObject* obj, float x) {
    if (!obj) return;
    engine::Vector3 s = obj->transform().localScale();
    s.x = x;
    obj->transform().setLocalScale(s);
}

void setAlpha(engine::Image* image, float alpha) {
    if (image) image->color.a = alpha;
}

void setAlpha(engine::Text* text, float alpha) {
    if (text) text->color.a = alpha;
}

// Lays an invisible tap area over a screen point and switches it on.
void layOver(engine::Component* widget, engine::Vector2 at, engine::Vector2 size) {
    if (!widget) return;
    if (auto* rt = widget->GetComponent<engine::RectTransform>()) {
        rt->sizeDelta = size;
        rt->setScreenPoint(at);
    }
    // Switched on even without a RectTransform, in which case it keeps the place and size it had.
    widget->gameObject()->SetActive(true);
}
}  // namespace

// With no owner recorded, a coach destroyed after the reset leaves the hooks alone.
void TrainerController::resetStatics() {
    hooksOwner_ = nullptr;
    _instance.clear();
}

void TrainerController::readFields(engine::FieldReader& r) {
    r.read("container", container);
    r.read("boxGroup", boxGroup);
    r.read("background", background);
    engine::Material::readField(r, "maskMaterial", maskMaterial);
    r.read("label", label);
    r.read("typewriter", typewriter);
    r.read("uiCamera", uiCamera);
    r.read("printSound", printSound);
    r.read("garageButton", garageButton);
    r.read("arrow", arrow);
    r.read("eventButton", eventButton);
    r.read("eventToggle", eventToggle);
    r.read("touchToContinue", touchToContinue);
    r.read("nextButton", nextButton);
}

// The latest coach to wake takes over both the instance slot and the hooks, and onDestroy checks
// each before clearing it.
void TrainerController::awake() {
    _instance.set(this);
    if (engine::Button* b = nextButton.get()) b->onClick.add(this, &TrainerController::buttonNextClicked);
    if (engine::Typewriter* t = typewriter.get()) {
        t->onCharacter.add(this, &TrainerController::handleCharacterPrinted);
        t->onDone.add(this, &TrainerController::handlePrintCompleted);
    }
    hooksOwner_ = this;
    // The hook captures a handle and not the bare pointer, so a call after this coach is gone does
    // nothing.
    engine::Handle<TrainerController> self(this);
    MenuScreens::displayCoach = [](int32_t trainingType, engine::GameObject* target, float radius, bool right,
                                   float arrowAnimateConstant) {
        // The menus pass the occasion as a plain integer, so a number outside the enumeration is
        // logged and dropped before it can reach display.
        const auto type = enumFromInt<TrainingTypes>(trainingType);
        if (!type) {
            engine::Debug::LogWarning("TrainerController: no coach occasion " + std::to_string(trainingType));
            return;
        }
        display(*type, target, radius, right, arrowAnimateConstant);
    };
    MenuScreens::isCoachOpen = [] { return isOpen(); };
    MenuScreens::coachNextClicked = [self] {
        if (TrainerController* coach = self.get()) coach->buttonNextClicked();
    };
    // The missions map, below the menus, points the first race out through the coach.
    MissionsMenuHooks::displayFirstRaceCoach = [](engine::GameObject* target, float radius, bool right,
                                                  float arrowAnimateConstant) {
        display(TrainingTypes::ShowFirstRaceFromRaceSelect, target, radius, right, arrowAnimateConstant);
    };
}

void TrainerController::onDestroy() {
    if (engine::Button* b = nextButton.get()) b->onClick.removeAll(this);
    if (engine::Typewriter* t = typewriter.get()) {
        t->onCharacter.removeAll(this);
        t->onDone.removeAll(this);
    }
    // The overlay listeners include lambdas added without an owner, which removeAll(this) has no
    // way to match, so the lists are cleared whole. The toggle's lambda also captures this object
    // directly and must not outlive it.
    if (engine::Button* b = eventButton.get()) b->onClick.clear();
    if (engine::Toggle* t = eventToggle.get()) t->onValueChanged.clear();
    // A newer coach may already hold the slot; clearing it then would unregister the wrong one.
    if (_instance.peek() == this) _instance.clear();
    if (hooksOwner_ != this) return;
    hooksOwner_ = nullptr;
    MenuScreens::displayCoach = nullptr;
    MenuScreens::isCoachOpen = nullptr;
    MenuScreens::coachNextClicked = nullptr;
    MissionsMenuHooks::displayFirstRaceCoach = nullptr;
}

// Follows the container's own active flag, so the coach counts as open from the start of an
// occasion, through script and spotlight, until the fade-out has finished.
bool TrainerController::isOpen() {
    TrainerController* coach = instance();
    return coach && coach->container && coach->container->activeSelf();
}

void TrainerController::display(TrainingTypes type, engine::GameObject* target, float radius, bool right,
                                float arrowAnimateConstant) {
    TrainerController* coach = instance();
    if (!coach) {
        engine::Debug::LogWarning("TrainerController: no coach in the scene for " + enumName(type));
        return;
    }
    // A new occasion takes over: two fade-ins would each type a line.
    coach->stopRoutine(coach->display_);
    // An old spotlight left running would go on to place its arrow and tap area in the middle of
    // the new occasion.
    coach->stopRoutine(coach->spotlight_);
    // Whether a target was given travels separately from the handle, because after the wait a null
    // handle alone could not tell a destroyed target from none at all.
    coach->display_ = coach->startRoutine(coach->displayRoutine(type, engine::Handle<engine::GameObject>(target),
                                                                target != nullptr, radius, right,
                                                                arrowAnimateConstant));
    engine::Debug::Log("1: " + enumName(type));
}

// Lines are added behind whatever is still in the queue; nothing is cleared here.
void TrainerController::queueLines(TrainingTypes type) {
    const Script& script = scriptOf(type);
    for (const ScriptLine& line : script.lines) {
        // The name goes in before the colouring, and applyColor rewrites every angle bracket. A
        // line with [name] must therefore have no highlight colour, or the tags placed around the
        // name would be broken up.
        std::string text = engine::Localization::translate(line.term);
        if (type == TrainingTypes::Scenario)
            text = replaceAll(text, "[name]", std::string("<color=") + kBlue + ">" + plainName(data().playerName()) +
                                                  "</color>");
        if (line.colour) text = applyColor(text, line.colour);
        dialogueLines.push_back(std::move(text));
    }
    // The flag drops before the first line is typed, so a script that is cut short still counts as
    // shown.
    if (script.seen) (data().*script.seen)(false);
}

// This alpha is also a gate: ShowScript refuses to advance while it is below 1.
void TrainerController::setBoxAlpha(float alpha) {
    if (engine::CanvasGroup* g = boxGroup.get()) g->alpha = alpha;
}

// The colour is always black. The mask material leaves the lit circle open, and a null material
// darkens the whole screen evenly.
void TrainerController::setBackground(float alpha, bool masked) {
    engine::Image* bg = background.get();
    if (!bg) return;
    bg->color = {0, 0, 0, alpha};
    bg->material = masked ? maskMaterial : nullptr;
}

// Clears the previous occasion's target, arrow and spotlight state, queues the lines while
// everything is transparent, waits, and then fades in. The fields are set before the wait, so a
// tap during it already meets the new occasion.
engine::Routine TrainerController::displayRoutine(TrainingTypes type, engine::Handle<engine::GameObject> target,
                                                  bool hasTarget, float radius, bool right,
                                                  float arrowAnimateConstant) {
    engine::Debug::Log("2: " + enumName(type));
    currentTarget.reset();
    targetRadius = 0;
    stopArrow();
    spotlightOpen_ = false;
    currentType = type;
    // Without a target the mask goes at once; with one it stays until after the wait, when the
    // branch below removes it.
    if (!hasTarget) setBackground(background ? background->color.a : 0, false);
    const float side = right ? 1.0f : -1.0f;
    setMirror(container.get(), side);
    setMirror(label ? label->gameObject() : nullptr, side);
    setMirror(background ? background->gameObject() : nullptr, side);
    if (engine::Text* l = label.get()) l->text.clear();
    queueLines(type);
    // With no lines the box stays inactive, so the fade further down cannot show an empty box over
    // a spotlight that is already opening.
    if (engine::CanvasGroup* g = boxGroup.get()) g->gameObject()->SetActive(!dialogueLines.empty());
    if (engine::GameObject* c = container.get()) c->SetActive(true);
    setBoxAlpha(0);
    if (engine::Image* bg = background.get()) bg->color = {0, 0, 0, 0};

    co_await engine::WaitForSeconds{kShowDelay};

    // A coach closed during the wait (a tap through the spotlight that started this occasion)
    // comes back for it.
    if (engine::GameObject* c = container.get()) c->SetActive(true);
    // With nothing to say, the spotlight opens immediately. Otherwise the target is kept for
    // ShowScript, which uses it after the last line.
    if (hasTarget) {
        setBackground(background ? background->color.a : 0, false);
        if (dialogueLines.empty()) {
            show(target.get(), radius, arrowAnimateConstant);
        } else {
            currentTarget = target;
            targetRadius = radius;
        }
    }
    // The timer gains 2 per second, so the fade takes about half a second. With a target the
    // background is at full darkness from the first step, and without one it darkens along with
    // the box.
    for (float timer = 0; timer < 1; timer += 2 * engine::Time::deltaTime()) {
        setBoxAlpha(timer);
        if (engine::Image* bg = background.get()) bg->color.a = hasTarget ? kBackgroundAlpha : timer * kBackgroundAlpha;
        co_await engine::NextFrame{};
    }
    // The loop leaves the alpha just under 1, and ShowScript would return without typing anything
    // unless it is exactly 1.
    setBoxAlpha(1);
    if (engine::Image* bg = background.get()) bg->color = {0, 0, 0, kBackgroundAlpha};
    // Types the first line. If the spotlight was opened above, the queue and the pending target
    // are both empty, and the call returns at the spotlight check.
    ShowScript();
}

// A tap while a line is printing completes that line, so moving on takes a second tap.
void TrainerController::buttonNextClicked() {
    engine::Typewriter* t = typewriter.get();
    if (t && t->isPrinting())
        t->skip();
    else
        ShowScript();
}

void TrainerController::ShowScript() {
    if (engine::Text* touch = touchToContinue.get()) touch->gameObject()->SetActive(false);
    // Taps during the fade-in, or while the spotlight has the box hidden, must not use up lines.
    if (!boxGroup || boxGroup->alpha < 1) return;
    if (!dialogueLines.empty()) {
        // The size is tested before the line is taken out, so 1 means the line about to be typed
        // is the last, and the garage button is lit together with it.
        if (currentType == TrainingTypes::Scenario && dialogueLines.size() == 1)
            show(garageButton ? garageButton->gameObject() : nullptr, kGarageRadius, 0);
        stopBlink();
        // The text is moved out first, because pop_front destroys the element it sits in.
        std::string line = std::move(dialogueLines.front());
        dialogueLines.pop_front();
        if (engine::Typewriter* t = typewriter.get())
            t->type(line);
        else if (engine::Text* l = label.get())
            l->text = line;
        return;
    }
    // The lines are used up, so a target still alive gets the spotlight, and closing is left to
    // the tap area over it.
    if (engine::GameObject* target = currentTarget.get()) {
        show(target, targetRadius, 0);
        return;
    }
    // A spotlight is already waiting for its tap; closing here would take it away.
    if (spotlightOpen_) return;
    // The script is over and there is nothing to point at (a target that is gone included):
    // close rather than leave the screen darkened with nothing to tap.
    if (currentType != TrainingTypes::Scenario && currentType != TrainingTypes::SelfMoto &&
        currentType != TrainingTypes::NewMap)
        engine::Debug::Log("TrainerController: " + enumName(currentType) + " has nothing to point at");
    // The box is switched off before hiding, because the fade-out starts by setting its alpha to
    // 0.1 and would otherwise make it flash up again.
    if (engine::CanvasGroup* g = boxGroup.get()) {
        g->gameObject()->SetActive(false);
        g->alpha = 0;
    }
    hide();
}

// Hiding the box also stops the next button from advancing the script, since ShowScript needs its
// alpha at 1. A spotlight still closing in is stopped first, so that two routines never drive the
// same mask.
void TrainerController::show(engine::GameObject* target, float radius, float arrowAnimateConstant) {
    setBoxAlpha(0);
    setBackground(background ? background->color.a : kBackgroundAlpha, true);
    spotlightOpen_ = true;
    stopRoutine(spotlight_);
    spotlight_ = startRoutine(spotlightRoutine(engine::Handle<engine::GameObject>(target), radius, arrowAnimateConstant));
}

engine::Routine TrainerController::spotlightRoutine(engine::Handle<engine::GameObject> target, float radius,
                                                    float arrowAnimateConstant) {
    engine::GameObject* widget = target.get();
    if (!widget) {
        // Nothing to light: an event button over the whole screen lets the player out.
        engine::Debug::LogWarning("TrainerController: the spotlight's target is gone");
        if (engine::Material* m = maskMaterial.get()) m->SetFloat("_Radius", kOpenRadius);
        if (engine::Button* b = eventButton.get()) {
            // Listeners from an earlier target are dropped, so this tap does nothing except close
            // the coach.
            b->onClick.clear();
            b->onClick.add(this, &TrainerController::hide);
            const engine::SystemInfo& si = engine::SystemInfo::current();
            const engine::Vector2 screen{static_cast<float>(si.screenWidth), static_cast<float>(si.screenHeight)};
            // A 1920 by 1080 screen gives a tap area of that size centred at 960, 540.
            layOver(b, screen * 0.5f, screen);
        }
        co_return;
    }
    const engine::SystemInfo& si = engine::SystemInfo::current();
    const auto w = static_cast<float>(si.screenWidth);
    const auto h = static_cast<float>(si.screenHeight);
    // The point is taken once and reused for the mask, the arrow and the tap area, so the widget
    // should be in its final place by now.
    const engine::Vector2 p = screenPointOf(*widget, uiCamera.get());
    if (engine::Material* m = maskMaterial.get()) {
        // Both axes are divided by the width, and y is first shifted into a square as wide as the
        // screen, which keeps the circle round. At 1920 by 1080, the point 960, 540 becomes 0.5,
        // 0.5, and the bottom edge, y = 0, becomes 420 / 1920 = 0.21875.
        m->SetColor("_Center", {p.x / w, (p.y + (w - h) * 0.5f) / w, 0, 0});
        m->SetFloat("_Radius", kOpenRadius);
    }
    if (engine::GameObject* c = container.get()) c->SetActive(true);
    // Both tap areas are off while the circle closes in, so one left from an earlier target cannot
    // be pressed.
    if (engine::Button* b = eventButton.get()) b->gameObject()->SetActive(false);
    if (engine::Toggle* t = eventToggle.get()) t->gameObject()->SetActive(false);
    const engine::Vector2 hitArea{radius + kHitExtraWidth, radius + kHitExtraHeight};

    // The mask measures the radius in its own units, while the tap area above uses the caller's
    // radius directly plus a margin for width and height.
    const float finalRadius = radius / kRadiusScale;
    for (float elapsed = 0; elapsed < kCloseInSeconds; elapsed += engine::Time::deltaTime()) {
        if (engine::Material* m = maskMaterial.get())
            m->SetFloat("_Radius", sinLerp(kOpenRadius, finalRadius, elapsed / kCloseInSeconds));
        co_await engine::NextFrame{};
    }
    // The last step of the loop falls short of the end, so the exact radius is set once more.
    if (engine::Material* m = maskMaterial.get()) m->SetFloat("_Radius", finalRadius);
    co_await engine::WaitForSeconds{kArrowDelay};

    if (engine::Image* a = arrow.get()) {
        setAlpha(a, 1);
        if (auto* rt = a->GetComponent<engine::RectTransform>()) {
            // The arrow must be in place before its routine starts, because that routine takes the
            // current position as its base.
            rt->setScreenPoint(p);
            rt->anchoredPosition.y += kArrowLift;
        }
        stopArrow();
        arrowAnimation_ = startRoutine(arrowRoutine(arrowAnimateConstant));
    }

    // The target may have been destroyed during the waits, so it is resolved again. A null one
    // ends in the last branch, where a tap simply closes the coach.
    widget = target.get();
    engine::Button* own = widget ? widget->GetComponent<engine::Button>() : nullptr;
    // A button on the widget itself comes first; only without one is a toggle on its parent
    // considered.
    engine::Toggle* parentToggle =
        !own && widget && widget->parent() ? widget->parent()->GetComponent<engine::Toggle>() : nullptr;
    if (own) {
        if (engine::Button* b = eventButton.get()) {
            b->onClick.clear();
            // The real button is pressed before hide runs. If that press starts a new occasion,
            // hide still closes the container, and displayRoutine switches it back on after its
            // wait.
            b->onClick.add([pressed = engine::Handle<engine::Button>(own)] {
                if (engine::Button* button = pressed.get()) button->click();
            });
            b->onClick.add(this, &TrainerController::hide);
            layOver(b, p, hitArea);
        }
    } else if (parentToggle) {
        if (engine::Toggle* t = eventToggle.get()) {
            t->onValueChanged.clear();
            // The overlay's own value is ignored: any change of it clicks the real toggle once and
            // closes the coach.
            t->onValueChanged.add([this, flipped = engine::Handle<engine::Toggle>(parentToggle)](bool) {
                if (engine::Toggle* toggle = flipped.get()) toggle->click();
                hide();
            });
            layOver(t, p, hitArea);
        }
    } else {
        // The widget has nothing to press, so the arrow is taken away and a tap only dismisses the
        // spotlight.
        stopArrow();
        setAlpha(arrow.get(), 0);
        if (engine::Button* b = eventButton.get()) {
            b->onClick.clear();
            b->onClick.add(this, &TrainerController::hide);
            layOver(b, p, hitArea);
        }
    }
}

// The listeners go first, so a second tap during the fade-out cannot press the real widget again.
void TrainerController::hide() {
    if (engine::Button* b = eventButton.get()) b->onClick.clear();
    if (engine::Toggle* t = eventToggle.get()) t->onValueChanged.clear();
    engine::Debug::Log("hide: " + enumName(currentType));
    if (engine::Text* touch = touchToContinue.get()) touch->gameObject()->SetActive(false);
    stopBlink();
    if (engine::Button* b = eventButton.get()) b->gameObject()->SetActive(false);
    if (engine::Toggle* t = eventToggle.get()) t->gameObject()->SetActive(false);
    startFadeOut();
}

void TrainerController::hidefromToogle(bool) { startFadeOut(); }

void TrainerController::startFadeOut() {
    // hideRoutine lowers this flag at its end; until then further requests are ignored, so only
    // one fade runs at a time.
    if (hiding) return;
    hiding = true;
    setAlpha(arrow.get(), 0);
    stopArrow();
    hide_ = startRoutine(hideRoutine());
}

engine::Routine TrainerController::hideRoutine() {
    engine::Debug::Log("hideDelayed: " + enumName(currentType));
    // The fade starts at 0.1 and loses 2 per second, so the coach drops to a faint trace at once
    // and is gone after about 0.05 s.
    for (float timer = 0.1f; timer > 0; timer -= 2 * engine::Time::deltaTime()) {
        setBoxAlpha(timer);
        if (engine::Image* bg = background.get()) bg->color.a = timer * kBackgroundAlpha;
        co_await engine::NextFrame{};
    }
    setBoxAlpha(0);
    if (engine::Image* bg = background.get()) bg->color.a = 0;
    // Switched off last, which is the moment isOpen starts to answer false.
    if (engine::GameObject* c = container.get()) c->SetActive(false);
    spotlightOpen_ = false;
    hiding = false;
}

void TrainerController::handleCharacterPrinted(const std::string& printedCharacter) {
    // Spaces and line breaks are printed silently, so the ticking follows the visible letters.
    if (printedCharacter == " " || printedCharacter == "\n") return;
    if (data().sfxVolume() <= 0 || !printSound) return;
    auto* source = GetComponent<engine::AudioSource>();
    // The audio source is added on the first sound that needs one and found again by later ones.
    if (!source) source = gameObject()->AddComponent<engine::AudioSource>();
    source->PlayOneShot(printSound);
}

void TrainerController::handlePrintCompleted() {
    if (engine::Text* touch = touchToContinue.get()) touch->gameObject()->SetActive(true);
    // Any earlier blink is stopped first, or two routines would set the prompt's alpha against
    // each other.
    stopBlink();
    blink_ = startRoutine(blinkRoutine());
}

void TrainerController::stopArrow() {
    stopRoutine(arrowAnimation_);
    // The stored routine is emptied as well, so a later stop does not refer to one that has
    // already ended.
    arrowAnimation_ = {};
}

void TrainerController::stopBlink() {
    stopRoutine(blink_);
    blink_ = {};
}

// Moves the arrow down and up in two eased strokes and repeats until stopArrow ends it. With a
// constant of 0 it swings between its base and kArrowLift above it.
engine::Routine TrainerController::arrowRoutine(float arrowAnimateConstant) {
    auto* rt = arrow ? arrow->GetComponent<engine::RectTransform>() : nullptr;
    if (!rt) co_return;
    for (;;) {
        const engine::Vector2 b = rt->anchoredPosition;
        const engine::Vector3 high{b.x, b.y + arrowAnimateConstant + kArrowLift, 0};
        const engine::Vector3 low{b.x, b.y + arrowAnimateConstant, 0};
        const std::pair<engine::Vector3, engine::Vector3> strokes[] = {{high, low}, {low, high}};
        for (const auto& [from, to] : strokes) {
            for (float elapsed = 0; elapsed < kArrowStrokeSeconds; elapsed += engine::Time::deltaTime()) {
                const engine::Vector3 at = sinVecLerp(from, to, elapsed / kArrowStrokeSeconds);
                rt->anchoredPosition = {at.x, at.y};
                co_await engine::NextFrame{};
            }
        }
        // The second stroke ends near the high point. Without returning to the base, the next pass
        // would measure from there and the arrow would climb a little on every round.
        rt->anchoredPosition = b;
    }
}

// Eases the prompt in, holds it at full strength for the same length of time, then starts again
// from transparent. It has no end of its own, so ShowScript and hide stop it through stopBlink.
engine::Routine TrainerController::blinkRoutine() {
    engine::Text* touch = touchToContinue.get();
    if (!touch) co_return;
    for (;;) {
        for (float elapsed = 0; elapsed < kBlinkSeconds; elapsed += engine::Time::deltaTime()) {
            setAlpha(touchToContinue.get(), sinLerp(0, 1, elapsed / kBlinkSeconds));
            co_await engine::NextFrame{};
        }
        setAlpha(touchToContinue.get(), 1);
        co_await engine::WaitForSeconds{kBlinkSeconds};
    }
}

// Angle brackets in a translated line mark the highlight: with the colour C, "Tap <here>" becomes
// "Tap <color=C>here</color>". Each bracket is replaced by itself, so the text must keep them in
// pairs.
std::string TrainerController::applyColor(const std::string& text, const std::string& colour) {
    std::string out;
    out.reserve(text.size() + 32);
    for (char c : text) {
        if (c == '<')
            out += "<color=" + colour + ">";
        else if (c == '>')
            out += "</color>";
        else
            out += c;
    }
    return out;
}

// Follows a quarter of a sine wave, quick at first and slowing towards the end: from 0 to 1, t =
// 0.5 already gives about 0.71. t is clamped, so a late frame cannot overshoot.
float TrainerController::sinLerp(float start, float end, float t) {
    return engine::Mathf::LerpUnclamped(start, end, std::sin(engine::Mathf::Clamp01(t) * engine::Mathf::PI * 0.5f));
}

engine::Vector3 TrainerController::sinVecLerp(engine::Vector3 start, engine::Vector3 end, float t) {
    return engine::Vector3::Lerp(start, end, std::sin(engine::Mathf::Clamp01(t) * engine::Mathf::PI * 0.5f));
}

// The cosine falls from 1 to 0, so this runs backwards: t = 0 gives end and t = 1 gives start.
// From 0 to 10, t = 0.5 gives about 7.1.
engine::Vector3 TrainerController::cosVecLerp(engine::Vector3 start, engine::Vector3 end, float t) {
    return engine::Vector3::Lerp(start, end, std::cos(engine::Mathf::Clamp01(t) * engine::Mathf::PI * 0.5f));
}
