/*
 * Runs the in-race lessons: gas, brake and two steering steps, plus tips for high speed, front
 * lift and nitro. TutorialLoader puts the static entry points into RaceHooks, so the race can call
 * them, and carries the ended events back to GameController. The entry points create the template
 * when needed, and start() resumes from the stored step. For a step or tip about a button, a
 * spotlight plays, time slows, and a press catcher hands the touch to InputController through
 * OnDown and OnUp. Steps advance by raising tutorialStep, and the looping routines of an older
 * step notice the change and end by themselves.
 */
#include "race_ui/TutorialController.h"

#include <cmath>

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "core/MenuSoundController.h"
#include "core/PlayerKeys.h"
#include "core/SoundController.h"
#include "platform/Device.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/Tween.h"
#include "platform/UI.h"
#include "race/GameController.h"
#include "race/InputController.h"
#include "race/RaceHooks.h"
#include "services/Analytics.h"

VANTORIA_REGISTER_COMPONENT(TutorialController);
VANTORIA_REGISTER_COMPONENT(TutorialLoader);

namespace {
// The bool exists only so that the lambda runs during static initialisation, which registers the
// cleanup without any object having to call it.
const bool kResetHooked = [] {
    engine::Engine::beforeReset().add([] {
        TutorialController::resetStatics();
        TutorialLoader::resetStatics();
    });
    return true;
}();

// An unset or vanished widget is skipped, so callers may pass optional scene fields without
// checking them.
void setShown(const engine::Handle<engine::GameObject>& target, bool shown) {
    if (engine::GameObject* g = target.get()) g->SetActive(shown);
}

// Looks at the object's own active flag, not at its parents, and counts an unset widget as not
// shown.
bool shown(const engine::Handle<engine::GameObject>& target) {
    engine::GameObject* g = target.get();
    return g && g->activeSelf();
}

void logEvent(const char* name) { Kestrona::Analytics::Analytics::LogEvent(name, {}); }

// Tips fade the engine out when they open and back in when they are dismissed; without a sound
// controller both calls do nothing.
void fadeEngine(bool in) {
    SoundController* sound = SoundController::instance();
    if (!sound) return;
    if (in) sound->fadeInCarEngineVolume();
    else sound->fadeOutCarEngineVolume();
}

void clickSound() {
    if (MenuSoundController* sound = MenuSoundController::instance()) sound->playFromPool(AudioType::UI_CLICK);
}

// One of the two instructions a term holds, separated by "*"; the whole text when it holds one.
std::string instruction(const std::string& term, int part) {
    const std::string text = ApplicationData::term(term);
    // With "left*right*x", part 0 gives "left" (4 characters before the star at 4) and part 1
    // gives "right", cut at the second star (10 - 4 - 1 = 5 characters). Text without a star gives
    // an empty part 1, so a one-part term shows nothing in the second step.
    const size_t star = text.find('*');
    if (star == std::string::npos) return part == 0 ? text : std::string();
    if (part == 0) return text.substr(0, star);
    const size_t next = text.find('*', star + 1);
    return text.substr(star + 1, next == std::string::npos ? std::string::npos : next - star - 1);
}

// Sets the whole colour, so any tint the label had in the scene becomes white.
void setLabelAlpha(const engine::Handle<engine::Text>& label, float alpha) {
    if (engine::Text* t = label.get()) t->color = engine::Color{1, 1, 1, alpha};
}

// Callers must check the result for null. They carry on without an input, so the lesson still
// advances and only the race misses the press.
InputController* raceInput() {
    InputController* input = InputController::instance();
    if (!input) engine::Debug::LogWarning("TutorialController: the race has no input to pass the press on to");
    return input;
}

// Read in start() and written only by the done step of displayStep().
constexpr auto& kStepKey = PlayerKeys::tutorialStep;
}  // namespace

// Static events outlive the objects that listen to them, so their listeners are dropped here
// together with the container handle and the instance.
void TutorialController::resetStatics() {
    for (engine::Event<>* e : {&tutorialEnded, &highSpeedTutorialEnded, &frontLiftTutorialEnded, &nitroTutorialEnded}) e->clear();
    tutorialVisibilityChanged.clear();
    containerGO.reset();
    _instance.clear();
}

