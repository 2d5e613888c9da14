/*
 * Locks, spreads and introduces the mode buttons of the main menu. awake() settles the unlock
 * levels and the colours once; each onEnable() then compares those levels with the player's level
 * and places the buttons for the current screen shape. The same unlock levels decide the lock, the
 * coach's hint and the number in the popup, so a change to one reaches all three. Taps on a lock
 * arrive either through the handlers bound in bindLocks() or through tapLockOver(), and both end
 * in buttonLockClicked(), which finds the level by the name of the lock's parent object.
 */
#include "menus/MainMenuController.h"

#include <string>

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "core/GetChild.h"
#include "menus/MenuController.h"
#include "menus/MenuScreens.h"
#include "menus/PopupController.h"
#include "menus/TrainerController.h"
#include "platform/Camera.h"
#include "platform/Device.h"
#include "platform/Engine.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/UI.h"
#include "services/Analytics.h"

VANTORIA_REGISTER_COMPONENT(MainMenuController);

namespace {
// Runs at program start to register the cleanup; the value itself is not used.
const bool kResetHooked = [] {
    engine::Engine::beforeReset().add([] { MainMenuController::resetStatics(); });
    return true;
}();

// The buttons' horizontal offsets at the base aspect ratio.
constexpr float kRacesOffset = -400;
constexpr float kOnlineRacesOffset = 390;
constexpr float kCustomRaceOffset = -110;
constexpr float kDailyRacesOffset = 110;
constexpr float kFreeRideOffset = -270;
constexpr float kPoliceOffset = 270;
constexpr float kMissionsOffset = 7.56f;
constexpr float kCoachRadius = 60;

// Only the horizontal place changes, so the height set in the scene is kept. An object without a
// RectTransform is moved by its local position instead.
void placeAcross(engine::GameObject* button, float x) {
    if (!button) return;
    if (auto* rt = button->GetComponent<engine::RectTransform>()) rt->anchoredPosition.x = x;
    else {
        engine::Vector3 p = button->transform().localPosition();
        p.x = x;
        button->transform().setLocalPosition(p);
    }
}

// The search goes on behind the inserted text, so a replacement that itself contains the pattern
// is not replaced again. The pattern must not be empty.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}
}  // namespace

void MainMenuController::resetStatics() {
    hooksOwner_ = nullptr;
    _instance.clear();
}

void MainMenuController::readFields(engine::FieldReader& r) {
    r.read("lockableButtons", lockableButtons);
    r.read("btnRaces", btnRaces);
    r.read("btnOnlineRaces", btnOnlineRaces);
    r.read("btnCustomRace", btnCustomRace);
    r.read("btnDailyRaces", btnDailyRaces);
    r.read("btnFreeRide", btnFreeRide);
    r.read("btnPolice", btnPolice);
    r.read("btnMissions", btnMissions);
    r.read("caseOpenIcon", caseOpenIcon);
    r.read("cam", cam);
    r.read("garageBG", garageBG);
    r.read("mapGarage", mapGarage);
    r.read("abGaragaBgOrange", abGaragaBgOrange);
    r.read("abGarageBgGray", abGarageBgGray);
    r.read("abMapGarageBgOrange", abMapGarageBgOrange);
    r.read("abMapGarageBgGray", abMapGarageBgGray);
    r.read("missionsModeUnlockLevel", missionsModeUnlockLevel);
    r.read("policeModeUnlockLevel", policeModeUnlockLevel);
    r.read("freeModeUnlockLevel", freeModeUnlockLevel);
    r.read("onlineModeUnlockLevel", onlineModeUnlockLevel);
    r.read("dailyRaceModeUnlockLevel", dailyRaceModeUnlockLevel);
    r.read("customModeUnlockLevel", customModeUnlockLevel);
}

