#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/Enums.h"
#include "core/RaceData.h"
#include "platform/Object.h"
#include "platform/Scene.h"

namespace engine {
class Button;
class Image;
class Slider;
class Text;
class Toggle;
}  // namespace engine
class Numerator;
class RacingController;

// The custom race panel: the player builds a free ride (traffic, lanes, police, weather) or a
// race of one rule set with its options, and sees the prize coins of the race or the gain
// multiplier of the ride while editing. Start stores the set-up, builds the customised race of
// the race catalogue and loads the race scene on a random one of the first four maps.
class CustomizeUIController final : public engine::Component {
public:
    static constexpr float maxPolice = 10.0f;
    static constexpr float kTimeSliderMax = 600.0f;
    static constexpr float kEliminationTimeMax = 60.0f;
    static constexpr const char* kFreeRide = "free";
    static constexpr const char* kRaceScene = "game";

    engine::Handle<engine::GameObject> container;
    engine::Handle<engine::GameObject> modeList;
    engine::Handle<engine::Button> modeSelectButton;
    engine::Handle<engine::GameObject> racingSettings;
    engine::Handle<engine::GameObject> laneSettings;
    engine::Handle<engine::GameObject> raceDifficultyRow;
    engine::Handle<engine::GameObject> raceRacerCountRow;
    engine::Handle<engine::GameObject> raceDistanceRow;
    engine::Handle<engine::GameObject> raceTimeRow;
    engine::Handle<engine::Toggle> oneWayRow;
    engine::Handle<engine::Toggle> twoWayRow;
    engine::Handle<engine::Toggle> weatherOpen;
    engine::Handle<engine::Toggle> weatherRain;
    engine::Handle<engine::Toggle> weatherSnow;
    engine::Handle<engine::Slider> trafficRateSlider;
    engine::Handle<engine::Slider> trafficSpeedSlider;
    engine::Handle<engine::Slider> trafficMobilitySlider;
    engine::Handle<engine::Slider> raceDifficultySlider;
    engine::Handle<engine::Slider> raceDistanceSlider;
    engine::Handle<engine::Slider> raceTimeSlider;
    engine::Handle<Numerator> policeRateNumerator;
    engine::Handle<Numerator> racerCountNumerator;
    engine::Handle<engine::Text> rightTitle;
    engine::Handle<engine::Text> modeLabel;
    engine::Handle<engine::Text> modeComment;
    engine::Handle<engine::Text> prizeTitle;
    engine::Handle<engine::Text> prizeText;
    engine::Handle<engine::Text> raceDistanceLabel;
    engine::Handle<engine::Text> raceTimeLabel;
    engine::Handle<engine::Image> modeIcon;
    // free, normal, nocrash, nonitro, notraffic, elimination, timed.
    std::vector<engine::ResourcePath> modeIcons;
    engine::Handle<engine::Button> startButton;
    engine::Handle<engine::Button> closeButton;

    bool isRacing = false;
    std::string weatherMode = "open";
    float trafficRate = 0.5f;
    float trafficSpeed = 0.5f;
    float trafficMobility = 0.5f;
    float policeRate = 0;
    RaceMode raceMode = RaceMode::Normal;
    float raceDifficulty = 0.5f;
    float raceDistance = 5;
    float racerCount = 1;
    float raceTime = 30;
    LaneType laneType = LaneType::Oneway;
    int32_t prizeCoin = 0;

    static CustomizeUIController* instance() { return _instance.get(); }
    static bool isOpen();
    void display();
    void hide();

    void openModeSelect();
    void raceModeChanged(const std::string& name);
    void laneModeChanged(bool isOneWay);
    void weatherChanged(const std::string& weather);
    void trafficRateChanged(float value);
    void trafficSpeedChanged(float value);
    void trafficMobilityChanged(float value);
    void raceDifficultyChanged(float value);
    void racerCountChanged(float value);
    void policeRateChanged(float stepValue);
    void raceDistanceChanged(float value);
    void raceTimeChanged(float seconds);
    void buttonStartClicked();
    void buttonCloseClicked();

    // "mm:ss" of the minutes and seconds parts of a duration.
    static std::string timeToString(float seconds);
    void calculatePrize();
    void saveValues();
    void resetOptions();
    // The customised race record of the working values, with its racers from the catalogue.
    RaceData customizedRace(RacingController* races) const;
    // The racers of a custom race of n racers at that difficulty, from a catalogue list whose
    // first entry is the player; always inside the list.
    static std::vector<RacerLabels> pickRacers(const std::vector<RacerLabels>& list, float racerCount,
                                               float difficulty);
    // The most AI racers the catalogue can give a race.
    static int32_t maxRacers(const RacingController* races);

    void readFields(engine::FieldReader& r) override;
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    static void resetStatics();

private:
    void readStored();
    void putOnWidgets();
    void bindWidgets();
    void unbindWidgets();
    void languageChanged(const std::string& code);
    void limitWeathers();
    void lockLanesForPolice();
    // "free" for free ride, else the lower-case name of the rule set.
    std::string modeName() const;
    void calculateRacePrize();
    void calculateFreeRidePrize();

    struct ModeToggle {
        engine::Handle<engine::Toggle> toggle;
        std::string name;
        uint64_t handler = 0;
    };
    std::vector<ModeToggle> modeToggles_;
    static inline const CustomizeUIController* hooksOwner_ = nullptr;
    static inline engine::InstanceSlot<CustomizeUIController> _instance;
};
