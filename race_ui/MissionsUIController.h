#pragma once
#include <cstdint>
#include <string>

#include "platform/Object.h"
#include "platform/Scene.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

// The mission bar of the race HUD, shown only in mission races: the current mission's title, a
// status icon (running, won, failed) and up to four live counters. It also hands a decided
// mission to the race controller, which ends the run.
class MissionsUIController final : public engine::Component {
public:
    engine::Handle<engine::GameObject> missionsContainer;
    engine::Handle<engine::Text> title;
    engine::Handle<engine::Image> iconCheck;
    engine::Handle<engine::Image> iconRocket;
    engine::Handle<engine::Image> iconFailed;
    engine::Handle<engine::GameObject> statTimeLeft;
    engine::Handle<engine::GameObject> statNearPass;
    engine::Handle<engine::GameObject> wrongLaneTime;
    engine::Handle<engine::GameObject> eliminatedPoliceCount;

    // The cached bar, else the one of the loaded scenes.
    static MissionsUIController* instance() { return _instance.get(); }
    // A fresh process's values; Engine::reset calls it.
    static void resetStatics();

    // The current mission's title and the running icon; nothing without a current mission.
    void UpdateMissionBar();
    void SetCurrentMissionsTitle(const std::string& text);
    // "iconCheck", "iconRocket" or "iconFailed"; any other name leaves all three off.
    void SetCurrentMissionsIcon(const std::string& iconName);
    // "time_left", "near_pass", "wrong_lane_time" or "eliminate_police". A hidden counter is
    // only shown by this call; the number is written from the next call on.
    void SetMissionStats(const std::string& type, int32_t value);
    // False hides the four counters; true does nothing.
    void ShowMissionStats(bool enabled);
    void ShowMissionBar(bool enabled);

    void readFields(engine::FieldReader& r) override;
    void awake() override;
    void onEnable() override;
    void start() override;
    void onDisable() override;
    void onDestroy() override;

private:
    bool isBarShown() const;

    static inline const MissionsUIController* hooksOwner_ = nullptr;
    static inline engine::InstanceSlot<MissionsUIController> _instance;
};
