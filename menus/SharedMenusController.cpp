/*
 * Keeps the menu's top bar in step with the data store and switches the roots of the menu's
 * sections on and off. On start the bar is written directly and the current balances and level are
 * stored as baselines. From then on the store's change events start count-up routines that run
 * from the baseline to the new value and move the baseline when they end. Profile and VIP changes
 * are drawn at once, without a routine. The three buttons share one path into the store, which
 * also cancels an online search in progress.
 */
#include "menus/SharedMenusController.h"

#include <cmath>
#include <string>

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "core/GameColors.h"
#include "core/RacingController.h"
#include "menus/MenuSound.h"
#include "menus/ShownText.h"
#include "online/MultiplayerConnection.h"
#include "platform/Culture.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Math.h"
#include "platform/Render.h"
#include "platform/Time.h"
#include "platform/UI.h"

VANTORIA_REGISTER_COMPONENT(SharedMenusController);

namespace {
// The constant exists for its initialiser, which runs during static initialisation and registers
// the reset. Static members belong to the process, so without the hook they would carry their
// values across an engine reset.
const bool kResetHooked = [] {
    engine::Engine::beforeReset().add([] { SharedMenusController::resetStatics(); });
    return true;
}();

// "N0": the nearest whole number, halves to even, in groups of three.
std::string grouped(double value) {
    // Halves go to the even neighbour before grouping: 1234.5 becomes 1234, while 1235.5 becomes
    // 1236.
    return engine::Culture::groupedInt(static_cast<int64_t>(engine::roundHalfEven(value)));
}

// A handle that resolves to null is skipped, so callers can pass scene references without checking
// them first.
void setShown(const engine::Handle<engine::GameObject>& target, bool shown) {
    if (engine::GameObject* g = target.get()) g->SetActive(shown);
}

void setText(const engine::Handle<engine::Text>& label, const std::string& text) {
    if (engine::Text* t = label.get()) t->text = text;
}

// Rest colour to pulse colour over the first half of each second and back over the second.
engine::Color pulseColor(engine::Color rest, engine::Color pulse, float elapsed) {
    // The remainder restarts the cycle each second whatever the animation's length: at 0.25 s the
    // colour is halfway to the pulse, at 0.5 s it is fully there, and at 0.75 s it is halfway
    // back.
    const float a = std::fmod(elapsed, 1.0f);
    return a < 0.5f ? engine::Color::Lerp(rest, pulse, 2 * a) : engine::Color::Lerp(pulse, rest, 2 * (a - 0.5f));
}

// The pointer is dereferenced unchecked, so the data store must exist before anything here calls
// this.
DataController& data() { return *DataController::instance(); }
}  // namespace

// The durations are public and writable, so they go back to the same 1 second the header gives
// them, and the instance slot is emptied with them.
void SharedMenusController::resetStatics() {
    coinChangeAnimationDuration = 1;
    ticketChangeAnimationDuration = 1;
    levelChangeAnimationDuration = 1;
    _instance.clear();
}

// The keys are literals separate from the member names, so renaming a member does not call for a
// new key.
void SharedMenusController::readFields(engine::FieldReader& r) {
    r.read("containerGO", containerGO);
    r.read("usernameLabel", usernameLabel);
    r.read("userPicture", userPicture);
    r.read("userFlag", userFlag);
    r.read("coinsLabel", coinsLabel);
    r.read("ticketsLabel", ticketsLabel);
    r.read("levelLabel", levelLabel);
    r.read("levelBar", levelBar);
    r.read("levelGlow", levelGlow);
    r.read("vipLevel", vipLevel);
    r.read("mainMenu", mainMenu);
    r.read("gangsMenu", gangsMenu);
    r.read("freeRideMenu", freeRideMenu);
    r.read("onlineRacesMenu", onlineRacesMenu);
    r.read("policeModeMenu", policeModeMenu);
    r.read("maps", maps);
    r.read("carArea", carArea);
    r.read("coinParticles", coinParticles);
    r.read("ticketParticles", ticketParticles);
    r.read("vipIcons", vipIcons);
    r.read("coinButton", coinButton);
    r.read("ticketButton", ticketButton);
    r.read("vipButton", vipButton);
}

