/*
 * Drives the panel through which the player signs in to the game service and reaches its pages. On
 * waking, the panel puts itself in a static slot and fills the MenuScreens::playCenter hooks for
 * other screens. Two answers about sign-in exist side by side: the kit's own, asked through
 * signedIn, and ApplicationData::isLoggedIn, which the sign-in and sign-out handlers write and
 * updateButtons reads. A page button either opens its page or stores a task and asks for a
 * sign-in; authenticationSucceeded then carries the task out.
 */
#include "menus/PlayCenterController.h"

#include <memory>
#include <utility>

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "core/Utilities.h"
#include "menus/MenuScreens.h"
#include "menus/MenuSound.h"
#include "menus/ShownText.h"
#include "platform/Engine.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/Picture.h"
#include "platform/UI.h"
#include "services/KestronaManager.h"
#include "services/KestronaTools.h"

VANTORIA_REGISTER_COMPONENT(PlayCenterController);

namespace {
// The constant exists for its initializer: the lambda runs during static initialization and ties
// resetStatics to the engine's reset, so no setup code has to do it.
const bool kResetHooked = [] {
    engine::Engine::beforeReset().add([] { PlayCenterController::resetStatics(); });
    return true;
}();

void setShown(const engine::Handle<engine::GameObject>& g, bool shown) {
    if (engine::GameObject* o = g.get()) o->SetActive(shown);
}

engine::Button* buttonOf(const engine::Handle<engine::GameObject>& g) {
    engine::GameObject* o = g.get();
    return o ? o->GetComponent<engine::Button>() : nullptr;
}

bool signedIn() { return KestronaTools::PGS::IsSignedIn(); }
}  // namespace

void PlayCenterController::resetStatics() {
    hooksOwner_ = nullptr;
    _instance.clear();
}

void PlayCenterController::readFields(engine::FieldReader& r) {
    r.read("container", container);
    r.read("loginButtonGO", loginButtonGO);
    r.read("missionButtonGO", missionButtonGO);
    r.read("signoutIconGO", signoutIconGO);
    r.read("leaderbordButton", leaderbordButton);
    r.read("achievementButton", achievementButton);
    r.read("missionButton", missionButton);
    r.read("closeButton", closeButton);
    r.read("userPhoto", userPhoto);
    r.read("defaultPhoto", defaultPhoto);
    r.read("userName", userName);
    r.read("loginLabel", loginLabel);
    r.read("logedLabel", logedLabel);
    r.read("leaderboardIcon", leaderboardIcon);
    r.read("achievementsIcon", achievementsIcon);
    r.read("leaderboardSprite", leaderboardSprite);
    r.read("achievementsSprite", achievementsSprite);
    r.read("leaderboardSpriteIos", leaderboardSpriteIos);
    r.read("achievementsSpriteIos", achievementsSpriteIos);
}

void PlayCenterController::awake() {
    _instance.set(this);
    bindButtons(true);
    hooksOwner_ = this;
    // The hide hook is stored outside the panel and may be called after the panel is gone, which a
    // handle can detect and a captured this could not. The other two hooks look the instance up at
    // each call.
    engine::Handle<PlayCenterController> self(this);
    MenuScreens::playCenter.display = [] { display(); };
    MenuScreens::playCenter.isOpen = [] { return isOpen(); };
    MenuScreens::playCenter.hide = [self] {
        if (PlayCenterController* panel = self.get()) panel->hide();
    };
}

void PlayCenterController::onDestroy() {
    bindButtons(false);
    // A later panel's awake may have taken over the slot and the hooks. Each is cleared only while
    // it still belongs to this panel, so destroying an old panel leaves the newer one reachable.
    if (_instance.peek() == this) _instance.clear();
    if (hooksOwner_ != this) return;
    hooksOwner_ = nullptr;
    MenuScreens::playCenter = {};
}

