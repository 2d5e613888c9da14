/*
 * Runs the panel where the player sets up a custom race or a free ride and shows what it would
 * pay. On awake it loads the stored settings, fits them to the widgets and only then binds the
 * handlers, which change the fields and recalculate the prize. The fields are the working copy:
 * raceModeChanged decides which rows show and which fields a mode forces, and nothing goes back to
 * the store until saveValues runs on start or close. Both buttons also build the race for the
 * racing controller, and start then loads the race scene. Other screens reach the panel through
 * the hooks in MenuScreens.
 */
#include "menus/CustomizeUIController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "core/MenuSoundController.h"
#include "core/RacingController.h"
#include "menus/MapRules.h"
#include "menus/MapShell.h"
#include "menus/MenuScreens.h"
#include "menus/MenuSound.h"
#include "menus/MenuWidgets.h"
#include "menus/ScreenParts.h"
#include "platform/Culture.h"
#include "platform/Engine.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/UI.h"
#include "race_ui/LoadingController.h"

VANTORIA_REGISTER_COMPONENT(CustomizeUIController);

namespace {
// The value itself is not used; initialising it registers the hook, so an engine reset drops the
// static instance and hook owner rather than carrying them into the next run.
const bool kResetHooked = [] {
    engine::Engine::beforeReset().add([] { CustomizeUIController::resetStatics(); });
    return true;
}();

constexpr float kMetresPerKm = 1000.0f;
constexpr float kMetresPerMile = 1609.344f;
// The maps a custom race is ridden on: the first four of the enum.
constexpr int kRaceMaps = 4;
// A mode's position here is its index in modeIcons, so both lists must keep the same order:
// "nocrash" is third and takes modeIcons[2]. A new mode needs an entry in each.
constexpr const char* kModeIconOrder[] = {"free", "normal", "nocrash", "nonitro", "notraffic", "elimination", "timed"};

// There is no null check, so the data controller must exist before this panel awakes or saves.
DataController& data() { return *DataController::instance(); }

std::string term(const std::string& key) { return engine::Localization::translate(key); }

void setInteractable(const engine::Handle<engine::Slider>& s, bool on) {
    if (engine::Slider* slider = s.get()) slider->interactable = on;
}

void setInteractable(const engine::Handle<engine::Toggle>& t, bool on) {
    if (engine::Toggle* toggle = t.get()) toggle->interactable = on;
}

bool isOn(const engine::Handle<engine::Toggle>& t) {
    const engine::Toggle* toggle = t.get();
    return toggle && toggle->isOn();
}

// Notifies on purpose, unlike the setIsOnWithoutNotify calls elsewhere: limitWeathers relies on
// the toggle's handler to change weatherMode and the prize.
void switchOn(const engine::Handle<engine::Toggle>& t) {
    if (engine::Toggle* toggle = t.get()) toggle->setIsOn(true);
}

// Puts a value on a slider without running the panel's handler and answers what the slider holds,
// which stays within its range; its colour follows.
float place(const engine::Handle<engine::Slider>& s, float value) {
    engine::Slider* slider = s.get();
    if (!slider) return value;
    slider->setValueWithoutNotify(value);
    if (auto* colour = slider->GetComponent<SliderColor>()) colour->UpdateSliderBar(slider->value());
    return slider->value();
}

// Like the slider version, answers what the stepper ends up holding: 12 on a stepper from 1 to 10
// gives 10. Without a stepper the value comes back unclamped.
float place(const engine::Handle<Numerator>& n, float value) {
    Numerator* stepper = n.get();
    if (!stepper) return value;
    stepper->value = std::clamp(value, stepper->minValue, stepper->maxValue);
    return stepper->value;
}
}  // namespace

void CustomizeUIController::resetStatics() {
    hooksOwner_ = nullptr;
    _instance.clear();
}

