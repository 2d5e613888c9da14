/*
 * Puts up and takes down the loading overlay, either a plain one or a card that presents the
 * player and the rivals of the coming race. Callers use static methods that find the overlay in
 * the scene; the race reaches the plain form through RaceHooks. For a race, the card is filled
 * before it is shown: first the player, then either the racers from the RacingController catalogue
 * or the single opponent held by MultiplayerConnection. Bike pictures come from
 * MultiPlayerRenderCamera and are held in statics, because the widgets are given only their names.
 */
#include "race_ui/LoadingController.h"

#include <cctype>
#include <string>

#include "core/ShownText.h"
#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "core/RacingController.h"
#include "online/MultiplayerConnection.h"
#include "platform/Culture.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Math.h"
#include "platform/Render.h"
#include "platform/UI.h"
#include "race/RaceHooks.h"
#include "race_ui/MultiPlayerRenderCamera.h"

VANTORIA_REGISTER_COMPONENT(LoadingController);

namespace {
// Registered during static initialisation, so the reset works even if no overlay was ever made.
const bool kResetHooked = [] {
    engine::Engine::beforeReset().add([] { LoadingController::resetStatics(); });
    return true;
}();

// The cast matters: tolower is undefined for a negative char, which bytes above 127 can be.
std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

void setShown(const engine::Handle<engine::GameObject>& target, bool shown) {
    if (engine::GameObject* g = target.get()) g->SetActive(shown);
}

// Looks at the object's own switch only, not at whether a parent is off.
bool shown(const engine::Handle<engine::GameObject>& target) {
    engine::GameObject* g = target.get();
    return g && g->activeSelf();
}

void setText(const engine::Handle<engine::Text>& label, const std::string& text) {
    if (engine::Text* t = label.get()) t->text = text;
}

void setSprite(const engine::Handle<engine::Image>& image, const std::string& path) {
    if (engine::Image* i = image.get()) i->sprite.path = path;
}

// Hands over the picture's name, not a share in it, so the caller has to keep the pointer for as
// long as the picture is to be seen.
void showPicture(const engine::Handle<engine::RawImage>& target, const std::shared_ptr<engine::RenderTexture>& picture) {
    if (engine::RawImage* r = target.get()) r->texture.path = picture ? picture->name : std::string();
}

// Returns null when the scene has no snapshot maker; the callers then show an empty picture.
std::shared_ptr<engine::RenderTexture> snapshotOf(const MultiPlayerCarData& car) {
    MultiPlayerRenderCamera* maker = MultiPlayerRenderCamera::instance();
    if (!maker) {
        engine::Debug::LogWarning("LoadingController: no bike snapshot maker in the scene; the card shows no bike");
        return nullptr;
    }
    return maker->getCarTexture(car);
}
}  // namespace

void LoadingController::resetStatics() {
    // Gives up this class's share of the last snapshot.
    playerCarPicture.reset();
    hookOwner_ = nullptr;
    _instance.clear();
}

void LoadingController::readFields(engine::FieldReader& r) {
    r.read("loadingContainer", loadingContainer);
    r.read("racingContainer", racingContainer);
    r.read("flagContainer", flagContainer);
    r.read("vsContainer", vsContainer);
    r.read("prize", prize);
    r.read("title", title);
    r.read("comment", comment);
    r.read("star", star);
    r.read("playerCar", playerCar);
    r.read("opponentCar", opponentCar);
    r.read("player", player);
    r.read("opponent", opponent);
    r.read("racers", racers);
}

void LoadingController::awake() {
    _instance.set(this);
    hookOwner_ = this;
    // The hooks capture nothing and look the overlay up at each call, so they hold no pointer to
    // this object.
    RaceHooks::hideLoading = [] { LoadingController::hide(); };
    RaceHooks::displayLoading = [] { LoadingController::display(false, false); };
}

void LoadingController::onDestroy() {
    // An overlay that woke later has already replaced these hooks, and clearing them here would
    // take away its own.
    if (hookOwner_ != this) return;
    hookOwner_ = nullptr;
    RaceHooks::hideLoading = nullptr;
    RaceHooks::displayLoading = nullptr;
}

// isOnline counts only when isRace is true; the plain overlay ignores it.
void LoadingController::display(bool isRace, bool isOnline) {
    LoadingController* self = instance();
    if (!self) {
        engine::Debug::LogWarning("LoadingController: no loading overlay in the scene");
        return;
    }
    setShown(self->flagContainer, true);
    if (!isRace) {
        setShown(self->loadingContainer, true);
        return;
    }
    // Filled before it is shown, so the previous race's cards are not seen.
    self->setRacers(isOnline);
    setShown(self->racingContainer, true);
}

// Switches off both kinds, so the caller need not know which was opened.
void LoadingController::hide() {
    LoadingController* self = instance();
    if (!self) return;
    setShown(self->loadingContainer, false);
    setShown(self->racingContainer, false);
    setShown(self->flagContainer, false);
}

