#pragma once
#include <string>

#include "core/Enums.h"
#include "platform/Object.h"
#include "platform/Scene.h"

namespace engine {
class Button;
class Image;
class RawImage;
class Text;
}  // namespace engine

// The game-service panel: sign-in to the platform's game service and, once signed in, its
// leaderboards, achievements and quests, with the signed-in player's name and photo. It follows
// the maker kit's sign-in and sign-out messages. A button pressed while signed out asks for a
// sign-in and opens its page once the sign-in succeeds.
class PlayCenterController final : public engine::Component {
public:
    // Photos this small or smaller are placeholders, not the player.
    static constexpr int kMinPhotoPixels = 8;

    engine::Handle<engine::GameObject> container;
    engine::Handle<engine::GameObject> loginButtonGO;
    engine::Handle<engine::GameObject> missionButtonGO;
    engine::Handle<engine::GameObject> signoutIconGO;
    engine::Handle<engine::Button> leaderbordButton;
    engine::Handle<engine::Button> achievementButton;
    engine::Handle<engine::Button> missionButton;
    engine::Handle<engine::Button> closeButton;
    engine::Handle<engine::RawImage> userPhoto;
    engine::ResourcePath defaultPhoto;
    engine::Handle<engine::Text> userName;
    engine::Handle<engine::Text> loginLabel;
    engine::Handle<engine::Text> logedLabel;
    engine::Handle<engine::Image> leaderboardIcon;
    engine::Handle<engine::Image> achievementsIcon;
    engine::ResourcePath leaderboardSprite;
    engine::ResourcePath achievementsSprite;
    engine::ResourcePath leaderboardSpriteIos;
    engine::ResourcePath achievementsSpriteIos;
    TaskAfterSignIn taskAfterSignIn = TaskAfterSignIn::NONE;

    static PlayCenterController* instance() { return _instance.get(); }
    static bool isOpen();
    static void display();
    void hide();
    void buttonCloseClicked();
    void updateButtons();
    void updateGoogleProfile();
    void updatePicture(const std::string& playerImageURL);

    void buttonLoginClicked();
    void buttonSignoutClicked();
    void buttonHighScoresClicked();
    void buttonAchievementsClicked();
    void buttonQuestsClicked();
    void authenticationSucceeded(const std::string& userId);
    void authenticationFailed(int32_t error);
    // The kit reports that the player signed out: the game signs out whatever the kit now answers.
    void userSignedOut();

    void readFields(engine::FieldReader& r) override;
    void awake() override;
    void start() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    static void resetStatics();

private:
    void bindButtons(bool bind);
    void signOut(bool askKit);

    static inline const PlayCenterController* hooksOwner_ = nullptr;
    static inline engine::InstanceSlot<PlayCenterController> _instance;
};
