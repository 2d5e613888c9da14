/*
 * Runs the timed promotion popup, from choosing an offer to handing over what was bought.
 * hasPromotion puts the first synced promotion not yet marked as promoted, and its full duration,
 * into static members; display then starts the routine that loads the picture, fills the popup and
 * lets the timer run. hasPromotion has to come first, because the routine shows whatever
 * currentPromotion holds. hide marks the offer as promoted and, if the popup was visible, starts
 * the menu's next startup action; the paths that end up showing nothing start that action
 * themselves, so the queue is not left waiting.
 */
#include "economy/PromotionController.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "core/Utilities.h"
#include "economy/RewardParts.h"
#include "menus/MenuController.h"
#include "menus/MenuScreens.h"
#include "menus/MenuSound.h"
#include "menus/PopupController.h"
#include "menus/ShownText.h"
#include "platform/Animation.h"
#include "platform/Culture.h"
#include "platform/Engine.h"
#include "platform/Files.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/Picture.h"
#include "platform/Time.h"
#include "platform/UI.h"
#include "race_ui/LoadingController.h"
#include "services/KestronaTools.h"

VANTORIA_REGISTER_COMPONENT(PromotionController);

using rewards::setText;
using rewards::show;

namespace {
// The bool only gives the lambda a place to run during static initialisation, so the reset is
// registered without an explicit call.
const bool kResetHooked = [] {
    engine::Engine::beforeReset().add([] { PromotionController::resetStatics(); });
    return true;
}();

// Needs a live DataController, since the pointer is used without a check.
DataController& data() { return *DataController::instance(); }
std::string term(const std::string& key) { return engine::Localization::translate(key); }

// The catalogue's own look-up falls back to its first bike; a name from the server must match.
bool inCatalogue(const std::string& model) {
    // Without application data no model counts as known, so purchaseCompleted gives no bike.
    ApplicationData* app = ApplicationData::instance();
    if (!app) return false;
    for (const CarData& car : app->cars)
        if (car.model == model) return true;
    return false;
}
}  // namespace

// These statics outlive any one popup, so they are put back by hand. The -5 lies more than a
// second before time zero: at time 0 the gap is 5, so the first updateTimer call ticks at once.
void PromotionController::resetStatics() {
    currentPromotion.reset();
    timeLeft = 0;
    lastTimerUpdate = -5;
    hooksOwner_ = nullptr;
    _instance.clear();
}

std::string PromotionController::getPrice(const Promotion& p) { return data().getPriceOf(p.SKU).value_or(p.price); }

std::string PromotionController::getOldPrice(const Promotion& p) {
    return data().getPriceOf(p.oldSKU).value_or(p.oldPrice);
}

bool PromotionController::isPromoted(const Promotion& p) { return data().isPromotionPromoted(p.id); }
void PromotionController::setPromoted(const Promotion& p, bool promoted) { data().setPromotionPromoted(p.id, promoted); }

void PromotionController::readFields(engine::FieldReader& r) {
    r.read("container", container);
    r.read("box", box);
    r.read("image", image);
    r.read("oldPriceLabel", oldPriceLabel);
    r.read("priceLabel", priceLabel);
    r.read("timeLeftLabel", timeLeftLabel);
    r.read("bottomGO", bottomGO);
    r.read("popupAnimation", popupAnimation);
    r.read("buyButton", buyButton);
    r.read("closeButton", closeButton);
}

// The menu reaches the popup through the slots in MenuScreens. Their lambdas look up the instance
// at each call instead of keeping this pointer, and hooksOwner_ records which popup filled them
// last.
void PromotionController::awake() {
    _instance.set(this);
    if (engine::Button* b = buyButton.get()) b->onClick.add(this, &PromotionController::buttonBuyClicked);
    if (engine::Button* b = closeButton.get()) b->onClick.add(this, &PromotionController::hide);
    hooksOwner_ = this;
    MenuScreens::promotion = {[] { display(); }, [] { return isOpen(); }, [] {
                                  if (PromotionController* p = instance()) p->hide();
                              }};
    MenuScreens::hasPromotion = [] { return hasPromotion(); };
}