void CustomizeUIController::readFields(engine::FieldReader& r) {
    r.read("container", container);
    r.read("modeList", modeList);
    r.read("modeSelectButton", modeSelectButton);
    r.read("racingSettings", racingSettings);
    r.read("laneSettings", laneSettings);
    r.read("raceDifficultyRow", raceDifficultyRow);
    r.read("raceRacerCountRow", raceRacerCountRow);
    r.read("raceDistanceRow", raceDistanceRow);
    r.read("raceTimeRow", raceTimeRow);
    r.read("oneWayRow", oneWayRow);
    r.read("twoWayRow", twoWayRow);
    r.read("weatherOpen", weatherOpen);
    r.read("weatherRain", weatherRain);
    r.read("weatherSnow", weatherSnow);
    r.read("trafficRateSlider", trafficRateSlider);
    r.read("trafficSpeedSlider", trafficSpeedSlider);
    r.read("trafficMobilitySlider", trafficMobilitySlider);
    r.read("raceDifficultySlider", raceDifficultySlider);
    r.read("raceDistanceSlider", raceDistanceSlider);
    r.read("raceTimeSlider", raceTimeSlider);
    r.read("policeRateNumerator", policeRateNumerator);
    r.read("racerCountNumerator", racerCountNumerator);
    r.read("rightTitle", rightTitle);
    r.read("modeLabel", modeLabel);
    r.read("modeComment", modeComment);
    r.read("prizeTitle", prizeTitle);
    r.read("prizeText", prizeText);
    r.read("raceDistanceLabel", raceDistanceLabel);
    r.read("raceTimeLabel", raceTimeLabel);
    r.read("modeIcon", modeIcon);
    r.read("modeIcons", modeIcons);
    r.read("startButton", startButton);
    r.read("closeButton", closeButton);
}

void CustomizeUIController::awake() {
    _instance.set(this);
    // A race needs racers the catalogue can give: the player's entry and one more are never used.
    if (Numerator* racers = racerCountNumerator.get()) {
        // With 12 racers in the catalogue the stepper stops at 10, or earlier if its own maximum
        // is lower. The outer max keeps the range valid when the catalogue is missing or tiny.
        // This must come before putOnWidgets, which clamps the stored count to this range.
        const float most = static_cast<float>(maxRacers(RacingController::instance()));
        racers->maxValue = std::max(racers->minValue, std::min(racers->maxValue, most));
    }
    // The order matters. Binding after the widgets are filled keeps the stored values from running
    // the handlers one by one, and raceModeChanged comes last because it reads the racer stepper
    // and the difficulty slider back.
    readStored();
    putOnWidgets();
    bindWidgets();
    raceModeChanged(modeName());

    hooksOwner_ = this;
    // The hooks hold a handle and not a bare pointer, so a call made after this panel is gone
    // finds null and does nothing.
    engine::Handle<CustomizeUIController> self(this);
    MenuScreens::customRace.display = [self] {
        if (CustomizeUIController* c = self.get()) c->display();
    };
    MenuScreens::customRace.isOpen = [] { return isOpen(); };
    MenuScreens::customRace.hide = [self] {
        if (CustomizeUIController* c = self.get()) c->hide();
    };
}

void CustomizeUIController::onEnable() {
    engine::Localization::changed().add(this, &CustomizeUIController::languageChanged);
}

void CustomizeUIController::onDisable() { engine::Localization::changed().removeAll(this); }

void CustomizeUIController::onDestroy() {
    unbindWidgets();
    if (_instance.peek() == this) _instance.clear();
    // If a newer panel has awoken meanwhile, the hooks are its own, and clearing them here would
    // cut it off from the other screens.
    if (hooksOwner_ != this) return;
    hooksOwner_ = nullptr;
    MenuScreens::customRace = {};
}

void CustomizeUIController::readStored() {
    DataController& d = data();
    isRacing = d.customizableModeIsRacing();
    weatherMode = d.customizableModeWeatherMode();
    trafficRate = d.customizableModeTrafficRate();
    trafficSpeed = d.customizableModeTrafficSpeed();
    trafficMobility = d.customizableModeTrafficMobility();
    policeRate = d.customizableModePoliceRate();
    raceMode = d.customizableModeRaceMode();
    raceDifficulty = d.customizableModeRaceDifficulty();
    raceDistance = d.customizableModeRaceDistance();
    racerCount = d.customizableModeRacerCount();
    raceTime = d.customizableModeRaceTime();
    laneType = d.selectedLaneType();
}

