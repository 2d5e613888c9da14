/*
 * Shows the starter pack with its countdown, sells it and grants its contents. The pack is read
 * from the synced settings through offer() wherever it is needed, and it ends at the stored
 * install time stamp plus its duration. The same stamp serves as the sold mark: grantGift sets it
 * to kBought, after which offered() is false and a popup that wakes switches itself off. A
 * purchase goes from buttonBuyClicked to rwardGift, which grants the pack and refreshes the menu.
 */
#include "economy/StarterPackController.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "economy/GarageParts.h"
#include "economy/StorePurchases.h"
#include "menus/MenuController.h"
#include "menus/MenuScreens.h"
#include "menus/MenuSound.h"
#include "menus/ShownText.h"
#include "platform/Animation.h"
#include "platform/Clock.h"
#include "platform/Culture.h"
#include "platform/Engine.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/Picture.h"
#include "platform/Render.h"
#include "platform/Time.h"
#include "platform/UI.h"
#include "race_ui/MultiPlayerRenderCamera.h"
#include "services/OrvelSDK.h"

VANTORIA_REGISTER_COMPONENT(StarterPackController);

using namespace garage;

namespace {
// Runs the registration during static initialisation, before any popup needs the reset.
const bool kResetHooked = [] {
    engine::Engine::beforeReset().add([] { StarterPackController::resetStatics(); });
    return true;
}();

DataController& data() { return *DataController::instance(); }

std::string term(const std::string& key) { return engine::Localization::translate(key); }

// The synced offer, or none when the settings carry no starter pack.
const StarterPackData* offer() {
    ApplicationData* app = ApplicationData::instance();
    // A duration of zero or less stands for no pack, so callers need only test the pointer.
    if (!app || app->syncedData.starterPack.duration <= 0) return nullptr;
    return &app->syncedData.starterPack;
}

bool inCatalogue(const std::string& model) {
    ApplicationData* app = ApplicationData::instance();
    return app && std::any_of(app->cars.begin(), app->cars.end(), [&](const CarData& c) { return c.model == model; });
}

int32_t clampedSum(int64_t a, int64_t b) {
    // The sum is made in 64 bits and then cut to the 32-bit range, so it cannot wrap: 2147483000
    // plus 1000 gives 2147483647, not a negative count.
    return static_cast<int32_t>(std::clamp<int64_t>(a + b, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}
}  // namespace

void StarterPackController::resetStatics() {
    // Far enough back that the first updateTimer call writes at once: at time 0, -5 is less than
    // -1.
    lastTimerUpdate = -5;
    hooksOwner_ = nullptr;
    _instance.clear();
}

bool StarterPackController::isOpen() {
    StarterPackController* popup = instance();
    return popup && shown(popup->container);
}

std::string StarterPackController::countdown(int64_t seconds) {
    seconds = std::max<int64_t>(seconds, 0);
    char text[32];
    // Hours run on past a day, so 90061 seconds read 25:01:01. Even the largest 64-bit span needs
    // only 23 bytes with its terminator, well within the buffer.
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return text;
}

void StarterPackController::readFields(engine::FieldReader& r) {
    r.read("container", container);
    r.read("carImage", carImage);
    r.read("coinLabel", coinLabel);
    r.read("ticketLabel", ticketLabel);
    r.read("priceLabel", priceLabel);
    r.read("oldPriceLabel", oldPriceLabel);
    r.read("timeLeftLabel", timeLeftLabel);
    r.read("iconTimeLeftLabel", iconTimeLeftLabel);
    r.read("ribbonLabel", ribbonLabel);
    r.read("popupAnimation", popupAnimation);
    r.read("closeButton", closeButton);
    r.read("buyButton", buyButton);
}

void StarterPackController::awake() {
    _instance.set(this);
    if (engine::Button* b = closeButton.get())
        closeClick_ = b->onClick.add(this, &StarterPackController::buttonCloseClicked);
    if (engine::Button* b = buyButton.get()) buyClick_ = b->onClick.add(this, &StarterPackController::buttonBuyClicked);
    hooksOwner_ = this;
    MenuScreens::starterPack.display = [] { StarterPackController::display(); };
    MenuScreens::starterPack.isOpen = [] { return StarterPackController::isOpen(); };
    MenuScreens::starterPack.hide = [] {
        if (StarterPackController* popup = instance()) popup->hide();
    };
    // A bought pack never runs its timer again.
    if (data().installTimeStamp() == kBought) setEnabled(false);
}

void StarterPackController::onDestroy() {
    if (engine::Button* b = closeButton.get()) b->onClick.remove(closeClick_);
    if (engine::Button* b = buyButton.get()) b->onClick.remove(buyClick_);
    // Only the popup that filled the hooks last empties them, so an old one going away does not
    // cut off its replacement.
    if (hooksOwner_ == this) {
        hooksOwner_ = nullptr;
        MenuScreens::starterPack = {};
    }
    if (_instance.peek() == this) _instance.clear();
}

void StarterPackController::update() { updateTimer(false); }

// Tells only that a pack is synced and not yet bought. Running out of time is dealt with in
// updateTimer.
bool StarterPackController::offered() const { return offer() && data().installTimeStamp() != kBought; }

void StarterPackController::display() {
    StarterPackController* popup = instance();
    if (!popup) {
        engine::Debug::LogWarning("StarterPackController: no starter pack in this scene");
        return;
    }
    if (!popup->offered()) {
        engine::Debug::Log("StarterPackController: no starter pack is on offer");
        return;
    }
    // updateTimer switches the component off when the time is up, so it is switched on again here
    // for update to run.
    popup->setEnabled(true);
    popup->startRoutine(popup->displayDelayed());
}

engine::Routine StarterPackController::displayDelayed() {
    co_await engine::WaitForEndOfFrame{};
    // Open first, so the countdown is written at once rather than at the next second.
    setShown(container, true);
    updateValues();
    if (engine::Animation* a = popupAnimation.get()) a->Play("popupOpen");
}

void StarterPackController::hide() {
    // updateTimer also calls this while the popup is closed and only the icon is counting; then
    // there is nothing to reset.
    if (!shown(container)) return;
    if (engine::Animation* a = popupAnimation.get()) a->Play("DEFAULT");
    setShown(container, false);
}

void StarterPackController::buttonCloseClicked() {
    playMenuSound(AudioType::UI_BACK);
    hide();
}

void StarterPackController::updateValues() {
    const StarterPackData* pack = offer();
    if (!pack) return;
    if (engine::RawImage* image = carImage.get()) {
        // The model comes from the server and names a resource path: only a catalogue bike is loaded.
        MultiPlayerRenderCamera* maker = inCatalogue(pack->carModel) ? MultiPlayerRenderCamera::instance() : nullptr;
        std::shared_ptr<engine::RenderTexture> snapshot = maker ? maker->getCarTexture(pack->carModel) : nullptr;
        // Without a snapshot both the path and the picture are emptied, so the bike from an
        // earlier refresh does not stay on show.
        image->texture.path = snapshot ? snapshot->name : std::string();
        image->picture = snapshot ? std::make_shared<engine::Picture>(snapshot->readPixels()) : nullptr;
    }
    setText(coinLabel, replaceAll(term("bonus_coin"), "{0}", engine::Culture::groupedInt(pack->coins)));
    setText(ticketLabel, replaceAll(term("bonus_ticket"), "{0}", std::to_string(pack->tickets)));
    // The figure is fixed here and does not follow from the pack's price and old price.
    setText(ribbonLabel, replaceAll(term("discount"), "{0}", "60"));
    // The store's own price once it reported one, else the offer's; without either the scene's.
    // Texts from outside: shown without mark-up and capped, as the server's names are.
    const std::string price = plainName(data().getPriceOf(kProduct).value_or(pack->price));
    if (!price.empty()) setText(priceLabel, price);
    if (!pack->oldPrice.empty()) setText(oldPriceLabel, plainName(pack->oldPrice));
    // Passing true skips the once-a-second limit, so the popup does not open with an old time.
    updateTimer(true);
}

void StarterPackController::updateTimer(bool refresh) {
    const StarterPackData* pack = offer();
    if (!pack) return;
    const float now = engine::Time::time();
    // Both the per-frame calls and a forced refresh move lastTimerUpdate, so the next ordinary
    // write comes more than a second after either.
    if (!refresh && !(lastTimerUpdate < now - 1)) return;
    lastTimerUpdate = now;
    // Worked out from the clock each time instead of counted down, so time spent outside the game
    // counts too. A stamp of 1000000 with a duration of 86400 at time 1082800 leaves 3600, shown
    // as 01:00:00.
    const int64_t remaining =
        static_cast<int64_t>(data().installTimeStamp()) + pack->duration - engine::Clock::utcNow();
    const std::string text = countdown(remaining);
    if (shown(container)) setText(timeLeftLabel, text);
    // Written even while the popup is closed, because the icon's label is separate from the popup.
    setText(iconTimeLeftLabel, text);
    // The labels already read zero by now. What follows closes the popup, stops further update
    // calls and has the menu bring its icon up to date.
    if (remaining >= 1) return;
    hide();
    setEnabled(false);
    if (MenuController* menu = MenuController::instance()) menu->displayStarterPackIcon();
}

void StarterPackController::buttonBuyClicked() {
    // Checked again at the tap, since the settings or the stamp may have changed while the popup
    // was open.
    if (!offered()) {
        engine::Debug::LogWarning("StarterPackController: the starter pack is not on offer; nothing is sold");
        return;
    }
    engine::Handle<StarterPackController> self(this);
    // The answer may come after this popup is destroyed. A paid pack is then still granted through
    // the static grantGift, and only the sound and the menu refresh are left out.
    if (!purchases_.askPurchase(kProduct, [self](bool paid) {
            if (StarterPackController* s = self.get()) s->rwardGift(paid);
            else if (paid) grantGift();
        }))
        return;
    // Reached only when askPurchase took the request, so a refused tap is not logged.
    OrvelSDK::commonLog("new_package", "");
}

void StarterPackController::rwardGift(bool isTrue) {
    // The order matters: an unpaid answer stops at the first test and never reaches grantGift. If
    // nothing could be granted, the popup stays as it is.
    if (!isTrue || !grantGift()) return;
    playMenuSound(AudioType::UI_CLICK);
    // Redraws the current screen so that it can pick up the new balances and bike.
    if (MenuController* menu = MenuController::instance()) menu->displayActiveScreen();
    hide();
}

bool StarterPackController::grantGift() {
    const StarterPackData* pack = offer();
    if (!pack) {
        engine::Debug::LogError(
            "StarterPackController: the starter pack was paid but the offer is gone; nothing is granted");
        return false;
    }
    const std::string receipt = StorePurchases::currentReceipt();
    DataController& d = data();
    d.addCoins(pack->coins, CoinTransactionType::STARTERPACK);
    d.setTickets(clampedSum(d.tickets(), pack->tickets));
    // An unknown bike does not undo the rest: coins and tickets are kept, and the pack still
    // counts as bought.
    if (inCatalogue(pack->carModel)) {
        d.setCarPurchased(pack->carModel, true);
        d.setLastSelectedCarModel(pack->carModel);
    } else {
        engine::Debug::LogError("StarterPackController: the pack's bike '" + pack->carModel +
                                "' is not in the catalogue; it is not granted");
    }
    // Overwrites the install time, so offered() turns false and the pack cannot be sold a second
    // time.
    d.setInstallTimeStamp(kBought);
    StorePurchases::record({kProduct, {}, pack->coins, pack->tickets, 0, receipt});
    return true;
}