void TutorialController::readFields(engine::FieldReader& r) {
    r.read("controlsGO", controlsGO);
    r.read("highSpeedGO", highSpeedGO);
    r.read("frontLiftGO", frontLiftGO);
    r.read("nitroGO", nitroGO);
    r.read("bgGO", bgGO);
    r.read("gasBGGO", gasBGGO);
    r.read("gasLabelGO", gasLabelGO);
    r.read("gasLabel", gasLabel);
    r.read("brakeBGGO", brakeBGGO);
    r.read("brakeLabelGO", brakeLabelGO);
    r.read("brakeLabel", brakeLabel);
    r.read("descriptionLabel", descriptionLabel);
    r.read("phoneTransform", phoneTransform);
    r.read("carIconGO", carIconGO);
    r.read("buttonGO", buttonGO);
    r.read("maskBackground", maskBackground);
    r.read("eventButton", eventButton);
    r.read("highSpeedButton", highSpeedButton);
    // The four targets are read as paths, not handles; targetAt() looks each one up when its
    // spotlight starts.
    r.read("gasTarget", gasTarget);
    r.read("brakeTarget", brakeTarget);
    r.read("frontLiftTarget", frontLiftTarget);
    r.read("nitroTarget", nitroTarget);
}

void TutorialController::awake() {
    // Both the widget and its component may be absent; that control then simply gets no handler.
    if (engine::RectTransform* catcher = eventButton.get())
        if (auto* area = catcher->GetComponent<engine::PressArea>()) {
            area->onPointerDown.add(this, &TutorialController::OnDown);
            area->onPointerUp.add(this, &TutorialController::OnUp);
        }
    if (engine::GameObject* close = highSpeedButton.get())
        if (auto* b = close->GetComponent<engine::Button>()) b->onClick.add(this, &TutorialController::highSpeedButtonClicked);
}

// Takes back what awake() added, so neither button keeps a callback into a destroyed controller.
void TutorialController::onDestroy() {
    if (engine::RectTransform* catcher = eventButton.get())
        if (auto* area = catcher->GetComponent<engine::PressArea>()) {
            area->onPointerDown.removeAll(this);
            area->onPointerUp.removeAll(this);
        }
    if (engine::GameObject* close = highSpeedButton.get())
        if (auto* b = close->GetComponent<engine::Button>()) b->onClick.removeAll(this);
    // Clears the slot only while it still points here; a controller that has since taken it over
    // keeps its place.
    if (_instance.peek() == this) _instance.clear();
}

// These are static events of the race input, so each add needs its matching remove in onDisable();
// otherwise a disabled tutorial would still react to presses.
void TutorialController::onEnable() {
    InputController::frontLiftPressed.add(this, &TutorialController::frontLiftPressed);
    InputController::nitroPressed.add(this, &TutorialController::nitroPressed);
}

void TutorialController::onDisable() {
    InputController::frontLiftPressed.remove(this, &TutorialController::frontLiftPressed);
    InputController::nitroPressed.remove(this, &TutorialController::nitroPressed);
}

void TutorialController::start() {
    _instance.set(this);
    tutorialStep = PlayerKeys::read(kStepKey);
    // Steps 1 to 4 are gas, brake and the two steering moves. With a later stored step nothing is
    // shown here, and the object serves only for the tips.
    if (tutorialStep <= 4) displayStep();
}

// Creates the template once and reuses it while the container handle holds. Returns null when it
// can't be made, so callers have to check.
TutorialController* TutorialController::loadIfNeeded() {
    if (!containerGO) {
        engine::GameObject* made = engine::Resources::exists(kTemplate) ? engine::Instantiate(kTemplate) : nullptr;
        if (!made) {
            engine::Debug::LogError(std::string("TutorialController: the template '") + kTemplate + "' could not be made");
            return nullptr;
        }
        containerGO.reset(made);
    }
    TutorialController* tutorial = containerGO->GetComponent<TutorialController>();
    // Set here as well as in start(), so that instance() already answers for code that runs
    // between creation and start().
    _instance.set(tutorial);
    return tutorial;
}