// Stored values outside a row's range take the nearest value of the row, so the prize and the
// race are worked out from what the player sees.
void CustomizeUIController::putOnWidgets() {
    trafficRate = place(trafficRateSlider, trafficRate);
    trafficSpeed = place(trafficSpeedSlider, trafficSpeed);
    trafficMobility = place(trafficMobilitySlider, trafficMobility);
    // Has to follow the three placements above: without traffic it sets speed and mobility to
    // zero, which placing the stored values afterwards would undo. The prize it works out on the
    // way is provisional, as awake recalculates it at the end.
    if (trafficRate <= 0) trafficRateChanged(trafficRate);
    // The field holds a share and the stepper whole police steps, hence the multiplication going
    // in and the division coming out. Were maxPolice 4, a stored 0.5 would show as step 2 and come
    // back as 0.5.
    policeRate = place(policeRateNumerator, policeRate * maxPolice) / maxPolice;
    raceDifficulty = place(raceDifficultySlider, raceDifficulty);
    raceDistance = place(raceDistanceSlider, raceDistance);
    racerCount = place(racerCountNumerator, racerCount);
    raceTime = place(raceTimeSlider, raceTime);
    if (engine::Toggle* t = oneWayRow.get()) t->setIsOnWithoutNotify(laneType == LaneType::Oneway);
    if (engine::Toggle* t = twoWayRow.get()) t->setIsOnWithoutNotify(laneType == LaneType::Twoway);
    const bool rain = weatherMode == "rain", snow = weatherMode == "snow";
    // Any stored text other than "rain" or "snow" shows as open weather.
    if (engine::Toggle* t = weatherOpen.get()) t->setIsOnWithoutNotify(!rain && !snow);
    if (engine::Toggle* t = weatherRain.get()) t->setIsOnWithoutNotify(rain);
    if (engine::Toggle* t = weatherSnow.get()) t->setIsOnWithoutNotify(snow);
    // Rows are matched by object name and case counts, so the children of modeList must be named
    // as modeName spells the modes, such as "nocrash".
    const std::string current = modeName();
    if (engine::GameObject* list = modeList.get())
        for (const auto& child : list->children())
            if (auto* t = child->GetComponent<engine::Toggle>()) t->setIsOnWithoutNotify(child->name == current);
}

void CustomizeUIController::bindWidgets() {
    auto slider = [this](const engine::Handle<engine::Slider>& s, void (CustomizeUIController::*handler)(float)) {
        if (engine::Slider* sl = s.get()) sl->onValueChanged.add(this, handler);
    };
    slider(trafficRateSlider, &CustomizeUIController::trafficRateChanged);
    slider(trafficSpeedSlider, &CustomizeUIController::trafficSpeedChanged);
    slider(trafficMobilitySlider, &CustomizeUIController::trafficMobilityChanged);
    slider(raceDifficultySlider, &CustomizeUIController::raceDifficultyChanged);
    slider(raceDistanceSlider, &CustomizeUIController::raceDistanceChanged);
    slider(raceTimeSlider, &CustomizeUIController::raceTimeChanged);
    if (Numerator* n = policeRateNumerator.get()) n->eventListener.add(this, &CustomizeUIController::policeRateChanged);
    if (Numerator* n = racerCountNumerator.get()) n->eventListener.add(this, &CustomizeUIController::racerCountChanged);
    // Only the one-way toggle is heard, since its on and off already tell the two lane types
    // apart.
    if (engine::Toggle* t = oneWayRow.get()) t->onValueChanged.add(this, &CustomizeUIController::laneModeChanged);
    auto named = [this](const engine::Handle<engine::Toggle>& t, const std::string& name,
                        void (CustomizeUIController::*handler)(const std::string&)) {
        engine::Toggle* toggle = t.get();
        if (!toggle) return;
        // Reacts only to switching on, so the toggle that goes off when another is picked does not
        // report its own name. A lambda carries no owner for removeAll to match, so its id is kept
        // in modeToggles_ for unbindWidgets; otherwise it could be called with a destroyed panel.
        const uint64_t id = toggle->onValueChanged.add([this, name, handler](bool on) {
            if (on) (this->*handler)(name);
        });
        modeToggles_.push_back({t, name, id});
    };
    named(weatherOpen, "open", &CustomizeUIController::weatherChanged);
    named(weatherRain, "rain", &CustomizeUIController::weatherChanged);
    named(weatherSnow, "snow", &CustomizeUIController::weatherChanged);
    if (engine::GameObject* list = modeList.get())
        for (const auto& child : list->children())
            if (auto* t = child->GetComponent<engine::Toggle>())
                named(engine::Handle<engine::Toggle>(t), child->name, &CustomizeUIController::raceModeChanged);
    if (engine::Button* b = modeSelectButton.get()) b->onClick.add(this, &CustomizeUIController::openModeSelect);
    if (engine::Button* b = startButton.get()) b->onClick.add(this, &CustomizeUIController::buttonStartClicked);
    if (engine::Button* b = closeButton.get()) b->onClick.add(this, &CustomizeUIController::buttonCloseClicked);
}

