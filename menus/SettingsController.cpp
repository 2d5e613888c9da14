/*
 * Connects the settings widgets to the player data store. awake builds the tables between option
 * names and stored values, fills the widgets, subscribes the change handlers and publishes the
 * hooks through which the screen is opened, queried and hidden from outside. Data then flows two
 * ways: refill copies stored values to the widgets while refilling_ keeps the handlers silent, and
 * a handler translates a widget's new value and stores or applies it. display works on the
 * instance registered in start; hide, disabling and destruction end the cloud listening that
 * opening began.
 */
#include "menus/SettingsController.h"

#include <algorithm>

#include "core/DataController.h"
#include "core/MenuSoundController.h"
#include "menus/MenuController.h"
#include "menus/MenuScreens.h"
#include "menus/MenuSound.h"
#include "menus/MenuWidgets.h"
#include "menus/PopupController.h"
#include "menus/SelectBox.h"
#include "platform/Engine.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/Screen.h"
#include "platform/UI.h"
#include "race/RaceHooks.h"
#include "race_ui/MissionsManager.h"

VANTORIA_REGISTER_COMPONENT(SettingsController);

namespace {
// Registered during static initialisation, so the statics are cleared before an engine reset
// without a controller having to exist; the constant only gives the initialiser something to set.
const bool kResetHooked = [] {
    engine::Engine::beforeReset().add([] { SettingsController::resetStatics(); });
    return true;
}();

constexpr const char* kNativeNameTerm = "nativelanguages";

// Dereferenced unchecked: the data store must exist before the first controller wakes, because
// awake already calls refill.
DataController& data() { return *DataController::instance(); }

std::string term(const std::string& key) { return engine::Localization::translate(key); }

// The menu scene's shell keeps the menu state; the race scene has none, and there the race's
// own in-game flag answers.
bool inRace() {
    if (MenuController::instance()) return MenuController::menuState == MenuState::INGAME;
    return RaceHooks::menuStateInGame();
}

// Levels of 0 and below get 200, 1 gets 250, and 2 and above get 500, so high and ultra share one
// limit.
int shaderDetailFor(int32_t quality) {
    if (quality <= 0) return 200;
    if (quality == 1) return 250;
    return 500;
}

// Returns a pointer into the map, or null for an unknown key; unlike operator[] it adds no entry.
// The pointer holds as long as the entry stays in the map.
template <typename Map>
const typename Map::mapped_type* lookup(const Map& map, const typename Map::key_type& key) {
    auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

// If two keys shared a value, the later key in map order would win, so a table needs distinct
// values to be readable both ways.
template <typename To, typename From>
void invert(const std::map<From, To>& from, std::map<To, From>& to) {
    to.clear();
    for (const auto& [k, v] : from) to[v] = k;
}

void setShown(engine::Component* c, bool shown) {
    if (c && c->gameObject()) c->gameObject()->SetActive(shown);
}
}  // namespace

void SettingsController::resetStatics() {
    hooksOwner_ = nullptr;
    _instance.clear();
}

void SettingsController::readFields(engine::FieldReader& r) {
    r.read("container", container);
    r.read("resetButton", resetButton);
    r.read("saveButton", saveButton);
    r.read("closeButton", closeButton);
    r.read("sfxToggle", sfxToggle);
    r.read("musicToggle", musicToggle);
    r.read("speedUnitKMHToggle", speedUnitKMHToggle);
    r.read("speedUnitMPHToggle", speedUnitMPHToggle);
    r.read("trafficDirRightToggle", trafficDirRightToggle);
    r.read("trafficDirLeftToggle", trafficDirLeftToggle);
    r.read("controlList", controlList);
    r.read("accelerationList", accelerationList);
    r.read("qualityList", qualityList);
    r.read("languageList", languageList);
    r.read("sensitivitySlider", sensitivitySlider);
}

// The order matters: the tables feed both setOptions and refill, the language list needs its
// options before refill can pick one, and the handlers are subscribed after that first fill.
// setOptions sets the list up itself, so the list need not have woken yet.
void SettingsController::awake() {
    buildTables();
    if (SelectBox* list = languageList.get()) list->setOptions(nativeLanguages);
    engine::Debug::Log(" Dil " + engine::Localization::current());
    refill();
    bindWidgets();
    fillHooks();
}

void SettingsController::start() {
    // Until a controller has registered here, isOpen answers false and display only logs a
    // warning.
    _instance.set(this);
    updateButtons();
}

// The component can be disabled without hide having run, so listening is ended here too.
void SettingsController::onDisable() { cloud_.stopListening(); }

void SettingsController::onDestroy() {
    unbindWidgets();
    cloud_.stopListening();
    // Another controller may already have registered itself; its instance slot and its hooks must
    // survive the destruction of this one.
    if (_instance.peek() == this) _instance.clear();
    if (hooksOwner_ != this) return;
    hooksOwner_ = nullptr;
    MenuScreens::settings = {};
    RaceHooks::displaySettings = nullptr;
    RaceHooks::isSettingsOpen = nullptr;
    RaceHooks::hideSettings = nullptr;
}

void SettingsController::buildTables() {
    stringToControlModes = {{"gyro", ControlMode::GYRO},
                            {"buttons", ControlMode::BUTTONS},
                            {"wheel", ControlMode::STEERING_WHEEL},
                            {"joystick", ControlMode::JOYSTICK}};
    stringToAccelerationModes = {{"manuel", AccelerationMode::MANUEL}, {"auto", AccelerationMode::AUTO}};
    stringToCameraModes = {
        {"top", CameraMode::TOP}, {"helmet", CameraMode::FRONT}, {"hood", CameraMode::HOOD}, {"back", CameraMode::BACK}};

    // Each language's own name is read in that language without making it current, so the open
    // screens are not told of a change that never happened.
    std::vector<std::string> codes = engine::Localization::languages();
    // Sorted so that the order of the list does not depend on the order in which the languages are
    // reported.
    std::sort(codes.begin(), codes.end());
    stringToLanguageCodes.clear();
    nativeLanguages.clear();
    nativeLanguageKeys.clear();
    for (const std::string& code : codes) {
        // Each code maps to itself; languageChanged uses this table as its set of valid codes.
        stringToLanguageCodes[code] = code;
        const std::string own = engine::Localization::translate(kNativeNameTerm, code);
        nativeLanguages.push_back(own);
        // One map holds both directions: for a code de named Deutsch it has de to Deutsch, which
        // refill reads, and Deutsch to de, which languageChanged reads.
        nativeLanguageKeys[code] = own;
        nativeLanguageKeys[own] = code;
    }

    stringToQuality = {{"low", 0}, {"medium", 1}, {"high", 2}, {"ultra", 3}};
    invert(stringToControlModes, controlModesToString);
    invert(stringToAccelerationModes, accelerationModesToString);
    invert(stringToCameraModes, cameraModesToString);
    invert(stringToQuality, qualityToString);
    invert(stringToLanguageCodes, languageCodesToString);
}

void SettingsController::bindWidgets() {
    if (Checkbox* c = sfxToggle.get()) c->eventListener.add(this, &SettingsController::sfxChanged);
    if (Checkbox* c = musicToggle.get()) c->eventListener.add(this, &SettingsController::musicChanged);
    if (engine::Slider* s = sensitivitySlider.get())
        s->onValueChanged.add(this, &SettingsController::sensitivityChanged);
    // The second toggle of each pair turns the first off through their group, which reports it.
    if (engine::Toggle* t = speedUnitKMHToggle.get()) t->onValueChanged.add(this, &SettingsController::speedUnitChanged);
    if (engine::Toggle* t = trafficDirRightToggle.get())
        t->onValueChanged.add(this, &SettingsController::trafficDirChanged);
    if (SelectBox* l = controlList.get()) l->eventListener.add(this, &SettingsController::controlChanged);
    if (SelectBox* l = accelerationList.get()) l->eventListener.add(this, &SettingsController::accelerationChanged);
    if (SelectBox* l = qualityList.get()) l->eventListener.add(this, &SettingsController::qualityChanged);
    if (SelectBox* l = languageList.get()) l->eventListener.add(this, &SettingsController::languageChanged);
    if (engine::Button* b = resetButton.get()) b->onClick.add(this, &SettingsController::buttonResetGameClicked);
    if (engine::Button* b = saveButton.get()) b->onClick.add(this, &SettingsController::buttonSaveGameClicked);
    if (engine::Button* b = closeButton.get()) b->onClick.add(this, &SettingsController::buttonCloseClicked);
}

// Mirrors bindWidgets: a subscription added there needs its removal here, or a widget that
// outlives the controller would keep it as a listener.
void SettingsController::unbindWidgets() {
    if (Checkbox* c = sfxToggle.get()) c->eventListener.removeAll(this);
    if (Checkbox* c = musicToggle.get()) c->eventListener.removeAll(this);
    if (engine::Slider* s = sensitivitySlider.get()) s->onValueChanged.removeAll(this);
    if (engine::Toggle* t = speedUnitKMHToggle.get()) t->onValueChanged.removeAll(this);
    if (engine::Toggle* t = trafficDirRightToggle.get()) t->onValueChanged.removeAll(this);
    for (const auto* list : {&controlList, &accelerationList, &qualityList, &languageList})
        if (SelectBox* l = list->get()) l->eventListener.removeAll(this);
    for (const auto* button : {&resetButton, &saveButton, &closeButton})
        if (engine::Button* b = button->get()) b->onClick.removeAll(this);
}

void SettingsController::fillHooks() {
    hooksOwner_ = this;
    // The hide hooks hold a handle, so a call after this controller is gone finds null and does
    // nothing; the other hooks look the instance up at each call.
    engine::Handle<SettingsController> self(this);
    auto hideIt = [self] {
        if (SettingsController* s = self.get()) s->hide();
    };
    MenuScreens::settings.display = [] { display(); };
    MenuScreens::settings.isOpen = [] { return isOpen(); };
    MenuScreens::settings.hide = hideIt;
    RaceHooks::displaySettings = [] { display(); };
    RaceHooks::isSettingsOpen = [] { return isOpen(); };
    RaceHooks::hideSettings = hideIt;
}

// Reads the container's own active flag, which hide and displayAtEndOfFrame set; without a
// registered screen or a container the answer is false.
bool SettingsController::isOpen() {
    SettingsController* s = instance();
    return s && s->container && s->container->activeSelf();
}

void SettingsController::display() {
    SettingsController* s = instance();
    if (!s) {
        engine::Debug::LogWarning("SettingsController: no settings screen in this scene");
        return;
    }
    // A closed screen is still closed when display returns; isOpen turns true once the routine has
    // passed the end of the frame.
    s->startRoutine(s->displayAtEndOfFrame());
}

engine::Routine SettingsController::displayAtEndOfFrame() {
    co_await engine::WaitForEndOfFrame{};
    // Settled before the container shows, since the menu state can have changed since start or the
    // last opening.
    updateButtons();
    if (engine::GameObject* c = container.get()) c->SetActive(true);
    // Read afresh on each opening, so that changes made to the store while the screen was closed
    // appear.
    refill();
    cloud_.listen();
}

void SettingsController::hide() {
    if (engine::GameObject* c = container.get()) c->SetActive(false);
    // An opened SelectBox has moved its list and tap catcher up under the canvas, so hiding the
    // container alone could leave them on the screen.
    for (const auto* list : {&controlList, &accelerationList, &qualityList, &languageList})
        if (SelectBox* l = list->get()) l->close();
    cloud_.stopListening();
}

void SettingsController::buttonCloseClicked() {
    playMenuSound(AudioType::UI_CLICK);
    hide();
}

void SettingsController::updateButtons() {
    const bool shown = !inRace();
    setShown(resetButton.get(), shown);
    setShown(saveButton.get(), shown);
}

// SelectBox::setValue raises the same event as a tap, so without the flag a mere refresh would run
// the change handlers. The slider and the paired toggles are set by calls that do not notify. A
// stored value with no name in its table leaves that list as it was.
void SettingsController::refill() {
    refilling_ = true;
    DataController& d = data();
    // A volume above 0 shows as on. The handler writes only 0 or 1, so a stored 0.4 shows as on
    // and stays 0.4 until the box is used.
    if (Checkbox* c = sfxToggle.get()) c->setIsChecked(d.sfxVolume() > 0);
    if (Checkbox* c = musicToggle.get()) c->setIsChecked(d.musicVolume() > 0);
    if (engine::Slider* s = sensitivitySlider.get()) s->setValueWithoutNotify(d.sensitivity());
    if (const std::string* name = lookup(controlModesToString, d.controlMode()))
        if (SelectBox* l = controlList.get()) l->setValue(*name);
    if (const std::string* name = lookup(accelerationModesToString, d.accelerationMode()))
        if (SelectBox* l = accelerationList.get()) l->setValue(*name);
    // The options of this list are the languages' own names, so the current code is turned into
    // its name first.
    if (const std::string* own = lookup(nativeLanguageKeys, engine::Localization::current()))
        if (SelectBox* l = languageList.get()) l->setValue(*own);
    if (const std::string* name = lookup(qualityToString, d.qualityLevel()))
        if (SelectBox* l = qualityList.get()) l->setValue(*name);
    const bool kmh = d.speedUnitKMH();
    if (engine::Toggle* t = speedUnitKMHToggle.get()) t->setIsOnWithoutNotify(kmh);
    if (engine::Toggle* t = speedUnitMPHToggle.get()) t->setIsOnWithoutNotify(!kmh);
    const bool right = d.trafficDirRight();
    if (engine::Toggle* t = trafficDirRightToggle.get()) t->setIsOnWithoutNotify(right);
    if (engine::Toggle* t = trafficDirLeftToggle.get()) t->setIsOnWithoutNotify(!right);
    refilling_ = false;
}

void SettingsController::sfxChanged(bool isOn) {
    if (!refilling_) data().setSfxVolume(isOn ? 1.0f : 0.0f);
}

void SettingsController::musicChanged(bool isOn) {
    if (!refilling_) data().setMusicVolume(isOn ? 1.0f : 0.0f);
}

void SettingsController::sensitivityChanged(float newSensitivity) {
    if (!refilling_) data().setSensitivity(newSensitivity);
}

// newUnit is the state of the km/h toggle, so picking mph arrives here as false. trafficDirChanged
// works the same way, with true for the right side.
void SettingsController::speedUnitChanged(bool newUnit) {
    if (!refilling_) data().setSpeedUnitKMH(newUnit);
}

void SettingsController::trafficDirChanged(bool newDir) {
    if (!refilling_) data().setTrafficDirRight(newDir);
}

// Names are matched exactly, so the options of the list must be the keys of the table: gyro,
// buttons, wheel or joystick.
void SettingsController::controlChanged(const std::string& newControl) {
    if (refilling_) return;
    if (const ControlMode* mode = lookup(stringToControlModes, newControl)) data().setControlMode(*mode);
    else engine::Debug::LogWarning("SettingsController: no control scheme '" + newControl + "'; it stays as it is");
}

// The table's key is spelled manuel, and the list's option must be spelled the same way to match.
void SettingsController::accelerationChanged(const std::string& newAcceleration) {
    if (refilling_) return;
    if (const AccelerationMode* mode = lookup(stringToAccelerationModes, newAcceleration))
        data().setAccelerationMode(*mode);
    else
        engine::Debug::LogWarning("SettingsController: no throttle mode '" + newAcceleration + "'; it stays as it is");
}

// The option names are not the enumerator names: helmet, for one, selects CameraMode::FRONT.
void SettingsController::cameraChanged(const std::string& newCamera) {
    if (refilling_) return;
    if (const CameraMode* mode = lookup(stringToCameraModes, newCamera)) data().setCameraMode(*mode);
    else engine::Debug::LogWarning("SettingsController: no camera view '" + newCamera + "'; it stays as it is");
}

void SettingsController::qualityChanged(const std::string& newQuality) {
    if (refilling_) return;
    const int32_t* q = lookup(stringToQuality, newQuality);
    if (!q) {
        engine::Debug::LogWarning("SettingsController: no quality level '" + newQuality + "'; it stays as it is");
        return;
    }
    // Choosing the stored level again stops here, so the engine's quality and the shader limit are
    // not set anew.
    if (*q == data().qualityLevel()) return;
    // Store, engine level and shader limit change together: ultra stores 3, sets engine level 3
    // and limits shaders to 500.
    data().setQualityLevel(*q);
    engine::QualitySettings::SetQualityLevel(*q);
    engine::ShaderLOD::setGlobalMaximumLOD(shaderDetailFor(*q));
}

void SettingsController::languageChanged(const std::string& newLanguageKey) {
    if (refilling_) return;
    const std::string* code = lookup(nativeLanguageKeys, newLanguageKey);
    // The map also answers to codes, so the result has to be a code itself: Deutsch gives de and
    // passes, while de gives Deutsch and is refused.
    if (!code || !lookup(stringToLanguageCodes, *code)) {
        engine::Debug::LogWarning("SettingsController: no language named '" + newLanguageKey + "'; it stays as it is");
        return;
    }
    engine::Localization::setCurrent(*code);
    // Comes after setCurrent so that the missions are translated into the new language; where
    // there is no missions manager the step is skipped.
    if (MissionsManager* missions = MissionsManager::instance()) missions->RetranslateMissions();
}

// This click deletes nothing by itself: the data goes only when the popup's reset button runs its
// callback. Cancel is given no callback.
void SettingsController::buttonResetGameClicked() {
    MenuSoundController::stopMenuMusic();
    playMenuSound(AudioType::UI_CLICK);
    PopupController::display(term("warning"), term("everythingwillbedeleted"));
    PopupController::addButton(term("cancel"), nullptr, PopupButtonColor::GRAY);
    PopupController::addButton(
        term("reset"),
        [] {
            // The callback captures nothing, so it does not depend on this controller still being
            // alive. The store is cleared before the load is requested, so the loaded scene starts
            // from the cleared data.
            DataController::instance()->clearAll();
            engine::SceneManager::LoadScene(kResetScene);
        },
        PopupButtonColor::YELLOW);
}

void SettingsController::buttonSaveGameClicked() { cloud_.buttonSaveGameClicked(); }