// Shows no panel itself: start() of the new object picks the step. Unlike the three tips, it
// raises no visibility event.
void TutorialController::displayControls() {
    loadIfNeeded();
    fadeEngine(false);
}

void TutorialController::displayHighSpeed() {
    TutorialController* tutorial = loadIfNeeded();
    // Raised even when the template could not be made, so listeners must not take it as proof that
    // a panel is on screen.
    tutorialVisibilityChanged.raise(TutorialStep::HIGHSPEED);
    if (tutorial) setShown(tutorial->highSpeedGO, true);
    fadeEngine(false);
}

void TutorialController::displayfrontLift() {
    TutorialController* tutorial = loadIfNeeded();
    tutorialVisibilityChanged.raise(TutorialStep::FRONTLIFT);
    if (tutorial) {
        setShown(tutorial->controlsGO, false);
        setShown(tutorial->frontLiftGO, true);
        tutorial->spotlight(tutorial->frontLiftTarget, 1.5f);
        // Decides which race input OnDown() and OnUp() pass the press to.
        tutorial->tutorialButton = TutorialButtons::FRONTLIFT;
    }
    fadeEngine(false);
}

void TutorialController::displayNitro() {
    TutorialController* tutorial = loadIfNeeded();
    tutorialVisibilityChanged.raise(TutorialStep::NITRO);
    // A second near pass while the tip shows leaves it as it is.
    if (!tutorial || tutorial->tutorialButton == TutorialButtons::NITRO) return;
    setShown(tutorial->controlsGO, false);
    setShown(tutorial->nitroGO, true);
    tutorial->spotlight(tutorial->nitroTarget, 1.5f);
    tutorial->tutorialButton = TutorialButtons::NITRO;
    fadeEngine(false);
}

// Checks the panels rather than the object, because the container stays alive after its lesson is
// over. While gas or brake is held, controlsGO is hidden, so this reports false for that time.
bool TutorialController::isOpen() {
    TutorialController* tutorial = instance();
    return tutorial && (shown(tutorial->controlsGO) || shown(tutorial->highSpeedGO) || shown(tutorial->frontLiftGO) ||
                        shown(tutorial->nitroGO));
}

void TutorialController::closeActiveTutorial() {
    TutorialController* tutorial = instance();
    if (!tutorial) return;
    if (shown(tutorial->controlsGO) || shown(tutorial->frontLiftGO)) tutorial->closeActiveControlTutorial();
    else if (shown(tutorial->highSpeedGO)) tutorial->highSpeedButtonClicked();
    else if (shown(tutorial->nitroGO)) tutorial->closeActiveControlTutorial();
}

// Ends the current step, not the whole lesson. Steering steps advance through buttonClicked(); the
// others are closed by playing a full press and release, so input, time scale and events go the
// same way as for a real touch. In step 1, for example, this taps the gas and leads on to step 2.
void TutorialController::closeActiveControlTutorial() {
    if (tutorialStep == 3 || tutorialStep == 4) {
        buttonClicked();
    } else if (tutorialStep == 1 || tutorialStep == 2 || tutorialButton == TutorialButtons::NITRO ||
               tutorialButton == TutorialButtons::FRONTLIFT) {
        OnDown();
        OnUp();
    }
}

void TutorialController::buttonClicked() {
    clickSound();
    tutorialStep += 1;
    displayStep();
}

void TutorialController::displayStep() {
    switch (tutorialStep) {
        case 1:
        case 2:
            setShown(controlsGO, true);
            startRoutine(blinkStep(tutorialStep));
            break;
        case 3:
            // Step 4 sets no scale of its own, so the slow motion carries over until the done step
            // restores 1.
            engine::Time::setTimeScale(0.3f);
            setShown(controlsGO, true);
            startRoutine(steerStep(tutorialStep));
            break;
        case 4:
            setShown(controlsGO, true);
            logEvent("racingTutorialStep3");
            startRoutine(steerStep(tutorialStep));
            break;
        case kDoneStep:
            setShown(controlsGO, false);
            setShown(bgGO, false);
            engine::Time::setTimeScale(1);
            logEvent("racingTutorialCompleted");
            // Only the end is kept, so a race left half way teaches the controls from the start.
            PlayerKeys::write(kStepKey, kDoneStep);
            // Raised after the time scale is back to 1 and the done step is stored, so listeners
            // see a finished lesson.
            tutorialEnded.raise();
            DataController::instance()->setShouldDisplayTutorialForControls(false);
            break;
        default: break;
    }
}