void CustomizeUIController::unbindWidgets() {
    for (const auto* s : {&trafficRateSlider, &trafficSpeedSlider, &trafficMobilitySlider, &raceDifficultySlider,
                          &raceDistanceSlider, &raceTimeSlider})
        if (engine::Slider* sl = s->get()) sl->onValueChanged.removeAll(this);
    for (const auto* n : {&policeRateNumerator, &racerCountNumerator})
        if (Numerator* stepper = n->get()) stepper->eventListener.removeAll(this);
    if (engine::Toggle* t = oneWayRow.get()) t->onValueChanged.removeAll(this);
    for (const ModeToggle& m : modeToggles_)
        if (engine::Toggle* t = m.toggle.get()) t->onValueChanged.remove(m.handler);
    modeToggles_.clear();
    for (const auto* b : {&modeSelectButton, &startButton, &closeButton})
        if (engine::Button* button = b->get()) button->onClick.removeAll(this);
}

bool CustomizeUIController::isOpen() {
    CustomizeUIController* c = instance();
    return c && c->container && c->container->activeSelf();
}

// The prize is worked out anew at each opening because it depends on the time of day in
// ApplicationData, which may have changed while the panel was hidden. If limitWeathers then drops
// a weather, the toggle's handler recalculates once more.
void CustomizeUIController::display() {
    ScreenParts::show(container, true);
    calculatePrize();
    limitWeathers();
}

void CustomizeUIController::hide() { ScreenParts::show(container, false); }

// Village and city allow no snow, desert neither rain nor snow, and other levels both. A weather
// that is not allowed is switched to open before its toggle is locked, so the player is not left
// with a choice that cannot be changed.
void CustomizeUIController::limitWeathers() {
    switch (ApplicationData::currentLevelType) {
        case LevelType::Village:
        case LevelType::City:
            if (isOn(weatherSnow)) switchOn(weatherOpen);
            setInteractable(weatherSnow, false);
            setInteractable(weatherRain, true);
            break;
        case LevelType::Desert:
            if (isOn(weatherRain) || isOn(weatherSnow)) switchOn(weatherOpen);
            setInteractable(weatherRain, false);
            setInteractable(weatherSnow, false);
            break;
        default:
            setInteractable(weatherRain, true);
            setInteractable(weatherSnow, true);
            break;
    }
}

// The name used for the rows, icons and translation keys: a race with RaceMode::NoCrash gives
// "nocrash". In free ride raceMode keeps the last race mode but is not looked at.
std::string CustomizeUIController::modeName() const {
    return isRacing ? MapRules::lowerName(enumName(raceMode)) : std::string(kFreeRide);
}

void CustomizeUIController::openModeSelect() {
    if (engine::GameObject* list = modeList.get()) list->SetActive(!list->activeSelf());
}

// Undoes what the previous mode left behind: the traffic sliders locked by NoTraffic, the
// difficulty locked by Timed and the shorter time range of Elimination. It leaves the free ride
// layout, from which raceModeChanged then departs, so it must run before the mode's own changes.
void CustomizeUIController::resetOptions() {
    for (const auto* s : {&trafficRateSlider, &trafficSpeedSlider, &trafficMobilitySlider, &raceDifficultySlider})
        setInteractable(*s, true);
    // Speed and mobility mean nothing without traffic.
    if (trafficRate <= 0) {
        setInteractable(trafficSpeedSlider, false);
        setInteractable(trafficMobilitySlider, false);
    }
    for (const auto* row : {&raceDifficultyRow, &raceRacerCountRow, &raceDistanceRow, &raceTimeRow})
        ScreenParts::show(*row, false);
    ScreenParts::show(laneSettings, true);
    ScreenParts::show(racingSettings, false);
    ScreenParts::setText(rightTitle, term("lanesettings"));
    if (engine::Slider* s = raceTimeSlider.get()) s->maxValue = kTimeSliderMax;
}