void PromotionController::onDestroy() {
    for (engine::Button* b : {buyButton.get(), closeButton.get()})
        if (b) b->onClick.removeAll(this);
    if (_instance.peek() == this) _instance.clear();
    // A popup that is replaced may be destroyed after its successor woke. Then hooksOwner_ is
    // already the successor, and leaving here keeps the successor's hooks in place.
    if (hooksOwner_ != this) return;
    hooksOwner_ = nullptr;
    MenuScreens::promotion = {};
    MenuScreens::hasPromotion = nullptr;
}

bool PromotionController::isOpen() {
    PromotionController* p = instance();
    // A container under an inactive parent counts as closed, even if it is active itself.
    return p && p->container && p->container->activeInHierarchy();
}

// Asking also chooses: a true answer stores the offer and sets timeLeft back to its full duration.
// A false answer leaves both members as they were.
bool PromotionController::hasPromotion() {
    ApplicationData* app = ApplicationData::instance();
    if (!app) return false;
    for (const Promotion& p : app->syncedData.promotions) {
        if (isPromoted(p)) continue;
        currentPromotion = p;
        timeLeft = static_cast<float>(p.duration);
        return true;
    }
    return false;
}

void PromotionController::display() {
    PromotionController* p = instance();
    if (!p) {
        engine::Debug::LogWarning("PromotionController: no promotion popup in this scene");
        // The startup queue waits for this popup to finish, so it is moved on even when there is
        // no popup to show.
        MenuController::executeNextStartupAction();
        return;
    }
    p->startRoutine(p->displayRoutine());
}

engine::Routine PromotionController::displayRoutine() {
    co_await engine::WaitForEndOfFrame{};
    if (!currentPromotion) {
        MenuController::executeNextStartupAction();
        co_return;
    }
    // The outer optional tells whether the loader has answered, the inner pointer whether it
    // brought a picture. It is shared because the callback may run after this routine's own frame
    // is gone.
    auto loaded = std::make_shared<std::optional<std::shared_ptr<const engine::Picture>>>();
    // The loader takes only https pictures, and the settings reader dropped any other address.
    Utilities::loadImageWithCache(currentPromotion->imageURL, this,
                                  [loaded](std::shared_ptr<const engine::Picture> picture) { *loaded = picture; });
    co_await engine::WaitUntil{[loaded] { return loaded->has_value(); }};
    // The offer is not marked as promoted on this path, so hasPromotion can choose it again.
    if (!**loaded) {
        engine::Debug::LogWarning("PromotionController: the promotion's picture did not load; it is offered again later");
        MenuController::executeNextStartupAction();
        co_return;
    }
    if (engine::RawImage* picture = image.get()) picture->picture = **loaded;
    show(container, true);
    updateValues();
    if (engine::Animation* a = popupAnimation.get()) {
        a->setEnabled(true);
        a->Play("popupOpen");
    }
    // Set only now, so update takes nothing off the offer's time while the picture is loading.
    isTimerActive = true;
}

void PromotionController::updateValues() {
    if (!currentPromotion) return;
    // An empty marketURL means a purchase through the billing kit. A link offer has no use for the
    // bottom part, so that is hidden and the frame shrinks from 558 to 470 in height.
    const bool purchase = currentPromotion->marketURL.empty();
    show(bottomGO, purchase);
    if (engine::RectTransform* frame = box.get()) frame->sizeDelta = purchase ? kPurchaseBox : kLinkBox;
    setText(priceLabel, getPrice(*currentPromotion));
    setText(oldPriceLabel, getOldPrice(*currentPromotion));
    updateTimer();
}

