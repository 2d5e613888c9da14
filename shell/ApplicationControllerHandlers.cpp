/*
 * Applies the kit's reports to the player's stored data: store inventory, purchases, quest
 * rewards, push rewards, push tokens and the install referrer. Reward data arrives as JSON text,
 * is read into a key-to-value map and passes through the small field readers at the top, which
 * return an empty optional and fill an error text when a value is unfit. A quest grants one kind
 * of reward, while a push may grant several and is checked in full before anything changes. The
 * inventory report fills the store item list that purchase tracking later searches for price,
 * currency and name.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>

#include "shell/ApplicationController.h"
#include "core/DataController.h"
#include "core/Extensions.h"
#include "platform/Clock.h"
#include "platform/Culture.h"
#include "platform/Log.h"
#include "services/Analytics.h"
#include "services/KestronaTools.h"

namespace {
using Json = nlohmann::json;
using Payload = std::map<std::string, Json>;

// A whole number of the int range, given as a JSON number or as its decimal text.
std::optional<int32_t> wholeNumber(const Json& v) {
    double value = 0;
    if (v.is_number_integer()) {
        // The JSON library also counts unsigned values as integers. They are compared unsigned
        // because reading a huge one as int64_t would wrap: 18446744073709551615 would turn into
        // -1 and pass the range test.
        if (v.is_number_unsigned()) {
            if (v.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return std::nullopt;
            return static_cast<int32_t>(v.get<uint64_t>());
        }
        int64_t n = v.get<int64_t>();
        if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max()) return std::nullopt;
        return static_cast<int32_t>(n);
    }
    if (v.is_number_float()) {
        value = v.get<double>();
    } else if (v.is_string()) {
        // Numeric text becomes a double and shares the checks below with JSON floats. A double
        // holds every int32_t value exactly, so nothing is lost on the way.
        auto parsed = engine::Culture::parseNumber(v.get_ref<const std::string&>());
        if (!parsed) return std::nullopt;
        value = *parsed;
    } else {
        return std::nullopt;
    }
    // These tests must precede the cast, since converting a NaN or an out-of-range double to
    // int32_t is undefined. 3.0 passes as 3, while 3.5 is refused because its floor differs.
    if (!std::isfinite(value) || value != std::floor(value) || value < std::numeric_limits<int32_t>::min() ||
        value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(value);
}

// The pointer leads into the map, so it is valid only as long as the payload is. A key whose value
// is JSON null still counts as present and is then refused by the readers below.
const Json* member(const Payload& p, const char* key) {
    auto it = p.find(key);
    return it == p.end() ? nullptr : &it->second;
}

// A reward amount: a whole number, never below 0, since a reward gives and never takes.
std::optional<int32_t> amount(const Payload& p, const char* key, std::string& error) {
    // Dereferences the lookup without a test: callers must first have found the key with member().
    // The error text is written only on failure, which lets a caller use it as the sign that
    // something went wrong.
    auto n = wholeNumber(*member(p, key));
    if (!n || *n < 0) {
        error = std::string("\"") + key + "\" is not a whole number of 0 or more";
        return std::nullopt;
    }
    return n;
}

std::optional<std::string> text(const Payload& p, const char* key, std::string& error) {
    // Needs the key to be present, as amount() does. An empty string is refused like a value of
    // another type.
    const Json& v = *member(p, key);
    if (!v.is_string() || v.get_ref<const std::string&>().empty()) {
        error = std::string("\"") + key + "\" is not a text";
        return std::nullopt;
    }
    return v.get<std::string>();
}

// A free rental: a bike of the catalogue and a duration that ends within the time-stamp range.
struct FreeCar {
    std::string model;
    int32_t seconds = 0;
};
std::optional<FreeCar> freeCar(const Payload& p, std::string& error) {
    // Both keys must be present before this is called. The checks stop at the first failure, so
    // the error text names one cause.
    auto model = text(p, "freeCar", error);
    if (!model) return std::nullopt;
    auto seconds = amount(p, "freeDuration", error);
    if (!seconds) return std::nullopt;
    // grantFreeCar narrows this same sum to int32_t, so the limit has to hold here. With a clock
    // of 1700000000 and a duration of 500000000 the end would be 2200000000, above 2147483647, and
    // the rental is refused.
    if (engine::Clock::utcNow() + *seconds > std::numeric_limits<int32_t>::max()) {
        error = "\"freeDuration\" ends beyond the time-stamp range";
        return std::nullopt;
    }
    ApplicationController* app = ApplicationController::instance();
    // With no application object there is no catalogue to search, and the bike counts as unknown.
    bool known = app && std::any_of(app->data().cars.begin(), app->data().cars.end(), [&](const CarData& c) { return c.model == *model; });
    if (!known) {
        error = "\"freeCar\" names no bike of the catalogue";
        return std::nullopt;
    }
    return FreeCar{*model, *seconds};
}

std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
    // The search resumes behind the inserted text, so a replacement that contains the pattern is
    // not replaced again: "a:b:c" with ":" to "-" gives "a-b-c". The pattern must not be empty, as
    // an empty one matches everywhere and the loop might not end.
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
    return s;
}

int32_t saturatingAdd(int32_t value, int32_t change) {
    // Added in 64 bits and then clamped: 2147483000 plus 1000 gives 2147483647 instead of
    // overflowing.
    int64_t sum = static_cast<int64_t>(value) + change;
    return static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The referrer goes out with every sync; keep it to one short printable line.
constexpr size_t kMaxReferrerLength = 1024;
bool printableLine(const std::string& s) {
    // The cast matters where char is signed: bytes of non-ASCII UTF-8 text would be negative there
    // and be taken for control characters. Tabs and line breaks are refused, and an empty string
    // passes.
    return std::none_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}
}  // namespace

// ---- store inventory and purchases

void ApplicationController::queryInventory() {
    if (!data().syncedData.skus.empty()) KestronaTools::IAB::queryInventory(data().syncedData.skus);
}

bool ApplicationController::checkIfInventoryReady() {
    if (ApplicationData::inventoryReady) return true;
    // A false answer also starts a query. The flag turns true when queryInventorySucceeded runs,
    // so a caller has to ask again later.
    KestronaTools::IAB::queryInventory(data().syncedData.skus);
    return false;
}

void ApplicationController::queryInventorySucceeded(const std::vector<KestronaTools::Purchase>& purchases,
                                                    const std::vector<KestronaTools::SkuInfo>& skuInfos) {
    ApplicationData::inventoryReady = true;
    // Rebuilt from nothing on each report, so repeated queries leave no duplicate entries.
    ApplicationData::storeItems.clear();
    DataController& data = *DataController::instance();
    for (const auto& info : skuInfos) {
        StoreItem item;
        item.currencyCode = info.price_currency_code;
        item.name = info.title;
        // The store gives the amount in millionths of a currency unit: 1990000 becomes 1.99. The
        // store's own price text is kept separately under the product id.
        item.price = static_cast<float>(info.price_amount_micros) / 1000000.0f;
        item.sku = info.productId;
        ApplicationData::storeItems.push_back(std::move(item));
        data.setPriceOf(info.productId, info.price);
    }
    // Raised after the item list and the price texts are complete, so listeners read the new
    // values.
    ApplicationData::pricesChanged.raise();
    std::vector<std::string> bought;
    bought.reserve(purchases.size());
    for (const auto& p : purchases) bought.push_back(p.productId);
    // Consuming a product tells the store it has been used up, which makes it available to buy
    // again.
    KestronaTools::IAB::consumeProducts(bought);
}

void ApplicationController::trackSucceededPurchase(const KestronaTools::Purchase& purchase) {
    DataController& data = *DataController::instance();
    // Recorded before the item lookup, so the product id is kept even when the inventory list
    // holds no entry for it.
    data.addPurchasedSKU(purchase.productId);
    auto item = std::find_if(ApplicationData::storeItems.begin(), ApplicationData::storeItems.end(),
                             [&](const StoreItem& s) { return s.sku == purchase.productId; });
    // Price, currency and name below are read through this iterator, so the end of the list must
    // not get past this point.
    if (item == ApplicationData::storeItems.end()) return;
    const CoinPackData* coins = this->data().storedata.getCoinPackWithID(purchase.productId);
    const TicketPackData* tickets = this->data().storedata.getTicketPackWithID(purchase.productId);
    // A product may be a coin pack, a ticket pack or neither, hence the null tests. The flag is
    // only ever switched on here; buying a pack without it leaves an earlier setting alone.
    if ((coins && coins->adFree) || (tickets && tickets->adFree)) data.setAdFree(true);
    // The client's purchase record: "price" and "currency" are its own keys, which a plain event drops.
    Kestrona::Analytics::Analytics::LogPurchase(purchase.productId, item->price, item->currencyCode,
                                                {{"item_id", replaceAll(item->name, ":", "-")}});
}

void ApplicationController::trackFailedPurchase(const std::string&, int32_t) {}

// ---- quests, pushes and the referrer

void ApplicationController::questCompleted(const KestronaTools::Quest& quest) {
    KestronaTools::PGS::ShowStateChangedPopup(quest.questId);
}

void ApplicationController::questClaimed(const KestronaTools::QuestMilestone& milestone) {
    auto reward = Extensions::dictionaryFromJson(milestone.rewardData);
    if (!reward) {
        engine::Debug::LogWarning("Quest reward ignored: its data is not a JSON object");
        return;
    }
    DataController& data = *DataController::instance();
    std::string error;
    // Captures the error text by reference, so it logs what the field readers wrote after this
    // line.
    auto refuse = [&error] { engine::Debug::LogWarning("Quest reward ignored: " + error); };
    const Payload& p = *reward;

    // The first matching key decides and the rest are ignored: with both "coins" and "ticket" only
    // the coins are granted. A "freeCar" without "freeDuration" does not match its branch and
    // falls through to the next ones.
    if (member(p, "coins")) {
        auto n = amount(p, "coins", error);
        if (!n) return refuse();
        data.addCoins(*n, CoinTransactionType::QUEST);
        showPopup("congratulations", replaceAll(term("coinsaddedforquest"), "%1", std::to_string(*n)));
        addPopupButton("ok", nullptr, PopupButtonColor::YELLOW);
    } else if (member(p, "freeCar") && member(p, "freeDuration")) {
        auto car = freeCar(p, error);
        if (!car) return refuse();
        grantFreeCar(car->model, car->seconds);
    } else if (member(p, "unlockCar")) {
        auto model = text(p, "unlockCar", error);
        if (!model) return refuse();
        CarData* car = ApplicationData::getCarWithModel(*model);
        // A model that yields no bike ends the quest here, before any data changes or a popup
        // shows.
        if (!car) return;
        car->setIsPurchased(true);
        data.setLastSelectedCarModel(car->model);
        showPopup("congratulations", term("carwonwithquest"));
        addPopupButton("ok", nullptr, PopupButtonColor::YELLOW);
    } else if (member(p, "ticket")) {
        auto n = amount(p, "ticket", error);
        if (!n) return refuse();
        data.setTickets(saturatingAdd(data.tickets(), *n));
        showPopup("congratulations", replaceAll(term("ticketwonwithquest"), "%1", std::to_string(*n)));
        addPopupButton("ok", nullptr, PopupButtonColor::YELLOW);
    }
}

void ApplicationController::pushNotificationReceived(const std::string& json) {
    engine::Debug::Log("json: " + json);
    auto payload = Extensions::dictionaryFromJson(json);
    if (!payload) {
        engine::Debug::LogWarning("Push payload ignored: it is not a JSON object");
        return;
    }
    const Payload& p = *payload;
    // Checked whole first, so a bad field leaves every reward of the payload unapplied.
    std::string error;
    // A filled optional means the key was present and valid. An amount of 0 is also filled, so its
    // popup still appears.
    std::optional<int32_t> tickets, coins;
    std::optional<FreeCar> car;
    if (member(p, "freeTicket")) tickets = amount(p, "freeTicket", error);
    // Each check runs only while no error is set, so the first bad field is the one logged. With
    // "freeTicket" 3 and "freeCoin" -1 the tickets are read, the coins fail and neither is
    // granted.
    if (error.empty() && member(p, "freeCoin")) coins = amount(p, "freeCoin", error);
    if (error.empty() && member(p, "freeCar") && member(p, "freeDuration")) car = freeCar(p, error);
    if (!error.empty()) {
        engine::Debug::LogWarning("Push payload ignored: " + error);
        return;
    }

    DataController& data = *DataController::instance();
    if (tickets) {
        data.setTickets(saturatingAdd(data.tickets(), *tickets));
        showPopup("congratulations", replaceAll(term("pushfreeticket"), "%1", std::to_string(*tickets)));
        addPopupButton("no", nullptr, PopupButtonColor::GRAY);
        // Runs later, when the button is pressed, and reads the hook table at that moment, so it
        // captures nothing that could have gone by then.
        addPopupButton("yes", [] {
            if (menuHooks.buttonBonusGameClicked)
                menuHooks.buttonBonusGameClicked();
            else
                engine::Debug::Log("Case wheel opened from the main menu");
        }, PopupButtonColor::YELLOW);
    }
    if (coins) {
        data.addCoins(*coins, CoinTransactionType::PUSH);
        showPopup("congratulations", term("coinsadded"));
        addPopupButton("ok", nullptr, PopupButtonColor::YELLOW);
    }
    // The separate tests let one push grant tickets, coins and a rental together, unlike a quest
    // reward.
    if (car) grantFreeCar(car->model, car->seconds);
}

void ApplicationController::pushRegistrationComplete(const std::string& token) {
    // Stored before the sync starts. A stored token also makes later starts on the Apple phone
    // platform skip the kit's push registration.
    DataController::instance()->setPushToken(token);
    data().syncedData.SyncWithWeb(SyncType::USER);
}

void ApplicationController::referrerReceived(const std::string& referrer) {
    // The length is counted in bytes, so text with multi-byte characters reaches the limit sooner.
    // A refused referrer leaves the stored one unchanged and starts no sync.
    if (referrer.size() > kMaxReferrerLength || !printableLine(referrer)) {
        engine::Debug::LogWarning("Install referrer ignored: not one printable line of at most " +
                                  std::to_string(kMaxReferrerLength) + " characters");
        return;
    }
    // Must be stored before the sync call, so that this sync already carries it.
    DataController::instance()->setReferrer(referrer);
    data().syncedData.SyncWithWeb(SyncType::USER);
}

void ApplicationController::grantFreeCar(const std::string& model, int32_t seconds) {
    // The cast relies on freeCar() having checked the end time; a new caller has to make the same
    // check first.
    DataController::instance()->setCarFreeUntil(model, static_cast<int32_t>(engine::Clock::utcNow() + seconds));
    // Whole hours for the popup only, while the stored end keeps the exact seconds. Halves go to
    // the even number: 5400 seconds (1.5 hours) and 9000 seconds (2.5 hours) both show 2.
    const auto hours = static_cast<int32_t>(engine::roundHalfEven(seconds / 3600.0));
    if (menuHooks.displayFreeCarPopup)
        menuHooks.displayFreeCarPopup(model, hours);
    else
        engine::Debug::Log("Free bike popup: " + model + " for " + std::to_string(hours) + " hours");
}

// ---- the shared popup

void ApplicationController::showPopup(const std::string& titleTerm, const std::string& message) {
    // The title is a term key translated here, whereas the message must arrive as finished text,
    // because callers have already put amounts into it.
    const std::string title = term(titleTerm);
    if (menuHooks.displayPopup)
        menuHooks.displayPopup(title, message);
    else
        engine::Debug::Log("Popup '" + title + "': " + message);
}

void ApplicationController::addPopupButton(const std::string& labelTerm, std::function<void()> action,
                                           PopupButtonColor color) {
    // Without a hook the button and its action are dropped, and only the popup's title and message
    // reach the log.
    if (menuHooks.addPopupButton) menuHooks.addPopupButton(term(labelTerm), std::move(action), color);
}
