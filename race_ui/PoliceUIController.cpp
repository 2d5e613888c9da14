/*
 * Keeps the police-chase panel in step with the road: awake looks up the widgets, start decides
 * whether the panel runs at all, and update repaints it from TrafficController and GameController.
 * The widgets sit in handles that may be empty when the layout lacks a part, so each write tests
 * its handle first. Outside a police game, start disables the component instead of showing its
 * container.
 */
#include "race_ui/PoliceUIController.h"

#include <string>

#include "core/ApplicationData.h"
#include "core/GetChild.h"
#include "platform/Engine.h"
#include "platform/Math.h"
#include "platform/Scene.h"
#include "platform/UI.h"
#include "race/GameController.h"
#include "race/TrafficController.h"

VANTORIA_REGISTER_COMPONENT(PoliceUIController);

namespace {
// Used as the distance when there is no TrafficController; it must not drop below sirenRange, so
// that sirenFade gives 0 for it.
constexpr float kNoPoliceBehind = 100;

// The constant exists for its initialiser, which registers the reset callback once while the
// program's globals are set up.
const bool kResetHooked = [] {
    engine::Engine::beforeReset().add([] { PoliceUIController::resetStatics(); });
    return true;
}();

void setText(const engine::Handle<engine::Text>& label, const std::string& text) {
    if (engine::Text* t = label.get()) t->text = text;
}

// The icon is switched only when its state changes; the count is written while it shows.
void showLevel(const engine::Handle<engine::GameObject>& icon, const engine::Handle<engine::Text>& value, int32_t count) {
    engine::GameObject* g = icon.get();
    if (count > 0) {
        if (g && !g->activeSelf()) g->SetActive(true);
        setText(value, std::to_string(count));
    } else if (g && g->activeSelf()) {
        g->SetActive(false);
    }
}
}  // namespace

void PoliceUIController::resetStatics() { _instance.clear(); }

float PoliceUIController::sirenFade(float distance) {
    if (distance >= sirenRange + 1) return 0;
    // With the range of 80, a distance of 40 gives (80 - 40) / 80 = 0.5; 80.5 gives a negative
    // value that the clamp brings to 0.
    return engine::Mathf::Clamp((sirenRange - distance) / sirenRange, 0.0f, 1.0f);
}

void PoliceUIController::findWidgets() {
    engine::GameObject* self = gameObject();
    policeContainer.reset(GetChild::Object(self, "container"));
    if (engine::GameObject* lights = GetChild::Object(self, "container/lights"))
        policeLights.reset(lights->GetComponent<engine::CanvasGroup>());
    difficultyFG.reset(GetChild::Image(self, "container/difficulty/fg"));
    difficultyLabel.reset(GetChild::Text(self, "container/difficulty/value"));
    police1.reset(GetChild::Object(self, "container/police1"));
    police2.reset(GetChild::Object(self, "container/police2"));
    police3.reset(GetChild::Object(self, "container/police3"));
    police1Value.reset(GetChild::Text(self, "container/police1/value"));
    police2Value.reset(GetChild::Text(self, "container/police2/value"));
    police3Value.reset(GetChild::Text(self, "container/police3/value"));
    eliminatedValueLabel.reset(GetChild::Text(self, "container/eliminated/value"));
}

void PoliceUIController::awake() {
    _instance.set(this);
    findWidgets();
}

// The race resolves its game type while the scene starts, so the choice waits for start.
void PoliceUIController::start() {
    _instance.set(this);
    if (GameController* race = GameController::instance())
        if (!race->policeUIController) race->policeUIController.reset(this);
    if (ApplicationData::currentGameType == GameType::Police) {
        if (engine::GameObject* g = policeContainer.get()) g->SetActive(true);
    } else {
        setEnabled(false);
    }
}

void PoliceUIController::update() {
    float d = kNoPoliceBehind;
    // Zeroed first, so without a TrafficController the three level icons switch off instead of
    // keeping the last counts.
    level1Count = level2Count = level3Count = 0;
    TrafficController* traffic = TrafficController::instance();
    if (traffic) d = traffic->getPoliceDistance(level1Count, level2Count, level3Count);

    if (engine::CanvasGroup* glow = policeLights.get()) glow->alpha = sirenFade(d);
    const float difficulty = traffic ? traffic->policeDifficulty : 0.0f;
    if (engine::Image* fg = difficultyFG.get()) fg->fillAmount = difficulty;
    // The label shows whole tenths, rounded down: a difficulty of 0.37 fills 37 percent of the bar
    // and reads 3.
    setText(difficultyLabel, std::to_string(engine::Mathf::FloorToInt(difficulty * 10)));
    setText(eliminatedValueLabel, std::to_string(GameController::eliminatedPolice));

    showLevel(police1, police1Value, level1Count);
    showLevel(police2, police2Value, level2Count);
    showLevel(police3, police3Value, level3Count);
}