void PromotionController::updateTimer() {
    if (!currentPromotion) return;
    const float now = engine::Time::time();
    // update calls this each frame, but the count and label change only when more than a second
    // has passed since the last tick.
    if (now - lastTimerUpdate > 1) {
        lastTimerUpdate = now;
        timeLeft -= 1;
        // A timeLeft of 125 becomes 124 on the tick and reads 02:04; the lower bound keeps a
        // negative count from being printed.
        const int64_t left = std::max<int64_t>(static_cast<int64_t>(std::floor(timeLeft)), 0);
        setText(timeLeftLabel, engine::Culture::twoDigits(left / 60 % 60) + ":" + engine::Culture::twoDigits(left % 60));
    }
    // With 3 seconds left the ticks write 00:02, 00:01 and 00:00, and the last one closes the
    // popup in the same call.
    if (timeLeft < 1) hide();
}

void PromotionController::update() {
    if (isTimerActive) updateTimer();
}

void PromotionController::hide() {
    if (engine::Animation* a = popupAnimation.get()) {
        a->Play("DEFAULT");
        a->setEnabled(false);
    }
    // Read before the container is switched off, because isOpen looks at that very container.
    const bool wasShown = isOpen();
    show(container, false);
    isTimerActive = false;
    // Closing, buying, following the link and running out of time all end here, so each of them
    // uses up the offer.
    if (currentPromotion) setPromoted(*currentPromotion, true);
    // A late purchase answer can call hide on a popup the player has already closed; the check
    // keeps the startup queue from moving on twice.
    if (wasShown) MenuController::executeNextStartupAction();
}

void PromotionController::buttonBuyClicked() {
    playMenuSound(AudioType::UI_CLICK);
    if (!currentPromotion) return;
    // A copy, because the static offer can change or be reset before the billing kit answers; the
    // answer must be matched with what was on show at the tap.
    const Promotion shown = *currentPromotion;
    if (!shown.marketURL.empty()) {
        hide();
        engine::Application::openURL(shown.marketURL);
        return;
    }
    // One purchase at a time: a second tap while the kit has not answered asks nothing more.
    if (purchasePending_) return;
    purchasePending_ = true;
    LoadingController::display(false, false);
    // The timeout removes only the overlay. purchasePending_ stays set, so further taps on a
    // purchase still ask nothing until an answer comes.
    invoke("purchaseWait", kPurchaseWaitSeconds, [] { LoadingController::hide(); });
    engine::Handle<PromotionController> self(this);
    auto answered = std::make_shared<bool>(false);
    KestronaTools::IAB::purchaseProduct(
        shown.SKU, KestronaTools::IAB::CONSUMABLE_PAYLOAD,
        [self, shown, answered](bool success, const std::optional<std::string>& message) {
            // The kit keeps its last handler; only the first answer after this tap counts.
            if (*answered) return;
            *answered = true;
            if (PromotionController* p = self.get()) p->purchaseCompleted(shown, success, message);
        });
}

void PromotionController::purchaseCompleted(const Promotion& bought, bool success,
                                            const std::optional<std::string>& message) {
    purchasePending_ = false;
    // Otherwise the leftover timer could close a loading overlay that something else opened later.
    cancelInvoke("purchaseWait");
    LoadingController::hide();
    // The popup stays open and the offer unmarked after a failure, and with purchasePending_
    // cleared the player can try again.
    if (!success) {
        PopupController::display(term("error"), plainName(message.value_or(""), kMaxShownMessage));
        PopupController::addButton(term("ok"), nullptr, PopupButtonColor::GRAY);
        return;
    }
    DataController& d = data();
    if (bought.coins > 0) d.addCoins(bought.coins, CoinTransactionType::PROMOTION);
    if (bought.tickets > 0) d.setTickets(d.tickets() + bought.tickets);
    if (!bought.carModel.empty()) {
        // A model missing from the catalogue costs only the bike; coins, tickets and the ad-free
        // state are still granted.
        if (inCatalogue(bought.carModel)) {
            d.setCarPurchased(bought.carModel, true);
            rewards::showBikeInGarage(bought.carModel);
        } else {
            engine::Debug::LogWarning("PromotionController: the promotion's bike '" + plainName(bought.carModel) +
                                      "' is not in the catalogue; no bike is given");
        }
    }
    // Only ever switches ads off: an offer without noAD leaves an ad-free state from earlier
    // untouched.
    if (bought.noAD) d.setAdFree(true);
    hide();
}