// Applies a mode from scratch, so it can be repeated for the current one, as awake and
// languageChanged do. Values a mode forces are not restored on leaving it: after NoTraffic the
// traffic rate stays at zero, and speed and mobility stay locked until the player raises it.
void CustomizeUIController::raceModeChanged(const std::string& name) {
    ScreenParts::show(modeList, false);
    resetOptions();
    const std::string lower = MapRules::lowerName(name);
    if (lower == kFreeRide) {
        isRacing = false;
        lockLanesForPolice();
    } else {
        const std::optional<RaceMode> parsed = parseEnum<RaceMode>(name);
        if (!parsed) {
            engine::Debug::LogWarning("CustomizeUIController: no race mode '" + name + "'; the mode stays " +
                                      enumName(raceMode));
            // The rows have already been reset by now, so the current mode is applied again to
            // bring its layout back. This ends only because modeName gives free ride or the name
            // of a real mode; a name that parseEnum refuses there would recurse without end.
            raceModeChanged(modeName());
            return;
        }
        isRacing = true;
        ScreenParts::show(laneSettings, false);
        ScreenParts::show(racingSettings, true);
        ScreenParts::setText(rightTitle, term("racesettings"));
        raceMode = *parsed;
        // Timed sets the field to 0 but leaves the stepper alone, so reading it back restores the
        // player's count when another race mode is picked.
        if (const Numerator* n = racerCountNumerator.get()) racerCount = n->value;
        // A timed race forces the difficulty; any other mode rides the difficulty its slider shows.
        if (const engine::Slider* s = raceDifficultySlider.get(); s && raceMode != RaceMode::Timed)
            raceDifficulty = s->value();
        switch (raceMode) {
            case RaceMode::NoTraffic:
                for (const auto* s : {&trafficRateSlider, &trafficSpeedSlider, &trafficMobilitySlider}) {
                    setInteractable(*s, false);
                    place(*s, 0);
                }
                // Set outright and not from what place answers, so the fields are zero even if a
                // slider's range starts higher.
                trafficRate = trafficSpeed = trafficMobility = 0;
                for (const auto* row : {&raceDifficultyRow, &raceRacerCountRow, &raceDistanceRow})
                    ScreenParts::show(*row, true);
                raceTime = 1;
                if (racerCount == 0) racerCount = 1;
                break;
            case RaceMode::Elimination:
                for (const auto* row : {&raceDifficultyRow, &raceRacerCountRow, &raceTimeRow})
                    ScreenParts::show(*row, true);
                // The range is shortened before the value is placed, so the slider, the field and
                // the prize agree on a time within the limit. resetOptions widens the range again
                // for the next mode.
                if (engine::Slider* s = raceTimeSlider.get()) s->maxValue = kEliminationTimeMax;
                if (raceTime > kEliminationTimeMax) raceTime = kEliminationTimeMax;
                raceTime = place(raceTimeSlider, raceTime);
                if (racerCount == 0) racerCount = 1;
                break;
            case RaceMode::Timed:
                for (const auto* row : {&raceDifficultyRow, &raceTimeRow, &raceDistanceRow})
                    ScreenParts::show(*row, true);
                // The locked slider rests in the middle while the field becomes 0, which makes the
                // difficulty factor of the prize 1. Placing without notice matters, as the handler
                // would write 0.5 into the field. The next race mode reads the slider and so
                // starts at 0.5.
                place(raceDifficultySlider, 0.5f);
                setInteractable(raceDifficultySlider, false);
                raceTime = place(raceTimeSlider, raceTime);
                racerCount = 0;
                raceDifficulty = 0;
                break;
            default:
                for (const auto* row : {&raceDifficultyRow, &raceRacerCountRow, &raceDistanceRow})
                    ScreenParts::show(*row, true);
                raceTime = 30;
                if (racerCount == 0) racerCount = 1;
                break;
        }
    }
    ScreenParts::setText(modeLabel, term("race_opt_" + lower));
    ScreenParts::setText(modeComment, term("race_comment_" + lower));
    // A mode without an entry in the order, or with an index past the end of modeIcons, keeps the
    // icon already shown.
    const auto* at = std::find(std::begin(kModeIconOrder), std::end(kModeIconOrder), lower);
    const size_t index = static_cast<size_t>(at - std::begin(kModeIconOrder));
    if (at != std::end(kModeIconOrder) && index < modeIcons.size())
        ScreenParts::setSpriteNative(modeIcon, modeIcons[index].path);
    // Called with the fields' own values to refresh the two labels, since modes set raceTime
    // directly and place does not run the handlers.
    raceDistanceChanged(raceDistance);
    raceTimeChanged(raceTime);
    calculatePrize();
}