engine::Routine TutorialController::blinkStep(int32_t step) {
    const bool gas = step == 1;
    spotlight(gas ? gasTarget : brakeTarget, 3);
    tutorialButton = gas ? TutorialButtons::GAS : TutorialButtons::BRAKE;
    if (engine::Text* label = descriptionLabel.get()) label->text = instruction("tutorialcontrols", gas ? 0 : 1);
    if (!gas) setShown(gasBGGO, false);
    constexpr float kDim = 128.0f / 255.0f;
    // The gas button starts dim and the brake button lit; each pass of the loop then flips the
    // state.
    bool lit = !gas;
    // The only way out is a change of tutorialStep, noticed after the current wait, so a new step
    // needn't stop this routine.
    while (tutorialStep == step) {
        if (gas) {
            setShown(gasBGGO, lit);
            setLabelAlpha(gasLabel, lit ? 1.0f : kDim);
        } else {
            setShown(brakeBGGO, lit);
            setLabelAlpha(brakeLabel, lit ? 1.0f : kDim);
        }
        lit = !lit;
        // Real time keeps the blink even while the spotlight has slowed the game to a tenth.
        co_await engine::WaitForSecondsRealtime{kBlinkSeconds};
    }
}

// Loops a tilt out and back until the step changes: step 3 turns the phone to -10 degrees with the
// icon at x 100, step 4 to +10 degrees with the icon at -100.
engine::Routine TutorialController::steerStep(int32_t step) {
    for (const auto* hidden : {&buttonGO, &gasBGGO, &brakeBGGO, &gasLabelGO, &brakeLabelGO}) setShown(*hidden, false);
    if (engine::RectTransform* icon = carIconGO.get()) icon->gameObject()->SetActive(true);
    if (engine::Text* label = descriptionLabel.get()) label->text = instruction("steerbyrotation", step == 3 ? 0 : 1);

    const bool right = step == 3;
    struct Move {
        float angle;
        engine::Ease phoneEase;
        float iconX;
    };
    const Move out{right ? -10.0f : 10.0f, right ? engine::Ease::OutSine : engine::Ease::InOutSine, right ? 100.0f : -100.0f};
    const Move back{0.0f, right ? engine::Ease::InOutSine : engine::Ease::InSine, 0.0f};
    while (tutorialStep == step) {
        for (const Move& move : {out, back}) {
            // Must come before the tweens are stopped. When step 3 gives way to 4, the old routine
            // wakes up later, and without this check it would stop the moves the new one has
            // started.
            if (tutorialStep != step) co_return;
            for (const engine::RoutineHandle& h : moves_) stopRoutine(h);
            moves_.clear();
            if (engine::GameObject* phone = phoneTransform.get()) {
                engine::Handle<engine::GameObject> target(phone);
                const float from = phone->transform().localEulerAngles().z;
                // Maps the angle to the range around zero: a phone read at 350 counts as -10, so
                // going back to 0 is a turn of 10 degrees instead of nearly a full circle.
                const float start = from > 180 ? from - 360 : from;
                // The tween holds a handle, not the raw pointer, and asks it on each update, since
                // the phone may be destroyed while the tween runs.
                moves_.push_back(engine::Tween::run(this, 1, move.phoneEase, [target, start, move](float t) {
                    if (engine::GameObject* p = target.get())
                        p->transform().setLocalEulerAngles({0, 0, engine::Mathf::LerpUnclamped(start, move.angle, t)});
                }, true));
            }
            if (engine::RectTransform* icon = carIconGO.get()) {
                engine::Handle<engine::RectTransform> target(icon);
                const engine::Vector2 start = icon->anchoredPosition;
                const engine::Vector2 end{move.iconX, -40};
                moves_.push_back(engine::Tween::run(this, 1, engine::Ease::OutQuad, [target, start, end](float t) {
                    if (engine::RectTransform* i = target.get())
                        i->anchoredPosition = {engine::Mathf::LerpUnclamped(start.x, end.x, t), engine::Mathf::LerpUnclamped(start.y, end.y, t)};
                }, true));
            }
            // The first second covers the tween and the next holds the pose, so out and back take
            // four seconds together.
            co_await engine::WaitForSecondsRealtime{1};
            co_await engine::WaitForSecondsRealtime{1};
        }
    }
}

