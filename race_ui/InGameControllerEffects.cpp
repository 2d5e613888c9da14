/*
 * Runs the HUD's timed effects as routines: the 3-2-1-go countdown, the points that rise after a
 * near pass, and the cracked glass. Each starting method keeps its routine's handle, so a later
 * call can stop the run in progress or, for a countdown before go, refuse the new one. The
 * countdown is measured on unscaled time, the other two on game time. It is also more than
 * decoration: the event it raises at go is what lets the race and the input carry on.
 */
#include <cmath>
#include <cstdint>

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "platform/Camera.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/Time.h"
#include "platform/UI.h"
#include "race/CameraController.h"
#include "race/CarController.h"
#include "race/GameController.h"
#include "race_ui/InGameController.h"

using engine::Mathf;

namespace {
// The fade's delay and length, 0.3 s each, add up to this 0.6 s. If one changes alone, the label
// is switched off before it has faded or stays on unseen.
constexpr float kNearPassSeconds = 0.6f;
constexpr float kNearPassFadeDelay = 0.3f;
constexpr float kNearPassFadeSeconds = 0.3f;
// In the local units of nearPassContainer.
constexpr float kNearPassRise = 60;
constexpr float kGlassHoldSeconds = 1;
// brokenGlassRoutine fades by 0.5 a second, which is 1 divided by this value, so the two must
// change together.
constexpr float kGlassFadeSeconds = 2;

// Kept as a double: this clock only grows, and a float would become too coarse for phases of 0.1 s
// after long running.
double realNow() { return engine::Time::unscaledTimeDouble(); }

// The race camera's view; without one, the setting it would follow.
CameraMode raceCameraMode() {
    if (CameraController* camera = CameraController::instance()) return camera->currentCameraSettings.mode;
    return DataController::instance()->cameraMode();
}

// Colours blended the way 8-bit colour channels blend: each channel rounded to a byte first,
// the blend cut back to a whole byte.
engine::Color lerp32(engine::Color a, engine::Color b, float t) {
    t = Mathf::Clamp01(t);
    auto toByte = [](float c) { return static_cast<float>(std::lround(Mathf::Clamp01(c) * 255.0f)); };
    auto mix = [&](float x, float y) {
        float from = toByte(x);
        // Cut, not rounded: alpha going from 1 to 0 at t = 0.5 gives 127.5, becomes 127 and
        // returns 0.498.
        return std::trunc(from + (toByte(y) - from) * t) / 255.0f;
    };
    return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a)};
}

// Writes the material's own alpha property, not the image's colour; an overlay without an image or
// material is left alone.
void setGlassAlpha(engine::GameObject* overlay, float alpha) {
    if (engine::Image* image = overlay->GetComponent<engine::Image>())
        if (image->material) image->material->SetFloat("_Alpha", alpha);
}
}  // namespace

void InGameController::startTimer() {
    // A countdown past its go has already let the race run: a pause, a closed tip or a restart
    // that comes during its fade needs a countdown of its own, or the race would never run again.
    if (timerRoutine_.isRunning() && timerGoShown_) finishTimerTail();
    // One countdown at a time before go: a second one would end the same pause twice, and the
    // running one's go settles the race anyway.
    if (timerRoutine_.isRunning()) {
        engine::Debug::LogWarning("InGameController: a countdown is already running; the new one is not started");
        return;
    }
    // A run stopped between its go and its last lines leaves this set. The next countdown would
    // then count as past go from the start and could be cut before raising its end.
    timerGoShown_ = false;
    timerRoutine_ = startRoutine(startScreenTimer());
}

// Does what the last lines of startScreenTimer do, so the two must be kept in step. The end event
// is not raised here, because it went out at go.
void InGameController::finishTimerTail() {
    // Stopped before the handle is dropped, since the handle is the only means of reaching the
    // routine.
    stopRoutine(timerRoutine_);
    timerRoutine_ = {};
    timerGoShown_ = false;
    if (engine::Text* label = timerLabel.get()) label->setEnabled(false);
    if (engine::GameObject* holder = godModBtn.get()) holder->SetActive(true);
}

// The fade before leaves the label nearly transparent and shrunk towards 0.7, so colour and scale
// are put back with each new text; otherwise the next digit would hardly be seen.
void InGameController::setTimerText(const std::string& text) {
    engine::Text* label = timerLabel.get();
    if (!label) return;
    label->text = text;
    label->color = timerStartColor;
    label->transform().setLocalScale(engine::Vector3::one() * timerStartScale);
}