// Listeners are registered under this object as owner, which is what lets onDestroy take them off
// again without keeping a token for each.
void SharedMenusController::awake() {
    if (engine::Button* b = coinButton.get()) b->onClick.add(this, &SharedMenusController::buttonCoinClicked);
    if (engine::Button* b = ticketButton.get()) b->onClick.add(this, &SharedMenusController::buttonTicketClicked);
    if (engine::Button* b = vipButton.get()) b->onClick.add(this, &SharedMenusController::buttonVipLevelClicked);
}

// The buttons are separate objects held by handle, so one that is still there must lose its
// listener before this object goes.
void SharedMenusController::onDestroy() {
    for (const auto* button : {&coinButton, &ticketButton, &vipButton})
        if (engine::Button* b = button->get()) b->onClick.removeAll(this);
}

// Values are written without animation and stored as baselines, so the first change counts from
// the real balance and not from the -1 the fields begin with.
void SharedMenusController::start() {
    _instance.set(this);
    DataController& d = data();
    oldCoins = d.coins();
    setText(coinsLabel, engine::Culture::groupedInt(oldCoins));
    oldTickets = d.tickets();
    setText(ticketsLabel, engine::Culture::groupedInt(oldTickets));
    // The level is a float whose fraction is the progress: with level() at 7.25 and playerLevel()
    // at 7, the label shows 7 and the bar is filled to 0.25.
    oldLevel = d.level();
    setText(levelLabel, engine::Culture::groupedInt(d.playerLevel()));
    // The raw fraction until the first count-up maps it into the bar's visible span.
    if (engine::Image* bar = levelBar.get()) bar->fillAmount = d.level() - static_cast<float>(d.playerLevel());
    updateVipLevel();
    updateUserInfo();
}

// Name and avatar changes share one handler, because updateUserInfo redraws the whole profile
// block. Each subscription here needs its matching removal in onDisable, or enabling the object
// again would add a second listener.
void SharedMenusController::onEnable() {
    DataController::coinsChanged.add(this, &SharedMenusController::updateCoins);
    DataController::ticketsChanged.add(this, &SharedMenusController::updateTickets);
    DataController::levelChanged.add(this, &SharedMenusController::updateLevel);
    DataController::vipLevelChanged.add(this, &SharedMenusController::updateVipLevel);
    DataController::playerNameChanged.add(this, &SharedMenusController::updateUserInfo);
    DataController::playerAvatarChanged.add(this, &SharedMenusController::updateUserInfo);
}

// A disabled bar hears no changes, and no event is left holding a listener for it.
void SharedMenusController::onDisable() {
    DataController::coinsChanged.removeAll(this);
    DataController::ticketsChanged.removeAll(this);
    DataController::levelChanged.removeAll(this);
    DataController::vipLevelChanged.removeAll(this);
    DataController::playerNameChanged.removeAll(this);
    DataController::playerAvatarChanged.removeAll(this);
}

void SharedMenusController::display() { setShown(containerGO, true); }
void SharedMenusController::hide() { setShown(containerGO, false); }
void SharedMenusController::DisplayMainMenu() { setShown(mainMenu, true); }
void SharedMenusController::HideMainMenu() { setShown(mainMenu, false); }
void SharedMenusController::DisplayMaps() { setShown(maps, true); }
void SharedMenusController::HideMaps() { setShown(maps, false); }
void SharedMenusController::DisplayGangsMenu() { setShown(gangsMenu, true); }
void SharedMenusController::HideGangsMenu() { setShown(gangsMenu, false); }
void SharedMenusController::DisplayFreeRideMenu() { setShown(freeRideMenu, true); }
void SharedMenusController::HideFreeRideMenu() { setShown(freeRideMenu, false); }
void SharedMenusController::DisplayOnlineRacesMenu() { setShown(onlineRacesMenu, true); }
void SharedMenusController::HideOnlineRacesMenu() { setShown(onlineRacesMenu, false); }
void SharedMenusController::DisplayPoliceModeMenu() { setShown(policeModeMenu, true); }
void SharedMenusController::HidePoliceModeMenu() { setShown(policeModeMenu, false); }
void SharedMenusController::displayCarArea() { setShown(carArea, true); }
void SharedMenusController::hideCarArea() { setShown(carArea, false); }