// The part before the first slash is looked up as an object by name, the rest as a path below it:
// "A/B/C" finds "A", then its "B/C". Without a slash the named object itself is the target. Null
// is a valid result and centres the spotlight.
engine::Image* TutorialController::targetAt(const std::string& path) const {
    const size_t slash = path.find('/');
    engine::GameObject* root = engine::GameObject::Find(path.substr(0, slash));
    engine::Transform* found = root && slash != std::string::npos ? root->transform().Find(path.substr(slash + 1)) : nullptr;
    engine::GameObject* target = slash == std::string::npos ? root : (found ? found->gameObject() : nullptr);
    engine::Image* image = target ? target->GetComponent<engine::Image>() : nullptr;
    if (!image) engine::Debug::LogWarning("TutorialController: no image to spotlight at '" + path + "'; the spotlight is centred");
    return image;
}

void TutorialController::spotlight(const std::string& targetPath, float radius) {
    // Only one spotlight may run: an older one would go on to move the catcher to its own target
    // and write the same radius.
    if (spotlight_.isRunning()) stopRoutine(spotlight_);
    spotlight_ = startRoutine(animateAndShow(engine::Handle<engine::Image>(targetAt(targetPath)), radius));
}

engine::Routine TutorialController::animateAndShow(engine::Handle<engine::Image> target, float radius) {
    engine::Image* mask = maskBackground.get();
    if (mask) mask->gameObject()->SetActive(true);
    const engine::SystemInfo& screen = engine::SystemInfo::current();
    const float w = static_cast<float>(screen.screenWidth);
    const float h = static_cast<float>(screen.screenHeight);
    engine::Vector2 p{w / 2, h / 2};
    if (engine::Image* image = target.get())
        if (auto* box = image->GetComponent<engine::RectTransform>()) p = box->screenPoint();

    // Both coordinates over the width, so the hole stays round on any screen.
    std::shared_ptr<engine::Material> material = mask ? mask->material : nullptr;
    if (material) {
        // On a 1920 x 1080 screen the middle (960, 540) gives 0.5 and (540 + 420) / 1920 = 0.5,
        // while the bottom edge gives 420 / 1920, about 0.22, not 0.
        material->SetColor("_Center", engine::Color{p.x / w, (p.y + (w - h) * 0.5f) / w, 0, 0});
        material->SetFloat("_Radius", kSpotlightStartRadius);
    }
    // Off during the animation, so a touch can't end the step before the spotlight has settled; it
    // comes back on below, at the target.
    if (engine::RectTransform* catcher = eventButton.get()) catcher->gameObject()->SetActive(false);
    // The radius argument affects only the size of the press area, not the drawn hole: 3 leads to
    // 113 * 300 = 33900 by 46 * 300 = 13800.
    float width = 110 + radius;
    float height = 43 + radius;
    if (p.x > w * 0.5f) width = -width;
    if (p.y > h * 0.5f) height = -height;

    float elapsed = 0;
    while (elapsed < kSpotlightSeconds) {
        co_await engine::WaitForEndOfFrame{};
        elapsed += engine::Time::deltaTime();
        const float t = engine::Mathf::Clamp01(elapsed / kSpotlightSeconds);
        // The sine makes the change fast at first and gentle at the end: halfway through the time,
        // about 71 percent of it is done.
        if (material)
            material->SetFloat("_Radius", kSpotlightStartRadius + (kSpotlightEndRadius - kSpotlightStartRadius) *
                                                                     std::sin(t * engine::Mathf::PI / 2));
    }
    if (material) material->SetFloat("_Radius", kSpotlightEndRadius);
    if (engine::RectTransform* catcher = eventButton.get()) {
        catcher->gameObject()->SetActive(true);
        catcher->setScreenPoint(p);
        catcher->sizeDelta = {std::fabs(width) * 300, std::fabs(height) * 300};
    }
    // Reached even without a mask or target. The race then crawls until OnDown() sets the scale
    // back to 1.
    engine::Time::setTimeScale(0.1f);
}

