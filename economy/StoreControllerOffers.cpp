/*
 * Turns the synced free-coin offers into store tiles, starts an offer when its tile is tapped and
 * pays its coins later or at once. The started and completed marks in FreeOfferState steer the
 * flow: offerListed reads them to choose the tiles, buttonOfferClicked sets started, and a payment
 * sets completed. Payment comes at the tap for a signed-in player or an installed app, on return
 * to the game for the page offers, and through updateGoogleProfile after a login. updateOffers
 * rebuilds offers_ from the synced list and has to follow a payment, so that the paid tile leaves
 * the screen.
 */
#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "economy/FreeOffer.h"
#include "economy/GarageParts.h"
#include "economy/StoreController.h"
#include "menus/MenuSound.h"
#include "menus/PopupController.h"
#include "platform/Files.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/Time.h"
#include "platform/UI.h"
#include "services/KestronaTools.h"

using namespace garage;

namespace {
constexpr float kOfferSpacing = 20;

DataController& data() { return *DataController::instance(); }

std::string term(const std::string& key) { return engine::Localization::translate(key); }

std::string upperTerm(const std::string& key) { return upperText(term(key)); }

// Null while there is no ApplicationData; otherwise it points into the live synced data, so it is
// read on the spot and not stored.
const std::vector<FreeOfferData>* syncedOffers() {
    ApplicationData* app = ApplicationData::instance();
    return app ? &app->syncedData.freeOffers : nullptr;
}

// A synced offer of a kind not named here gets no tile. A new kind needs a case here and another
// in buttonOfferClicked, whose default does nothing.
bool listedKind(FreeOfferType type) {
    switch (type) {
        case FreeOfferType::FBLIKE:
        case FreeOfferType::SIGNIN:
        case FreeOfferType::RATE:
        case FreeOfferType::APP:
        case FreeOfferType::TWITTER: return true;
        default: return false;
    }
}

// isAppInstalled is a hook that may be unset, and then an app counts as not installed. The name is
// checked first, so the hook is asked about plain package names only.
bool installed(const std::string& package) {
    return StoreController::isPlainPackageName(package) && StoreController::isAppInstalled &&
           StoreController::isAppInstalled(package);
}

void openLink(const std::string& link, const char* what) {
    if (link.empty()) {
        engine::Debug::LogWarning(std::string("StoreController: no ") + what + " is configured");
        return;
    }
    engine::Application::openURL(link);
}

void thanks(const std::string& titleTerm) {
    PopupController::display(term(titleTerm), term("coinsadded"));
    PopupController::addButton(term("ok"), nullptr, PopupButtonColor::YELLOW);
}
}  // namespace

bool StoreController::offerListed(const FreeOfferData& offer) const {
    if (!listedKind(offer.offerType)) return false;
    if (offer.offerType == FreeOfferType::APP) {
        // An app the kit cannot be asked about, or with no page to open, is no offer.
        if (!isPlainPackageName(offer.appPackage)) {
            engine::Debug::LogWarning("StoreController: an app offer without a plain package name is not listed");
            return false;
        }
        if (offer.appLink.empty()) {
            engine::Debug::LogWarning("StoreController: the app offer for '" + offer.appPackage +
                                      "' has no page to open and is not listed");
            return false;
        }
    }
    // An app that was on the device before the offer was started earns nothing, so its offer is
    // hidden. Once started, the same app must keep its tile, because the next tap on it is what
    // pays.
    if (!FreeOfferState::started(offer) && !offer.appPackage.empty() && installed(offer.appPackage)) return false;
    return !FreeOfferState::completed(offer);
}