// Switches off the six section roots in one go. The car area and the bar's own container are not
// in the list and keep their state.
void SharedMenusController::ShowCenterUI() {
    for (const auto* root : {&mainMenu, &gangsMenu, &freeRideMenu, &onlineRacesMenu, &policeModeMenu, &maps})
        setShown(*root, false);
}

// The handlers receive no value: each count-up reads its target from the data store itself and its
// starting point from the matching old field.
void SharedMenusController::updateCoins() { startRoutine(coinCountUp()); }
void SharedMenusController::updateTickets() { startRoutine(ticketCountUp()); }
void SharedMenusController::updateLevel() { startRoutine(levelCountUp()); }

void SharedMenusController::updateVipLevel() {
    const int32_t level = data().playerVipLevel();
    // The level is used as an index, so it must be below the number of icons: with five icons, 0
    // to 4 are valid, while 5 or -1 is logged and the badge keeps the sprite it had.
    if (level < 0 || static_cast<size_t>(level) >= vipIcons.size()) {
        engine::Debug::LogError("SharedMenusController: no VIP badge for level " + std::to_string(level));
        return;
    }
    if (engine::Image* badge = vipLevel.get()) badge->sprite = vipIcons[static_cast<size_t>(level)];
}

// Each part is updated on its own, so a missing catalogue or player entry holds back only the
// photo. A player with an empty photo path keeps the picture already shown.
void SharedMenusController::updateUserInfo() {
    setText(usernameLabel, plainName(data().playerName()));
    RacingController* catalogue = RacingController::instance();
    RacerData* player = catalogue ? catalogue->getPlayerData() : nullptr;
    if (engine::Image* picture = userPicture.get(); picture && player && !player->avatar.photo.empty())
        picture->sprite = engine::ResourcePath{player->avatar.photo};
    if (engine::Image* flag = userFlag.get()) {
        // The flag of the country picked in the profile editor; none before one is picked.
        const ApplicationData* app = ApplicationData::instance();
        const CountryData* country = app ? app->getCountryFromCode(data().playerCountry()) : nullptr;
        if (country) flag->sprite = engine::ResourcePath{country->flag};
        // A missing application data object and a country code without a match both end here as
        // null, which hides the flag instead of leaving an earlier country's on screen.
        flag->gameObject()->SetActive(country != nullptr);
    }
}

// Target and colours are fixed when the routine begins, and oldCoins stays put until the end, so
// every frame interpolates between the same two numbers.
engine::Routine SharedMenusController::coinCountUp() {
    const float start = engine::Time::time();
    const int32_t target = data().coins();
    const engine::Color rest = GameColors::coinColor;
    if (engine::Text* label = coinsLabel.get()) label->color = rest;
    // Only a lower target is a fall. An equal one takes the increase colour, the sound and the
    // particles as well.
    const bool fell = target < oldCoins;
    const engine::Color pulse = fell ? GameColors::valueDecreaseColor : GameColors::valueIncreaseColor;
    if (!fell) {
        playMenuSound(AudioType::COIN_COUNTING);
        if (engine::ParticleSystem* p = coinParticles.get()) p->Play();
    }
    while (engine::Time::time() < start + coinChangeAnimationDuration) {
        const float elapsed = engine::Time::time() - start;
        // The handle is resolved again on every pass, because the label may be destroyed while the
        // routine is suspended between frames.
        if (engine::Text* label = coinsLabel.get()) {
            label->color = pulseColor(rest, pulse, elapsed);
            // Counting from 1000 to 1500 over one second, the label reaches 1125 at 0.25 s.
            const float shown = engine::Mathf::Lerp(static_cast<float>(oldCoins), static_cast<float>(target),
                                                    elapsed / coinChangeAnimationDuration);
            label->text = grouped(shown);
        }
        co_await engine::WaitForEndOfFrame{};
    }
    // The loop stops at the first frame past the end, so its last text usually falls short of the
    // target. The closing text also comes from the integer, since a float cannot hold every whole
    // number above 16777216.
    if (engine::Text* label = coinsLabel.get()) {
        label->text = engine::Culture::groupedInt(target);
        label->color = rest;
    }
    // Moves the baseline last; changing it earlier would shift the start of the interpolation
    // while it runs.
    oldCoins = target;
}