engine::Routine InGameController::startScreenTimer() {
    screenTimerBegan.raise();
    // Decided once, so a status change during the countdown does not alter its pace. A career race
    // past STARTING, as after a pause, gets the short timing.
    const bool careerStart =
        ApplicationData::currentGameType == GameType::Racing && GameController::gameStatus() == GameStatus::STARTING;
    const double hold = careerStart ? 0.3 : 0.2;
    const double fade = careerStart ? 0.7 : 0.1;

    if (engine::Text* label = timerLabel.get()) label->setEnabled(true);
    setTimerText("3");
    co_await timerPhases(hold, fade, true);
    setTimerText("2");
    co_await timerPhases(hold, fade, false);
    setTimerText("1");
    co_await timerPhases(hold, fade, false);
    setTimerText(ApplicationData::term("go"));
    // From here only the fade is left, so startTimer may cut this run and begin another.
    timerGoShown_ = true;
    // The race resumes now, while go is still on screen, not when this routine ends.
    screenTimerEnded.raise();
    co_await timerPhases(hold, fade, false);

    timerGoShown_ = false;
    if (engine::Text* label = timerLabel.get()) label->setEnabled(false);
    if (engine::GameObject* holder = godModBtn.get()) holder->SetActive(true);
}

// Hold, fade, rest; on real time so that a stopped game clock does not stop the countdown.
engine::Routine InGameController::timerPhases(double hold, double fade, bool restFromFadeStart) {
    const double holdStart = realNow();
    while (realNow() - holdStart < hold) co_await engine::NextFrame{};

    const double fadeStart = realNow();
    while (realNow() - fadeStart < fade) {
        // The clock is read again after the loop's test and may have passed the fade's length, so
        // t is held at 1.
        const float t = Mathf::Clamp01(static_cast<float>((realNow() - fadeStart) / fade));
        if (engine::Text* label = timerLabel.get()) {
            label->color = engine::Color::Lerp(timerStartColor, timerEndColor, t);
            label->transform().setLocalScale(engine::Vector3::one() * Mathf::Lerp(timerStartScale, timerEndScale, t));
        }
        co_await engine::NextFrame{};
    }

    // Counted from the fade's start, a 0.3 s rest is already over after a 0.7 s fade, so "3" lasts
    // 1.0 s and "2" lasts 1.3 s. With 0.2 and 0.1 there is 0.1 s left, giving 0.4 s against 0.5 s.
    const double restStart = restFromFadeStart ? fadeStart : realNow();
    while (realNow() - restStart < hold) co_await engine::NextFrame{};
}

// The x is a share of the container's width and the y a fixed height. Without a container the
// width is 0, and so is x.
engine::Vector2 InGameController::calculateNearPassPosition(float direction) const {
    const engine::RectTransform* box = nearPassContainer.get();
    const float w = box ? box->sizeDelta.x : 0.0f;

    // The middle of the view, kept when there is no camera or no bike to project.
    float vx = 0.5f;
    CarController* car = carController ? carController.get() : GameController::carController.get();
    if (engine::Camera* camera = engine::Camera::main(); camera && car)
        vx = camera->WorldToViewportPoint(car->transform().position()).x;

    // Tested before the camera mode, so a lifted front wheel overrides every view: the text stays
    // nearer the bike and lower.
    if (GameController::isfrontLiftActive) return {(direction * 0.05f + vx) * w, 120};
    switch (raceCameraMode()) {
        // Follows the bike: at width 800, with the bike at 0.5 and direction 1, x is 0.6 * 800 =
        // 480.
        case CameraMode::TOP: return {(direction * 0.1f + vx) * w, 220};
        case CameraMode::BACK: return {(direction * 0.1f + 0.5f) * w, 220};
        case CameraMode::FRONT:
        // These views measure from the middle instead of the bike, with a wider offset: direction
        // 1 at width 800 gives 640, and -1 gives 160.
        case CameraMode::HOOD: return {(direction * 0.3f + 0.5f) * w, 220};
        default: return {0, 0};
    }
}