void MainMenuController::awake() {
    _instance.set(this);
    // Decided before the first showing, so the locks are right the first time they are seen.
    if (ApplicationData::GetFirstLaunchBuildVersionIntValue() <= kOpenModesUpToVersion) {
        // Level 0 passes every "level >= unlock level" test in applyLocks() and startCoach(),
        // which opens the modes without a special case there. The limit is inclusive: first launch
        // version 144 gets this, 145 keeps the levels read from the scene.
        missionsModeUnlockLevel = policeModeUnlockLevel = freeModeUnlockLevel = 0;
        onlineModeUnlockLevel = dailyRaceModeUnlockLevel = customModeUnlockLevel = 0;
    }
    // Group 1 gets the orange look; any other answer falls back to gray.
    const bool orange = Kestrona::Analytics::Analytics::GetGroupForABTest("mainMenuButtonColors") == 1;
    if (engine::Image* bg = garageBG.get()) bg->sprite = orange ? abGaragaBgOrange : abGarageBgGray;
    if (engine::Image* bg = mapGarage.get()) {
        bg->sprite = orange ? abMapGarageBgOrange : abMapGarageBgGray;
        // White leaves the sprite's own colours as they are, so only the orange variant is tinted.
        bg->color = orange ? engine::Color{232 / 255.0f, 147 / 255.0f, 27 / 255.0f, 1} : engine::Color::white();
    }
    // Bound here and not in onEnable(), which runs at every showing and would add a further
    // handler each time.
    bindLocks(true);

    hooksOwner_ = this;
    engine::Handle<MainMenuController> self(this);
    // The button is looked up at each call through a handle, so a call after the menu is gone, or
    // without a missions button, does nothing.
    MenuScreens::setMissionsButtonInteractable = [self](bool interactable) {
        MainMenuController* menu = self.get();
        engine::GameObject* missions = menu ? menu->btnMissions.get() : nullptr;
        if (auto* b = missions ? missions->GetComponent<engine::Button>() : nullptr) b->interactable = interactable;
    };
}

void MainMenuController::onDestroy() {
    // The lock handlers capture a raw this and must leave the buttons before the object goes.
    bindLocks(false);
    if (_instance.peek() == this) _instance.clear();
    // A menu that woke later has taken over the hook, and clearing it here would cut that one off.
    if (hooksOwner_ != this) return;
    hooksOwner_ = nullptr;
    MenuScreens::setMissionsButtonInteractable = nullptr;
}

// Keeps each tap button with the id of its handler so that exactly these handlers can be removed
// again. Binding does not unbind first: two calls with true in a row would open the popup twice
// for one tap.
void MainMenuController::bindLocks(bool bind) {
    if (!bind) {
        for (auto& [button, id] : lockHandlers_)
            if (engine::Button* b = button.get()) b->onClick.remove(id);
        lockHandlers_.clear();
        return;
    }
    // btnRaces is left out because that mode has no unlock level.
    for (const auto* mode : {&btnOnlineRaces, &btnCustomRace, &btnDailyRaces, &btnFreeRide, &btnPolice, &btnMissions}) {
        engine::GameObject* button = mode->get();
        engine::Transform* lock = button ? button->transform().Find("Lock") : nullptr;
        auto* tap = lock ? lock->gameObject()->GetComponent<engine::Button>() : nullptr;
        if (!tap) continue;
        engine::Handle<engine::GameObject> lockObject(lock->gameObject());
        lockHandlers_.emplace_back(tap, tap->onClick.add([this, lockObject] { buttonLockClicked(lockObject.get()); }));
    }
}

void MainMenuController::onEnable() {
    // Repeated at every showing, so a mode reached since the last one loses its lock now.
    applyLocks();
    layOut();
    // Enabled while the scene is still being woken, the coach step waits for the first frame, so
    // the order of the objects in the scene never decides whether the hint shows.
    if (started_) startCoach();
}

void MainMenuController::start() {
    // On the first showing onEnable() finds this still false and skips the coach, and the step
    // runs here; from the second showing on, onEnable() runs it itself.
    started_ = true;
    startCoach();
}

// A button without a "Lock" child is left untouched. The number is written only while the lock
// shows.
void MainMenuController::SetMenuButtonState(engine::GameObject* button, bool state, int32_t lockLevel) {
    engine::GameObject* lock = button ? GetChild::Object(button, "Lock") : nullptr;
    if (!lock) return;
    lock->SetActive(!state);
    if (!state)
        if (engine::Text* text = GetChild::Text(lock, "Text")) text->text = std::to_string(lockLevel);
}

void MainMenuController::applyLocks() {
    // The level is compared as a fraction: with an unlock level of 3, 2.9 stays locked and 3.0
    // opens.
    const float level = DataController::instance()->level();
    SetMenuButtonState(btnMissions.get(), level >= missionsModeUnlockLevel, missionsModeUnlockLevel);
    SetMenuButtonState(btnPolice.get(), level >= policeModeUnlockLevel, policeModeUnlockLevel);
    SetMenuButtonState(btnDailyRaces.get(), level >= dailyRaceModeUnlockLevel, dailyRaceModeUnlockLevel);
    SetMenuButtonState(btnFreeRide.get(), level >= freeModeUnlockLevel, freeModeUnlockLevel);
    SetMenuButtonState(btnOnlineRaces.get(), level >= onlineModeUnlockLevel, onlineModeUnlockLevel);
    SetMenuButtonState(btnCustomRace.get(), level >= customModeUnlockLevel, customModeUnlockLevel);
}