void CustomizeUIController::laneModeChanged(bool isOneWay) {
    laneType = isOneWay ? LaneType::Oneway : LaneType::Twoway;
    calculatePrize();
}

void CustomizeUIController::weatherChanged(const std::string& weather) {
    weatherMode = weather;
    calculatePrize();
}

void CustomizeUIController::trafficRateChanged(float value) {
    trafficRate = value;
    const bool traffic = value > 0;
    // Placed without notice, so the handlers do not run and the fields are set here. The earlier
    // speed and mobility are lost: raising the rate again unlocks the sliders but leaves them
    // where they are.
    if (!traffic) {
        trafficSpeed = place(trafficSpeedSlider, 0);
        trafficMobility = place(trafficMobilitySlider, 0);
    }
    setInteractable(trafficSpeedSlider, traffic);
    setInteractable(trafficMobilitySlider, traffic);
    calculatePrize();
}

void CustomizeUIController::trafficSpeedChanged(float value) {
    trafficSpeed = value;
    calculatePrize();
}

void CustomizeUIController::trafficMobilityChanged(float value) {
    trafficMobility = value;
    calculatePrize();
}

void CustomizeUIController::raceDifficultyChanged(float value) {
    raceDifficulty = value;
    calculatePrize();
}

void CustomizeUIController::racerCountChanged(float value) {
    // A timed race has no racers; its stepper is hidden but still reports when it starts.
    if (!(isRacing && raceMode == RaceMode::Timed)) racerCount = value;
    calculatePrize();
}

void CustomizeUIController::policeRateChanged(float stepValue) {
    policeRate = stepValue / maxPolice;
    // A race hides the lane rows, so the lock waits; raceModeChanged applies it when the player
    // goes back to free ride.
    if (!isRacing) lockLanesForPolice();
    calculatePrize();
}

// The police ride one-way roads only.
void CustomizeUIController::lockLanesForPolice() {
    // The toggles change without notice, so laneType is set by hand and the caller must
    // recalculate the prize. When the police go back to zero only the lock is lifted, and the lane
    // stays one-way until the player changes it.
    if (policeRate > 0) {
        if (engine::Toggle* t = oneWayRow.get()) t->setIsOnWithoutNotify(true);
        if (engine::Toggle* t = twoWayRow.get()) t->setIsOnWithoutNotify(false);
        laneType = LaneType::Oneway;
        setInteractable(twoWayRow, false);
    } else {
        setInteractable(twoWayRow, true);
    }
}

void CustomizeUIController::raceDistanceChanged(float value) {
    raceDistance = value;
    // The label drops the fraction, but the field and the prize keep it: 7.9 reads "7 KM" and
    // counts as 7.9.
    ScreenParts::setText(raceDistanceLabel, std::to_string(static_cast<int64_t>(value)) + " KM");
    calculatePrize();
}

void CustomizeUIController::raceTimeChanged(float seconds) {
    raceTime = seconds;
    ScreenParts::setText(raceTimeLabel, timeToString(seconds));
    calculatePrize();
}

std::string CustomizeUIController::timeToString(float seconds) {
    // Negative and non-finite times read 00:00, and the cap keeps the conversion to an integer in
    // range. Hours are dropped by the remainder below: 3725 seconds is 62 minutes and 5 seconds
    // and gives "02:05".
    const double whole = std::isfinite(seconds) ? std::floor(std::max(0.0f, seconds)) : 0.0;
    const int64_t total = static_cast<int64_t>(std::min(whole, 1e12));
    char out[16];
    std::snprintf(out, sizeof out, "%02d:%02d", static_cast<int>((total / 60) % 60), static_cast<int>(total % 60));
    return out;
}

void CustomizeUIController::calculatePrize() {
    if (isRacing) calculateRacePrize();
    else calculateFreeRidePrize();
}