void StoreController::updateOffers() {
    // Set even when no tile results, so that getOfferWithType does not rebuild an empty list on
    // each call.
    offersBuilt_ = true;
    offers_.clear();
    if (engine::GameObject* list = freeOffersContainer.get()) {
        const auto& children = list->children();
        // The test comes before the decrement, so the unsigned index ends cleanly: three children
        // are visited as 2, 1, 0, and an empty list is not entered.
        for (size_t i = children.size(); i-- > 0;) {
            engine::GameObject* child = children[i].get();
            // Destroyed tiles stay among the children until the frame ends, so a second rebuild in
            // one frame meets them again.
            if (child->isDestroyed()) continue;
            // Gone from the screen now; the object itself goes at the end of the frame.
            child->SetActive(false);
            engine::Destroy(child);
        }
    }
    if (const std::vector<FreeOfferData>* synced = syncedOffers()) {
        for (const FreeOfferData& offer : *synced) {
            if (!offerListed(offer)) continue;
            if (FreeOffer* tile = FreeOffer::newOffer(offer, offerTemplate, this))
                offers_.emplace_back(tile);
        }
    }
    setShown(noOffersLeftGO, offers_.empty());
    if (engine::GameObject* list = freeOffersContainer.get()) {
        // One tile under the other from the top of the list, as the tiles are tall.
        const auto* listRect = list->GetComponent<engine::RectTransform>();
        // y is the top edge of the next tile, counted from the middle of the list. With a list 600
        // high and tiles of 200, y starts at 300 and the first tile sits at 200; y then drops by
        // 220 to 80, and the second sits at -20, which leaves a gap of 20 between them.
        float y = listRect ? listRect->sizeDelta.y / 2 : 0;
        for (const auto& tile : offers_) {
            FreeOffer* t = tile.get();
            engine::GameObject* root = t ? (t->container.get() ? t->container.get() : t->gameObject()) : nullptr;
            if (!root) continue;
            root->setParent(list, false);
            if (auto* rt = root->GetComponent<engine::RectTransform>()) {
                rt->anchoredPosition = {0, y - rt->sizeDelta.y / 2};
                y -= rt->sizeDelta.y + kOfferSpacing;
            }
        }
    }
    offersChanged();
    MenuScreens::storeOffersChanged();
}

// Gives the first listed offer of the kind, or null. The pointer leads into a tile's own data and
// the next updateOffers replaces the tiles, so copy the offer if it is needed beyond that.
const FreeOfferData* StoreController::getOfferWithType(FreeOfferType type) {
    if (!offersBuilt_) updateOffers();
    for (const auto& tile : offers_)
        if (const FreeOffer* t = tile.get(); t && t->offerData.offerType == type) return &t->offerData;
    return nullptr;
}

// Does not test whether the offer is already paid, nor rebuild the tiles: the caller checks
// completed before and calls updateOffers after. The offer is marked completed before the coins
// are added.
void StoreController::payOffer(const FreeOfferData& offer, const std::string& titleTerm) {
    FreeOfferState::setStarted(offer, false);
    FreeOfferState::setCompleted(offer);
    data().addCoins(offer.coins, CoinTransactionType::FREEOFFER);
    thanks(titleTerm);
}

void StoreController::buttonOfferClicked(const FreeOfferData& offer) {
    playMenuSound(AudioType::UI_CLICK);
    // A tile or icon left from before a rebuild must not pay a second time.
    if (FreeOfferState::completed(offer)) {
        engine::Debug::Log("StoreController: the " + enumName(offer.offerType) + " offer is already paid");
        updateOffers();
        return;
    }
    switch (offer.offerType) {
        // The page kinds, this one, TWITTER and RATE, are only started here. onApplicationPause
        // pays them when the player comes back after a long enough absence.
        case FreeOfferType::FBLIKE:
            FreeOfferState::setStarted(offer, true);
            displayFacebookPage();
            break;
        case FreeOfferType::TWITTER:
            FreeOfferState::setStarted(offer, true);
            displayTwitterPage();
            break;
        case FreeOfferType::RATE:
            FreeOfferState::setStarted(offer, true);
            openLink(storePageLink, "store page");
            break;
        case FreeOfferType::SIGNIN:
            if (ApplicationData::isLoggedIn) {
                payOffer(offer, "congratulations");
                updateOffers();
            } else {
                // The started mark outlives the login, and updateGoogleProfile uses it to decide
                // whether to show the thanks popup.
                FreeOfferState::setStarted(offer, true);
                if (signIn) signIn();
            }
            break;
        case FreeOfferType::APP:
            if (!isPlainPackageName(offer.appPackage)) {
                engine::Debug::LogWarning("StoreController: an app offer without a plain package name does nothing");
                return;
            }
            // An app offer takes two taps: the first marks it started and opens the app's page, a
            // later one pays if the app is then installed. Until it is, each further tap only
            // shows the reminder and the offer stays started.
            if (!FreeOfferState::started(offer)) {
                FreeOfferState::setStarted(offer, true);
                openLink(offer.appLink, "app page");
                updateOffers();
            } else if (installed(offer.appPackage)) {
                payOffer(offer, "thankyou");
                KestronaTools::Analytics::LogItem(offer.appPackage, "Free Coins", offer.revenue, "USD", offer.appName,
                                                  offer.appPackage);
                updateOffers();
                if (launchApp) launchApp(offer.appPackage);
            } else {
                showDownloadReminder(offer);
            }
            break;
        default: break;
    }
}