void TutorialController::OnDown() {
    InputController* input = raceInput();
    auto hideMask = [this] {
        if (engine::Image* mask = maskBackground.get()) mask->gameObject()->SetActive(false);
    };
    switch (tutorialButton) {
        case TutorialButtons::GAS:
        case TutorialButtons::BRAKE:
            // Ends the press if no release arrives in time, so the gas or brake can't stay held.
            // Nitro and front lift have no such timer.
            invoke("OnUp", kFallbackSeconds, [this] { OnUp(); });
            hideMask();
            engine::Time::setTimeScale(1);
            isEventButtonReleased = false;
            if (input) {
                if (tutorialButton == TutorialButtons::GAS) input->gasPressed();
                else input->brakePressed();
            }
            // Hidden while the button is held; displayStep() shows it again after the release.
            setShown(controlsGO, false);
            break;
        case TutorialButtons::NITRO:
            if (input) input->nitroPointerDown();
            hideMask();
            engine::Time::setTimeScale(1);
            isEventButtonReleased = false;
            nitroButtonClicked();
            break;
        case TutorialButtons::FRONTLIFT:
            if (input) input->frontLiftPointerDown();
            hideMask();
            engine::Time::setTimeScale(1);
            isEventButtonReleased = false;
            frontLiftButtonClicked();
            break;
    }
}

void TutorialController::OnUp() {
    // A release may come from the catcher, the fallback timer or closeActiveControlTutorial(). The
    // first one sets the flag and later ones stop here, so one press can't advance two steps.
    if (isEventButtonReleased) return;
    InputController* input = raceInput();
    auto hideCatcher = [this] {
        if (engine::RectTransform* catcher = eventButton.get()) catcher->gameObject()->SetActive(false);
    };
    switch (tutorialButton) {
        case TutorialButtons::GAS:
        case TutorialButtons::BRAKE: {
            const bool gas = tutorialButton == TutorialButtons::GAS;
            hideCatcher();
            // A timer left over from the gas press could otherwise fire during the brake press and
            // cut it short.
            cancelInvoke("OnUp");
            if (input) {
                if (gas) input->gasReleased();
                else input->brakeReleased();
            }
            tutorialStep += 1;
            logEvent(gas ? "racingTutorialStep1" : "racingTutorialStep2");
            // Released first: the next step's spotlight waits for a press of its own.
            isEventButtonReleased = true;
            displayStep();
            break;
        }
        case TutorialButtons::NITRO:
            hideCatcher();
            if (input) input->nitroPointerUp();
            GameController::SetWillDisplayTutorialForNitro();
            logEvent("nitroTutorialCompleted");
            break;
        case TutorialButtons::FRONTLIFT:
            if (input) input->frontLiftPointerUp();
            hideCatcher();
            logEvent("frontLiftTutorialCompleted");
            break;
    }
    isEventButtonReleased = true;
}

void TutorialController::highSpeedButtonClicked() {
    clickSound();
    setShown(highSpeedGO, false);
    // The click is logged and the event raised only if someone listens; hiding the panel, the
    // engine sound and the stored flag don't depend on it.
    if (!highSpeedTutorialEnded.empty()) {
        logEvent("tutorial100KmButtonClicked");
        highSpeedTutorialEnded.raise();
    }
    fadeEngine(true);
    DataController::instance()->setShouldDisplayTutorialForHighSpeed(false);
}

void TutorialController::frontLiftButtonClicked() {
    clickSound();
    // Hidden before the event goes out, so a frontLiftPressed arriving from then on finds no open
    // tip and doesn't end it a second time.
    setShown(frontLiftGO, false);
    frontLiftTutorialEnded.raise();
    fadeEngine(true);
    DataController::instance()->setShouldDisplayTutorialForFrontLift(false);
}