// A base per mode is scaled by the traffic, raised by racers and distance, then scaled by
// difficulty, police, time of day and weather. Normal with traffic rate 0.5, mobility 0.5 and
// speed 1 keeps its 3000; 4 racers add 2000 and distance 10 adds 1000, and difficulty 0.5 makes
// 6000 into 9000, with no police, by day and in open weather.
void CustomizeUIController::calculateRacePrize() {
    float base = 0;
    switch (raceMode) {
        case RaceMode::Normal: base = 3000.0f; break;
        case RaceMode::NoNitro: base = 4000.0f; break;
        case RaceMode::NoCrash: base = 5000.0f; break;
        case RaceMode::Elimination: base = raceTime * 0.01f * 6000.0f; break;
        // A longer time limit pays less: at distance 10 the first part is 7000, which 90 seconds
        // multiplies by 1.3 to 9100 and 225 seconds by 1.0. The factor reaches zero at 675
        // seconds.
        case RaceMode::Timed: base = (raceDistance / 10.0f * 1000.0f + 6000.0f) * (raceTime / -450.0f + 1.5f); break;
        default: base = 0; break;
    }
    // NoTraffic keeps this flat amount, as the traffic factors would scale a base of 0.
    float p = 5000.0f;
    if (raceMode != RaceMode::NoTraffic)
        p = base * (trafficRate + 0.5f) * (trafficMobility * 0.1f + 0.95f) * (1.5f - trafficSpeed * 0.5f);
    // Timed is left out because its base already counts the distance and it has no racers.
    if (raceMode != RaceMode::Timed) p = p + racerCount * 500.0f + raceDistance / 10.0f * 1000.0f;
    p = p * (raceDifficulty + 1.0f) * (policeRate * 0.1f + 1.0f);
    if (ApplicationData::currentWeatherType == WeatherType::Evening) p *= 1.1f;
    if (ApplicationData::currentWeatherType == WeatherType::Night) p *= 1.2f;
    if (weatherMode == "rain") p *= 1.1f;
    if (weatherMode == "snow") p *= 1.2f;
    // Converting a float outside the range of int32_t is undefined, so the prize is clamped first,
    // and a non-finite one becomes 0.
    prizeCoin = std::isfinite(p) ? static_cast<int32_t>(std::clamp(p, -2.0e9f, 2.0e9f)) : 0;
    ScreenParts::setText(prizeText, "N" + std::to_string(prizeCoin) + "C");
    ScreenParts::setText(prizeTitle, term("bigprize"));
}

// Here the result is a multiplier, not a sum of coins. Traffic rate 1, speed 1 and mobility 0 give
// 1.5, and a police share of 0.5 on a one-way road makes it 2.0. Unlike in a race, police, rain
// and snow are added, so they count even without traffic; evening and night then scale the whole.
void CustomizeUIController::calculateFreeRidePrize() {
    float m = trafficRate * 1.5f * (1.25f - trafficSpeed * 0.25f) * (trafficMobility * 0.25f + 1.0f);
    if (laneType == LaneType::Twoway) m *= 1.1f;
    m = m + policeRate;
    if (weatherMode == "rain") m += 0.1f;
    if (weatherMode == "snow") m += 0.2f;
    if (ApplicationData::currentWeatherType == WeatherType::Evening) m *= 1.1f;
    if (ApplicationData::currentWeatherType == WeatherType::Night) m *= 1.2f;
    // The multiplier is kept in hundredths, so 2.0 is stored as 200.
    prizeCoin = static_cast<int32_t>(m * 100.0f);
    ScreenParts::setText(prizeText, engine::Culture::fixed(m, 2) + "c");
    ScreenParts::setText(prizeTitle, term("gainmultiplier"));
}

int32_t CustomizeUIController::maxRacers(const RacingController* races) {
    const int32_t count = races ? static_cast<int32_t>(races->racers.size()) : 0;
    return std::max(0, count - 2);
}

// Picks n neighbours from the list, starting further along the higher the difficulty. With 12
// entries, 4 racers and difficulty 0.5, span is 6 and start 3, so entries 4 to 7 are taken;
// difficulty 0 takes 1 to 4 and difficulty 1 takes 7 to 10. The first and last entries are never
// picked, and a list of two or fewer gives no racers.
std::vector<RacerLabels> CustomizeUIController::pickRacers(const std::vector<RacerLabels>& list, float racerCount,
                                                           float difficulty) {
    const int32_t size = static_cast<int32_t>(list.size());
    const int32_t most = std::max(0, size - 2);
    // Bounded before the conversion, since a huge or non-finite float has no valid int32_t value.
    const float wanted = std::isfinite(racerCount) ? std::clamp(racerCount, 0.0f, 1.0e6f) : 0.0f;
    const int32_t n = std::min(static_cast<int32_t>(wanted), most);
    const int32_t span = std::max(0, size - n - 2);
    const float share = std::isfinite(difficulty) ? std::clamp(difficulty, 0.0f, 1.0f) : 0.0f;
    const int32_t start = std::clamp(static_cast<int32_t>(std::floor(share * static_cast<float>(span))), 0, span);
    std::vector<RacerLabels> racers;
    for (int32_t k = 0; k < n; ++k) racers.push_back(list[static_cast<size_t>(start + 1 + k)]);
    return racers;
}