// The flag container does not count, since it accompanies both kinds.
bool LoadingController::isOpen() {
    LoadingController* self = instance();
    return self && (shown(self->loadingContainer) || shown(self->racingContainer));
}

// Fills the card from top to bottom and may return early, with no race offline or no opponent
// online. The player's part is done before either return.
void LoadingController::setRacers(bool isOnlineMode) {
    RacingController* catalogue = RacingController::instance();
    RaceData* race = catalogue ? catalogue->currentRace() : nullptr;

    if (isOnlineMode || !race) {
        setText(prize, "");
        setText(title, "");
        setText(comment, "");
    } else {
        // The lower-case mode name completes both term keys, so every race mode needs a race_opt_
        // and a race_comment_ entry.
        const std::string mode = lower(std::string(enumName(race->raceMode)));
        setText(prize, engine::Culture::groupedInt(race->prizeCoin));
        setText(title, ApplicationData::term("race_opt_" + mode));
        setText(comment, ApplicationData::term("race_comment_" + mode));
    }
    setShown(vsContainer, race && !race->racers.empty());

    const MultiPlayerCarData& playerBike = MultiplayerConnection::CarData;
    setShown(player.container, true);
    // Without player data the photo, name and flag keep what they showed before.
    if (RacerData* self = catalogue ? catalogue->getPlayerData() : nullptr) {
        setSprite(player.photo, self->avatar.avatar);
        setText(player.name, self->avatar.name);
        setSprite(player.flag, self->avatar.flag);
    }
    setText(player.level, ApplicationData::term("Level") + " " + std::to_string(DataController::instance()->playerLevel()));
    setSprite(player.stars, star.path);
    setText(player.pr, std::to_string(playerBike.CarPR));

    // Replacing the static releases the previous snapshot and keeps the new one alive after this
    // method returns.
    playerCarPicture = snapshotOf(playerBike);
    // Publishes the name alone; it is empty when no snapshot was made.
    ApplicationData::playerCarPhoto = playerCarPicture ? playerCarPicture->name : std::string();
    showPicture(playerCar, playerCarPicture);

    // All rivals are hidden first, so a race with two racers after one with four leaves no old
    // cards, and the early returns below leave none showing.
    setShown(opponent.container, false);
    for (RacerLoadingUI& card : racers) setShown(card.container, false);

    if (!isOnlineMode) {
        if (!race) return;
        for (size_t j = 0; j < race->racers.size(); ++j) {
            // Racers and cards are paired by index; racers beyond the last card are reported once
            // and left out.
            if (j >= racers.size()) {
                engine::Debug::LogWarning("LoadingController: the race has " + std::to_string(race->racers.size()) +
                                          " racers but only " + std::to_string(racers.size()) + " cards");
                break;
            }
            RacerData* racer = catalogue->getRacerDataFromName(race->racers[j]);
            // An unknown name leaves its own card hidden, and later racers keep their places.
            if (!racer) continue;
            RacerLoadingUI& card = racers[j];
            setShown(card.container, true);
            setText(card.name, racer->avatar.name);
            setSprite(card.stars, racer->stars.path);
            setText(card.level, "");
            setSprite(card.photo, racer->avatar.avatar);
            setSprite(card.flag, racer->avatar.flag);
            setSprite(card.car, racer->vehiclePhoto.path);
            // Each step of difficulty adds 70 to the rating shown: 500 at difficulty 2 reads 640.
            // The racer's stored value is not changed.
            const float pr = static_cast<float>(racer->vehiclePR) + race->difficulty * 70.0f;
            setText(card.pr, std::to_string(engine::Mathf::RoundToInt(pr)));
        }
        return;
    }

    // Both pointers are copies that share ownership, so match and opponent stay alive while the
    // card is filled, even if the connection drops its own.
    const std::shared_ptr<GameData> match = MultiplayerConnection::GameData;
    const std::shared_ptr<GameUserData> rival = match ? match->Opponent : nullptr;
    if (!rival) {
        engine::Debug::LogWarning("LoadingController: no online opponent to show");
        return;
    }
    setShown(opponent.container, true);
    setText(opponent.name, plainName(rival->Name));
    const ApplicationData* app = ApplicationData::instance();
    // An unlisted country code yields null, and the flag's path is then emptied instead of keeping
    // the last opponent's.
    const CountryData* country = app ? app->getCountryFromCode(rival->Country) : nullptr;
    setSprite(opponent.flag, country ? country->flag : std::string());
    setText(opponent.level, ApplicationData::term("Level") + " " + std::to_string(rival->Level));
    setSprite(opponent.stars, star.path);
    if (rival->CarData) {
        MultiplayerConnection::OpponentCarPicture = snapshotOf(*rival->CarData);
        setText(opponent.pr, std::to_string(rival->CarData->CarPR));
    } else {
        // Drops the earlier opponent's picture, which would otherwise appear beside this name.
        MultiplayerConnection::OpponentCarPicture.reset();
        setText(opponent.pr, "");
    }
    showPicture(opponentCar, MultiplayerConnection::OpponentCarPicture);
}