// Works as the coin count-up does, with its own baseline, duration, rest colour and particles.
engine::Routine SharedMenusController::ticketCountUp() {
    const float start = engine::Time::time();
    const int32_t target = data().tickets();
    const engine::Color rest = GameColors::ticketColor;
    if (engine::Text* label = ticketsLabel.get()) label->color = rest;
    const bool fell = target < oldTickets;
    const engine::Color pulse = fell ? GameColors::valueDecreaseColor : GameColors::valueIncreaseColor;
    // A gain in tickets is marked by particles alone, without a counting sound.
    if (!fell)
        if (engine::ParticleSystem* p = ticketParticles.get()) p->Play();
    while (engine::Time::time() < start + ticketChangeAnimationDuration) {
        const float elapsed = engine::Time::time() - start;
        if (engine::Text* label = ticketsLabel.get()) {
            label->color = pulseColor(rest, pulse, elapsed);
            const float shown = engine::Mathf::Lerp(static_cast<float>(oldTickets), static_cast<float>(target),
                                                    elapsed / ticketChangeAnimationDuration);
            label->text = grouped(shown);
        }
        co_await engine::WaitForEndOfFrame{};
    }
    if (engine::Text* label = ticketsLabel.get()) {
        label->text = engine::Culture::groupedInt(target);
        label->color = rest;
    }
    oldTickets = target;
}

// Progress is measured from the whole part of the old level, and increase counts the levels
// already passed. Going from 3.5 to 5.25, x = 4.2 gives an amount of 1.2: increase becomes 1, the
// label shows 4 and the bar is left with a fraction of 0.2.
engine::Routine SharedMenusController::levelCountUp() {
    const float start = engine::Time::time();
    const float target = data().level();
    int32_t increase = 0;
    const engine::Color glow = levelGlow ? levelGlow->color : engine::Color::white();
    while (engine::Time::time() < start + levelChangeAnimationDuration) {
        const float elapsed = engine::Time::time() - start;
        const float x = engine::Mathf::Lerp(oldLevel, target, elapsed / levelChangeAnimationDuration);
        const float amount = x - std::floor(oldLevel);
        // One level at most is added per frame. A longer jump is caught up over the following
        // frames, and the writes after the loop settle whatever is left.
        if (amount - static_cast<float>(increase) >= 1) {
            increase += 1;
            setText(levelLabel, grouped(std::floor(oldLevel) + static_cast<float>(increase)));
        }
        // The fraction is mapped to the span from 0.08 to 0.92, so 0 fills the bar to 0.08, 0.25
        // to 0.29 and a nearly full level to just under 0.92.
        if (engine::Image* bar = levelBar.get())
            bar->fillAmount = (amount - static_cast<float>(increase)) * 0.84f + 0.08f;
        if (engine::Image* g = levelGlow.get()) {
            const float c = std::fmod(elapsed, 1.0f);
            const float alpha =
                c < 0.5f ? engine::Mathf::Lerp(g->color.a, 0.6f, c) : engine::Mathf::Lerp(g->color.a, 0.0f, c - 0.5f);
            // Red, green and blue are those read before the loop; only the alpha changes from
            // frame to frame.
            g->color = {glow.r, glow.g, glow.b, alpha};
        }
        co_await engine::WaitForEndOfFrame{};
    }
    // The final label and bar are read from the store again, with the same mapping as in the loop,
    // so they do not depend on how many frames the animation got.
    DataController& d = data();
    setText(levelLabel, engine::Culture::groupedInt(d.playerLevel()));
    if (engine::Image* bar = levelBar.get())
        bar->fillAmount = (d.level() - static_cast<float>(d.playerLevel())) * 0.84f + 0.08f;
    oldLevel = target;
}

void SharedMenusController::buttonCoinClicked() { openStore(StoreTypes::Coin); }
void SharedMenusController::buttonTicketClicked() { openStore(StoreTypes::Ticket); }
void SharedMenusController::buttonVipLevelClicked() { openStore(StoreTypes::Vip); }

// The search is cancelled only after the store has been asked to open, and only while one is
// running.
void SharedMenusController::openStore(StoreTypes page) {
    playMenuSound(AudioType::UI_CLICK);
    MenuScreens::call(MenuScreens::displayStore, "store", page);
    if (MultiplayerConnection::isSearching)
        MenuScreens::call(MenuScreens::mapCancelSearchClicked, "map screen's search");
}