RaceData CustomizeUIController::customizedRace(RacingController* races) const {
    DataController& d = data();
    RaceData race;
    race.id = 1;
    race.racingType = RacingType::Customized;
    race.bonusType = RaceBonusType::None;
    race.raceMode = raceMode;
    race.weatherType = d.getSelectedWeatherForLevel(d.selectedLevel());
    // Rain and snow come from the store and not from weatherMode, so saveValues has to write the
    // weather before it calls this.
    const std::string stored = d.customizableModeWeatherMode();
    race.rain = stored == "rain";
    race.snow = stored == "snow";
    race.difficulty = raceDifficulty;
    race.policeRate = policeRate;
    race.time = std::floor(raceTime);
    race.trafficMobility = trafficMobility;
    race.trafficRate = trafficRate;
    // The number on the slider counts kilometres or miles by the player's unit, and the race gets
    // metres: 5 becomes 5000 or about 8047.
    race.distance = raceDistance * (d.speedUnitKMH() ? kMetresPerKm : kMetresPerMile);
    if (races) {
        std::vector<RacerLabels> list;
        for (const RacerData& r : races->racers) list.push_back(r.label);
        race.racers = pickRacers(list, racerCount, raceDifficulty);
    }
    race.prizeCoin = prizeCoin;
    // Integer division drops the remainder, so 9005 coins give 900 XP.
    race.prizeXP = prizeCoin / 10;
    return race;
}

void CustomizeUIController::saveValues() {
    DataController& d = data();
    ApplicationData::currentGameType = GameType::Customizable;
    d.setSelectedGameType(GameType::Customizable);
    d.setCustomizableModeIsRacing(isRacing);
    d.setCustomizableModeWeatherMode(weatherMode);
    d.setCustomizableModeTrafficRate(trafficRate);
    d.setCustomizableModeTrafficSpeed(trafficSpeed);
    d.setCustomizableModeTrafficMobility(trafficMobility);
    d.setCustomizableModePoliceRate(policeRate);
    d.setCustomizableModeRaceMode(raceMode);
    d.setCustomizableModeRaceDifficulty(raceDifficulty);
    d.setCustomizableModeRaceDistance(raceDistance);
    d.setCustomizableModeRacerCount(racerCount);
    d.setCustomizableModeRaceTime(std::floor(raceTime));
    d.setSelectedLaneType(laneType);
    // The settings are stored by now, so without a catalogue they are still kept and only the race
    // is not built.
    RacingController* races = RacingController::instance();
    if (!races) {
        engine::Debug::LogWarning("CustomizeUIController: no race catalogue; the custom race is not built");
        return;
    }
    races->currentRacingType = RacingType::Customized;
    races->customizedRace = customizedRace(races);
}

void CustomizeUIController::buttonStartClicked() {
    // Comes first because it builds the race from the fields, and the scene loaded at the end has
    // to find it ready.
    saveValues();
    hide();
    MapShell::hideMainPanel();
    MapShell::hideTopBar();
    LoadingController::display(isRacing, false);
    MenuSoundController::stopMenuMusic();
    DataController& d = data();
    d.setCustomizableModeTried(true);
    d.setShouldDisplayTrainerForCustomizableMode(false);
    ApplicationData::currentGameType = GameType::Customizable;
    d.setSelectedGameType(GameType::Customizable);
    ApplicationData::currentLevelType = static_cast<LevelType>(engine::Random::Range(0, kRaceMaps));
    engine::SceneManager::LoadScene(kRaceScene);
}

void CustomizeUIController::buttonCloseClicked() {
    playMenuSound(AudioType::UI_BACK);
    saveValues();
    hide();
}

// The texts were translated when they were set, so the current mode is applied again to fetch them
// in the new language. This also closes an open mode list.
void CustomizeUIController::languageChanged(const std::string&) {
    raceModeChanged(modeName());
    calculatePrize();
}
