#pragma once
#include <memory>
#include <vector>

#include "platform/Object.h"
#include "platform/Scene.h"
#include "race_ui/RacerLoadingUI.h"

namespace engine {
class RawImage;
class RenderTexture;
class Text;
}  // namespace engine

// The loading overlay of the menu and race scenes: the plain loading panel, or the versus panel
// with the race's prize, title and comment, the player's card with a picture of the bike, and
// the AI racers' cards of a career race or the opponent's card of an online race.
class LoadingController final : public engine::Component {
public:
    engine::Handle<engine::GameObject> loadingContainer;
    engine::Handle<engine::GameObject> racingContainer;
    engine::Handle<engine::GameObject> flagContainer;
    engine::Handle<engine::GameObject> vsContainer;
    engine::Handle<engine::Text> prize;
    engine::Handle<engine::Text> title;
    engine::Handle<engine::Text> comment;
    engine::ResourcePath star;
    engine::Handle<engine::RawImage> playerCar;
    engine::Handle<engine::RawImage> opponentCar;
    RacerLoadingUI player;
    RacerLoadingUI opponent;
    std::vector<RacerLoadingUI> racers;

    // The player's bike picture named by ApplicationData::playerCarPhoto; kept here so the
    // race scene's cards can still show it after the menu's overlay is gone.
    static inline std::shared_ptr<engine::RenderTexture> playerCarPicture;

    // The overlay of the current scene, cached when it wakes, else found in the scene.
    static LoadingController* instance() { return _instance.get(); }
    static void display(bool isRace, bool isOnline);
    static void hide();
    static bool isOpen();
    static void resetStatics();

    void setRacers(bool isOnlineMode);

    void readFields(engine::FieldReader& r) override;
    void awake() override;
    void onDestroy() override;

private:
    static inline const LoadingController* hookOwner_ = nullptr;
    static inline engine::InstanceSlot<LoadingController> _instance;
};