void PlayCenterController::bindButtons(bool bind) {
    const std::pair<engine::Button*, void (PlayCenterController::*)()> bindings[] = {
        {buttonOf(loginButtonGO), &PlayCenterController::buttonLoginClicked},
        {buttonOf(signoutIconGO), &PlayCenterController::buttonSignoutClicked},
        {leaderbordButton.get(), &PlayCenterController::buttonHighScoresClicked},
        {achievementButton.get(), &PlayCenterController::buttonAchievementsClicked},
        {missionButton.get(), &PlayCenterController::buttonQuestsClicked},
        {closeButton.get(), &PlayCenterController::buttonCloseClicked}};
    for (const auto& [button, handler] : bindings) {
        if (!button) continue;
        if (bind) button->onClick.add(this, handler);
        else button->onClick.removeAll(this);
    }
}

void PlayCenterController::start() { updateButtons(); }

void PlayCenterController::onEnable() {
    KestronaManager::authenticationSucceededEvent.add(this, &PlayCenterController::authenticationSucceeded);
    KestronaManager::authenticationFailedEvent.add(this, &PlayCenterController::authenticationFailed);
    KestronaManager::userSignedOutEvent.add(this, &PlayCenterController::userSignedOut);
    // Messages sent while the panel was disabled did not reach it, since onDisable unsubscribes; a
    // sign-in completed meanwhile is noticed by asking the kit.
    if (signedIn()) setShown(loginButtonGO, false);
}

void PlayCenterController::onDisable() {
    KestronaManager::authenticationSucceededEvent.removeAll(this);
    KestronaManager::authenticationFailedEvent.removeAll(this);
    KestronaManager::userSignedOutEvent.removeAll(this);
}

bool PlayCenterController::isOpen() {
    PlayCenterController* panel = instance();
    return panel && panel->container && panel->container->activeSelf();
}

void PlayCenterController::display() {
    PlayCenterController* panel = instance();
    if (!panel) {
        engine::Debug::LogWarning("PlayCenterController: no game-service panel in this scene");
        return;
    }
    panel->updateGoogleProfile();
    panel->updateButtons();
    setShown(panel->container, true);
}

void PlayCenterController::hide() { setShown(container, false); }

void PlayCenterController::buttonCloseClicked() {
    playMenuSound(AudioType::UI_CLICK);
    hide();
}

void PlayCenterController::updateButtons() {
    if (engine::Text* t = loginLabel.get()) t->text = engine::Localization::translate("signin");
    if (engine::Text* t = logedLabel.get()) t->text = engine::Localization::translate("signout");
    if (engine::Image* i = leaderboardIcon.get()) i->sprite = leaderboardSprite;
    if (engine::Image* i = achievementsIcon.get()) i->sprite = achievementsSprite;
    // Reads the game's flag, not the kit's answer, so callers must set the flag first. True shows
    // the sign-out icon, hides the login button and enables the three page buttons; false does the
    // reverse.
    const bool s = ApplicationData::isLoggedIn;
    setShown(signoutIconGO, s);
    setShown(loginButtonGO, !s);
    for (const auto* b : {&leaderbordButton, &achievementButton, &missionButton})
        if (engine::Button* button = b->get()) button->interactable = s;
}

void PlayCenterController::updateGoogleProfile() {
    // Back to the default first: otherwise the previous player's picture would stay when there is
    // no player now or the new picture is missing or too small.
    if (engine::RawImage* photo = userPhoto.get()) {
        photo->texture = defaultPhoto;
        photo->picture.reset();
    }
    const KestronaTools::PlayerInfo info = KestronaTools::PGS::GetLocalPlayerInfo();
    const bool none = info.playerId.empty() && info.name.empty();
    if (none) {
        if (engine::Text* t = userName.get()) t->text = "...";
        return;
    }
    if (engine::Text* t = userName.get()) t->text = plainName(info.name);
    updatePicture(info.avatarUrl);
}

void PlayCenterController::updatePicture(const std::string& playerImageURL) {
    engine::Handle<PlayCenterController> self(this);
    Utilities::loadImageWithCache(playerImageURL, this, [self](std::shared_ptr<const engine::Picture> picture) {
        // Both sides must exceed the limit of 8: a 9x9 picture is taken, an 8x200 one is dropped
        // and the photo on show stays.
        if (!picture || picture->width <= kMinPhotoPixels || picture->height <= kMinPhotoPixels) return;
        // Stored before the panel is looked at, so the picture is kept even if the panel was
        // destroyed during loading.
        ApplicationData::playerImageTexture = picture;
        PlayCenterController* panel = self.get();
        if (engine::RawImage* photo = panel ? panel->userPhoto.get() : nullptr) photo->picture = picture;
    });
}