void InGameController::playNearMissAnimation(float direction, int32_t score) {
    if (nearPassTexts.empty()) return;
    const auto count = static_cast<int32_t>(nearPassTexts.size());
    // The index outlives the scene; another scene's ring may be shorter.
    const int32_t index = ((currentNearPassIndex % count) + count) % count;
    // Moves on before the label is tested, so a label that is gone costs one near pass and does
    // not block the ring.
    currentNearPassIndex = (index + 1) % count;

    engine::Text* label = nearPassTexts[static_cast<size_t>(index)].get();
    if (!label) return;
    label->text = "+" + std::to_string(score);
    label->color = nearPassColor;
    label->setEnabled(true);
    const engine::Vector2 start = calculateNearPassPosition(direction);

    // A label taken again while it still rises starts over, instead of being hidden by its old run.
    engine::RoutineHandle& running = nearPassRoutines_[static_cast<size_t>(index)];
    stopRoutine(running);
    running = startRoutine(nearPassRoutine(engine::Handle<engine::Text>(label), start));
}

engine::Routine InGameController::nearPassRoutine(engine::Handle<engine::Text> label, engine::Vector2 startPosition) {
    const float s = engine::Time::time();
    const engine::Vector2 endPosition = startPosition + engine::Vector2{0, kNearPassRise};
    const engine::Color textEnd{nearPassColor.r, nearPassColor.g, nearPassColor.b, 0};
    const engine::Color shadowStart = engine::Color::black();
    const engine::Color shadowEnd{0, 0, 0, 0};
    // The shadow is optional; it has a colour of its own and would stay black behind a fading text
    // if it were not faded too.
    engine::Handle<engine::Shadow> shadow(label ? label->GetComponent<engine::Shadow>() : nullptr);

    while (engine::Time::time() < s + kNearPassSeconds) {
        engine::Text* text = label.get();
        // The label can vanish with its scene between frames, so it is fetched again on each pass.
        if (!text) co_return;
        const float now = engine::Time::time();
        const engine::Vector2 p = engine::Vector2::Lerp(startPosition, endPosition, (now - s) / kNearPassSeconds);
        text->transform().setLocalPosition({p.x, p.y, 0});
        // Negative during the first 0.3 s and clamped to full colour; at 0.45 s it is 0.5, when
        // the text has risen 45 of its 60 units.
        const float u = Mathf::Clamp01((now - s - kNearPassFadeDelay) / kNearPassFadeSeconds);
        text->color = lerp32(nearPassColor, textEnd, u);
        if (engine::Shadow* sh = shadow.get()) sh->effectColor = lerp32(shadowStart, shadowEnd, u);
        co_await engine::WaitForEndOfFrame{};
    }
    if (engine::Text* text = label.get()) text->setEnabled(false);
}

// Glass cracks only in the FRONT and HOOD views, and not at quality level 0.
void InGameController::displayBrokenGlass(bool isLeft) {
    const engine::Handle<engine::GameObject>& overlay = isLeft ? brokenGlassLeftGO : brokenGlassRightGO;
    const CameraMode mode = raceCameraMode();
    if (mode != CameraMode::FRONT && mode != CameraMode::HOOD) return;
    if (DataController::instance()->qualityLevel() <= 0) return;
    engine::GameObject* glass = overlay.get();
    if (!glass) return;

    // The last fade left the material almost clear, so alpha is restored before the overlay is
    // shown.
    setGlassAlpha(glass, 1);
    glass->SetActive(true);
    // A second crack on the same side starts its 3 s over, rather than being hidden by the first.
    engine::RoutineHandle& running = glassRoutines_[isLeft ? 0 : 1];
    stopRoutine(running);
    running = startRoutine(brokenGlassRoutine(overlay));
}

engine::Routine InGameController::brokenGlassRoutine(engine::Handle<engine::GameObject> overlay) {
    co_await engine::WaitForSeconds{kGlassHoldSeconds};
    const float fadeStart = engine::Time::time();
    while (engine::Time::time() - fadeStart < kGlassFadeSeconds) {
        engine::GameObject* glass = overlay.get();
        if (!glass) co_return;
        // Starts at 1, is 0.5 after one second and reaches 0 as the loop ends.
        setGlassAlpha(glass, 1 - 0.5f * (engine::Time::time() - fadeStart));
        co_await engine::NextFrame{};
    }
    if (engine::GameObject* glass = overlay.get()) glass->SetActive(false);
}
