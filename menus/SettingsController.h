#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/Enums.h"
#include "menus/CloudSave.h"
#include "platform/Object.h"
#include "platform/Routine.h"
#include "platform/Scene.h"

namespace engine {
class Button;
class Slider;
class Toggle;
}  // namespace engine
class Checkbox;
class SelectBox;

// The settings overlay of the menu scene and of the race scene: sound and music, steering
// sensitivity, speed unit, traffic side, control scheme, throttle, graphics quality and language,
// each written through the player data store at once. In the menu it also offers the full reset
// and the cloud save; inside a race those two buttons are hidden.
class SettingsController final : public engine::Component {
public:
    static constexpr const char* kResetScene = "scenario";

    engine::Handle<engine::GameObject> container;
    engine::Handle<engine::Button> resetButton;
    engine::Handle<engine::Button> saveButton;
    engine::Handle<engine::Button> closeButton;
    engine::Handle<Checkbox> sfxToggle;
    engine::Handle<Checkbox> musicToggle;
    engine::Handle<engine::Toggle> speedUnitKMHToggle;
    engine::Handle<engine::Toggle> speedUnitMPHToggle;
    engine::Handle<engine::Toggle> trafficDirRightToggle;
    engine::Handle<engine::Toggle> trafficDirLeftToggle;
    engine::Handle<SelectBox> controlList;
    engine::Handle<SelectBox> accelerationList;
    engine::Handle<SelectBox> qualityList;
    engine::Handle<SelectBox> languageList;
    engine::Handle<engine::Slider> sensitivitySlider;

    // Option names of the lists and their values, both ways; built when the screen wakes.
    std::map<std::string, ControlMode> stringToControlModes;
    std::map<ControlMode, std::string> controlModesToString;
    std::map<std::string, AccelerationMode> stringToAccelerationModes;
    std::map<AccelerationMode, std::string> accelerationModesToString;
    std::map<std::string, CameraMode> stringToCameraModes;
    std::map<CameraMode, std::string> cameraModesToString;
    std::map<std::string, int32_t> stringToQuality;
    std::map<int32_t, std::string> qualityToString;
    // Languages by code, each language's own name in the order of the codes, and the pairing of
    // code and own name in both directions.
    std::map<std::string, std::string> stringToLanguageCodes;
    std::map<std::string, std::string> languageCodesToString;
    std::vector<std::string> nativeLanguages;
    std::map<std::string, std::string> nativeLanguageKeys;

    // The screen of the loaded scene.
    static SettingsController* instance() { return _instance.get(); }
    static bool isOpen();
    // Opens the screen at the end of the current frame.
    static void display();
    void hide();
    void buttonCloseClicked();
    // The reset and save buttons show outside a race only.
    void updateButtons();

    void sfxChanged(bool isOn);
    void musicChanged(bool isOn);
    void sensitivityChanged(float newSensitivity);
    void speedUnitChanged(bool newUnit);
    void trafficDirChanged(bool newDir);
    void controlChanged(const std::string& newControl);
    void accelerationChanged(const std::string& newAcceleration);
    void cameraChanged(const std::string& newCamera);
    void qualityChanged(const std::string& newQuality);
    void languageChanged(const std::string& newLanguageKey);
    void buttonResetGameClicked();
    void buttonSaveGameClicked();

    CloudSave& cloudSave() { return cloud_; }

    void readFields(engine::FieldReader& r) override;
    void awake() override;
    void start() override;
    void onDisable() override;
    void onDestroy() override;

    static void resetStatics();

private:
    void buildTables();
    void bindWidgets();
    void unbindWidgets();
    void fillHooks();
    // Puts the stored settings on the widgets without writing them back.
    void refill();
    engine::Routine displayAtEndOfFrame();

    CloudSave cloud_;
    bool refilling_ = false;
    static inline const SettingsController* hooksOwner_ = nullptr;
    static inline engine::InstanceSlot<SettingsController> _instance;
};