void PlayCenterController::authenticationSucceeded(const std::string&) {
    updateGoogleProfile();
    // The flag must be set before updateButtons, which reads it, and before userProfileChanged, so
    // that its listeners find the new state.
    ApplicationData::isLoggedIn = true;
    DataController::instance()->setRejectedSignIn(false);
    updateButtons();
    ApplicationData::userProfileChanged();
    // The task is taken and cleared in one step, so a later sign-in does not open the same page
    // again.
    const TaskAfterSignIn task = std::exchange(taskAfterSignIn, TaskAfterSignIn::NONE);
    switch (task) {
        case TaskAfterSignIn::DISPLAYACHIEVEMENTS: KestronaTools::PGS::ShowAchievements(); break;
        case TaskAfterSignIn::DISPLAYLEADERBOARDS: KestronaTools::PGS::ShowLeaderboards(); break;
        case TaskAfterSignIn::DISPLAYQUEST: KestronaTools::PGS::ShowQuestList(); break;
        case TaskAfterSignIn::NONE: break;
    }
}

void PlayCenterController::authenticationFailed(int32_t) {
    // Acts just on the change from signed in to signed out; a failure while already signed out
    // leaves the rejection mark, the buttons and the listeners alone.
    if (!ApplicationData::isLoggedIn) return;
    engine::Debug::Log("auth_fail");
    ApplicationData::isLoggedIn = false;
    DataController::instance()->setRejectedSignIn(true);
    updateButtons();
    ApplicationData::userProfileChanged();
}

// askKit is true for a tap on the sign-out icon and false when the kit itself reported the
// sign-out. The flag falls before the kit is called, so code running inside that call already sees
// a signed-out player.
void PlayCenterController::signOut(bool askKit) {
    ApplicationData::isLoggedIn = false;
    DataController::instance()->setRejectedSignIn(true);
    if (askKit) KestronaTools::PGS::SignOut();
    updateButtons();
    ApplicationData::userProfileChanged();
}

void PlayCenterController::buttonLoginClicked() {
    playMenuSound(AudioType::UI_CLICK);
    // Drops a page request left by an earlier press whose sign-in did not succeed; this button
    // signs in and opens no page.
    taskAfterSignIn = TaskAfterSignIn::NONE;
    KestronaTools::PGS::SignIn();
}

void PlayCenterController::buttonSignoutClicked() {
    playMenuSound(AudioType::UI_CLICK);
    if (signedIn()) signOut(true);
}

void PlayCenterController::userSignedOut() {
    playMenuSound(AudioType::UI_CLICK);
    // The kit has signed the player out already; asking it whether it is signed in would keep
    // the game signed in for good.
    signOut(false);
}

void PlayCenterController::buttonHighScoresClicked() {
    playMenuSound(AudioType::UI_CLICK);
    // Asks the kit, not the flag that enables the button. If the kit has lost the session while
    // the flag is still true, the tap stores the page and starts a new sign-in.
    if (signedIn()) {
        KestronaTools::PGS::ShowLeaderboards();
        return;
    }
    taskAfterSignIn = TaskAfterSignIn::DISPLAYLEADERBOARDS;
    KestronaTools::PGS::SignIn();
}

void PlayCenterController::buttonAchievementsClicked() {
    playMenuSound(AudioType::UI_CLICK);
    if (signedIn()) {
        KestronaTools::PGS::ShowAchievements();
        return;
    }
    taskAfterSignIn = TaskAfterSignIn::DISPLAYACHIEVEMENTS;
    KestronaTools::PGS::SignIn();
}

void PlayCenterController::buttonQuestsClicked() {
    playMenuSound(AudioType::UI_CLICK);
    // Recorded at the tap, before the sign-in check, so the usage counts even if the quest page
    // does not open.
    DataController::instance()->setFeatureUsageQuests(Utilities::currentTimestamp());
    if (signedIn()) {
        KestronaTools::PGS::ShowQuestList();
        return;
    }
    taskAfterSignIn = TaskAfterSignIn::DISPLAYQUEST;
    KestronaTools::PGS::SignIn();
}