void TutorialController::nitroButtonClicked() {
    clickSound();
    setShown(nitroGO, false);
    nitroTutorialEnded.raise();
    fadeEngine(true);
    DataController::instance()->setShouldDisplayTutorialForNitro(false);
}

// Lets a press on the race's own control dismiss the tip; with no tip open the press is ignored
// here.
void TutorialController::frontLiftPressed() {
    if (shown(frontLiftGO)) frontLiftButtonClicked();
}

void TutorialController::nitroPressed() {
    if (shown(nitroGO)) nitroButtonClicked();
}

// A loader destroyed after this no longer matches the owner and leaves the hooks untouched.
void TutorialLoader::resetStatics() { hooksOwner_ = nullptr; }

void TutorialLoader::awake() {
    // The latest loader to wake owns the hooks; onDestroy() relies on this.
    hooksOwner_ = this;
    RaceHooks::displayControlsTutorial = &TutorialController::displayControls;
    RaceHooks::displayHighSpeedTip = &TutorialController::displayHighSpeed;
    RaceHooks::displayFrontLiftTip = &TutorialController::displayfrontLift;
    RaceHooks::displayNitroTip = &TutorialController::displayNitro;
    RaceHooks::isTutorialOpen = &TutorialController::isOpen;
    RaceHooks::closeActiveTutorial = &TutorialController::closeActiveTutorial;
    RaceHooks::tutorialStep = [] {
        TutorialController* tutorial = TutorialController::instance();
        // -1 tells the race that there is no tutorial object.
        return tutorial ? tutorial->GetTutorialStep() : -1;
    };
    RaceHooks::tutorialButtonClicked = [] {
        if (TutorialController* tutorial = TutorialController::instance()) tutorial->buttonClicked();
    };

    // The race controller and the race input listen to the tutorial; they cannot see it.
    auto toRace = [](void (GameController::*handler)()) {
        // The controller is looked up when the event fires, not captured, so the listener works
        // for whichever race is current and skips a disabled one.
        return [handler] {
            if (GameController* race = GameController::instance(); race && race->isActiveAndEnabled()) (race->*handler)();
        };
    };
    // Each entry keeps the event beside the id its add() returned, which lets onDestroy() remove
    // all of them in one loop.
    listeners_ = {
        {&TutorialController::tutorialEnded, TutorialController::tutorialEnded.add(toRace(&GameController::tutorialEnded))},
        {&TutorialController::highSpeedTutorialEnded,
         TutorialController::highSpeedTutorialEnded.add(toRace(&GameController::highSpeedTutorialEnded))},
        {&TutorialController::frontLiftTutorialEnded,
         TutorialController::frontLiftTutorialEnded.add(toRace(&GameController::frontLiftTutorialEnded))},
        {&TutorialController::nitroTutorialEnded,
         TutorialController::nitroTutorialEnded.add(toRace(&GameController::nitroTutorialEnded))},
    };
    visibilityListener_ = TutorialController::tutorialVisibilityChanged.add([](TutorialStep step) {
        if (InputController* input = InputController::instance(); input && input->isActiveAndEnabled())
            input->tutorialVisibilityChanged(toInt(step));
    });
}

void TutorialLoader::onDestroy() {
    // Listeners belong to this loader and are removed whether or not it still owns the hooks.
    for (auto& [event, id] : listeners_) event->remove(id);
    listeners_.clear();
    TutorialController::tutorialVisibilityChanged.remove(visibilityListener_);
    // If a newer loader woke before this one was destroyed, the hooks are already the newer one's,
    // and clearing them would cut the race off from its tutorial.
    if (hooksOwner_ != this) return;
    hooksOwner_ = nullptr;
    RaceHooks::displayControlsTutorial = nullptr;
    RaceHooks::displayHighSpeedTip = nullptr;
    RaceHooks::displayFrontLiftTip = nullptr;
    RaceHooks::displayNitroTip = nullptr;
    RaceHooks::isTutorialOpen = nullptr;
    RaceHooks::closeActiveTutorial = nullptr;
    RaceHooks::tutorialStep = nullptr;
    RaceHooks::tutorialButtonClicked = nullptr;
}