// Offsets grow in proportion to the aspect ratio: a base of 390 stays 390 at 1.77 and becomes
// about 441 at 2.0, while -400 becomes about -452.
float MainMenuController::buttonOffset(float baseOffset, float aspect) { return aspect * baseOffset / kBaseAspect; }

void MainMenuController::layOut() {
    const engine::SystemInfo& si = engine::SystemInfo::current();
    // Without a height there is no aspect ratio; the buttons keep their places.
    if (si.screenHeight <= 0) return;
    const float aspect = static_cast<float>(si.screenWidth) / static_cast<float>(si.screenHeight);
    const std::pair<const engine::Handle<engine::GameObject>*, float> places[] = {
        {&btnRaces, kRacesOffset},       {&btnOnlineRaces, kOnlineRacesOffset}, {&btnCustomRace, kCustomRaceOffset},
        {&btnDailyRaces, kDailyRacesOffset}, {&btnFreeRide, kFreeRideOffset}, {&btnPolice, kPoliceOffset},
        {&btnMissions, kMissionsOffset}};
    for (const auto& [button, base] : places) placeAcross(button->get(), buttonOffset(base, aspect));
}

void MainMenuController::startCoach() {
    // The menu object can be enabled while another screen is the current one, and then no hint is
    // given.
    if (MenuController::menuState != MenuState::PLAYNOWSCREEN) return;
    // The first run's greeting may already be speaking; a mode hint does not cut it off.
    if (TrainerController::isOpen()) return;
    DataController& data = *DataController::instance();
    const float level = data.level();
    auto coach = [](int32_t occasion, engine::GameObject* target) {
        MenuScreens::call(MenuScreens::displayCoach, "coach", occasion, target, kCoachRadius, true, 0.0f);
    };
    // At most one hint is given per showing, and the order of the branches is the priority. With
    // all flags set and a level of 14, the case hint comes first once four plays are reached,
    // before that the free mode hint. The flags are only read here, so a later branch gets its
    // turn when the earlier flags have been cleared elsewhere.
    if (data.shouldDisplayTrainerForCaseOpen() && DataController::playCount() >= 4) {
        engine::Image* icon = caseOpenIcon.get();
        coach(kCoachCaseOpen, icon ? icon->gameObject() : nullptr);
    } else if (data.shouldDisplayTrainerForFreeMode() && level >= freeModeUnlockLevel) {
        coach(kCoachFreeMode, btnFreeRide.get());
    } else if (data.shouldDisplayTrainerForCustomizableMode() && level >= customModeUnlockLevel) {
        coach(kCoachCustomizableMode, btnCustomRace.get());
    } else if (data.shouldDisplayTrainerForPoliceMode() && level >= policeModeUnlockLevel) {
        coach(kCoachPoliceMode, btnPolice.get());
    }
}

// The names must equal those of the scene's objects to the letter; a renamed button would make its
// popup quote level 0.
int32_t MainMenuController::unlockLevelFor(const std::string& buttonName) const {
    if (buttonName == "BtnMissions") return missionsModeUnlockLevel;
    if (buttonName == "BtnDailyRaces") return dailyRaceModeUnlockLevel;
    if (buttonName == "BtnPolice") return policeModeUnlockLevel;
    if (buttonName == "BtnCustomRace") return customModeUnlockLevel;
    if (buttonName == "BtnOnlineRaces") return onlineModeUnlockLevel;
    if (buttonName == "BtnFreeRide") return freeModeUnlockLevel;
    return 0;
}

bool MainMenuController::tapLockOver(engine::GameObject* button) {
    engine::GameObject* lock = button ? GetChild::Object(button, "Lock") : nullptr;
    // A hidden lock means that applyLocks() found the mode open, so the caller may go on with the
    // button's own action.
    if (!lock || !lock->activeSelf()) return false;
    if (MainMenuController* menu = instance()) menu->buttonLockClicked(lock);
    return true;
}

// The lock's parent is the mode's button and its name selects the level; "BtnPolice" with its
// default gives 5, which replaces "{0}" in the translated sentence.
void MainMenuController::buttonLockClicked(engine::GameObject* modeLock) {
    engine::GameObject* button = modeLock ? modeLock->parent() : nullptr;
    const int32_t level = unlockLevelFor(button ? button->name : std::string());
    PopupController::display(engine::Localization::translate("warning"),
                             replaceAll(engine::Localization::translate("reachtounlockmode"), "{0}", std::to_string(level)));
    PopupController::addButton(engine::Localization::translate("ok"), nullptr, PopupButtonColor::YELLOW);
}