void StoreController::showDownloadReminder(const FreeOfferData& offer) {
    PopupController::display(term("warning"), term("pleasemakesuredownload"));
    PopupController::addButton(upperTerm("cancel"), nullptr, PopupButtonColor::GRAY);
    // The button is pressed after this method has returned, so it carries its own copy of the link
    // and not a reference to the offer.
    const std::string link = offer.appLink;
    PopupController::addButton(upperTerm("download"), [link] { openLink(link, "app page"); }, PopupButtonColor::YELLOW);
}

void StoreController::displayFacebookPage() { startRoutine(socialPage(facebookAppLink, facebookPageLink)); }

void StoreController::displayTwitterPage() { startRoutine(socialPage(twitterAppLink, twitterPageLink)); }

// Both links are taken by value because the routine goes on after its caller has returned; a
// reference to a temporary string would dangle after the wait.
engine::Routine StoreController::socialPage(std::string appLink, std::string pageLink) {
    if (!appLink.empty()) engine::Application::openURL(appLink);
    // Real time shows whether the game was held up during the one-second wait. If 1.1 seconds have
    // passed, the app did not open and the web page is opened instead; after 8 seconds the page is
    // skipped. With no app link the wait still runs first.
    const float asked = engine::Time::realtimeSinceStartup();
    co_await engine::WaitForSeconds{1};
    // The social app took over when the wait outlasted three real seconds.
    if (engine::Time::realtimeSinceStartup() - asked < 3) openLink(pageLink, "social page");
}

// Pays the sign-in offer once the player is logged in. An offer that was not started from its tile
// is paid as well, but without the popup.
void StoreController::updateGoogleProfile() {
    if (!ApplicationData::isLoggedIn) return;
    const FreeOfferData* listed = getOfferWithType(FreeOfferType::SIGNIN);
    if (!listed) {
        // The tiles may be older than the synced list, so they are rebuilt once before the offer
        // is given up as not listed.
        updateOffers();
        listed = getOfferWithType(FreeOfferType::SIGNIN);
    }
    if (!listed || FreeOfferState::completed(*listed)) return;
    const FreeOfferData offer = *listed;
    if (FreeOfferState::started(offer)) {
        FreeOfferState::setStarted(offer, false);
        thanks("congratulations");
    }
    data().addCoins(offer.coins, CoinTransactionType::FREEOFFER);
    FreeOfferState::setCompleted(offer);
    updateOffers();
}

void StoreController::onApplicationPause(bool pauseStatus) {
    const float now = engine::Time::realtimeSinceStartup();
    if (pauseStatus) {
        timePaused = now;
        return;
    }
    // timePaused is zero until the first pause, so a resume with no pause before it pays nothing.
    // An absence of exactly kAwaySeconds is still too short.
    if (timePaused > 0 && now - timePaused > kAwaySeconds) {
        // The offers are copied out first, so the paying loop does not depend on the tiles in
        // offers_.
        std::vector<FreeOfferData> listed;
        for (const auto& tile : offers_)
            if (const FreeOffer* t = tile.get()) listed.push_back(t->offerData);
        for (const FreeOfferData& offer : listed) {
            const FreeOfferType type = offer.offerType;
            // SIGNIN and APP are left out because time away proves nothing for them; they are paid
            // on a login or an installed app.
            if (type != FreeOfferType::FBLIKE && type != FreeOfferType::RATE && type != FreeOfferType::TWITTER)
                continue;
            if (!FreeOfferState::started(offer) || FreeOfferState::completed(offer)) continue;
            payOffer(offer, "thankyou");
        }
    }
    // Runs after short absences too: an app installed in the meantime hides its offer if that was
    // not started.
    updateOffers();
}
