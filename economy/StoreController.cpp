/*
 * Drives the store overlay: opening it on a tab, filling its rows and VIP panel, and selling packs
 * and the premium case. Opening a tab goes through its toggle, whose listener switches the page,
 * label colour and VIP comment. A tap on a pack is resolved to a product and a catalogue row,
 * frozen into an order and sent to the purchase queue; the answer comes back through a handle. If
 * the store still lives it grants and closes, otherwise static grant functions pay without any
 * screen. Other screens reach the store through function hooks filled in awake and emptied in
 * onDestroy, and only the store that filled them last may empty them.
 */
#include "economy/StoreController.h"

#include <algorithm>
#include <limits>

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "core/GameColors.h"
#include "core/Utilities.h"
#include "economy/EconomyScreens.h"
#include "economy/FreeOffer.h"
#include "economy/GarageParts.h"
#include "economy/MiniGameController.h"
#include "economy/StorePurchases.h"
#include "menus/MenuSound.h"
#include "platform/Culture.h"
#include "platform/Engine.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/Time.h"
#include "platform/UI.h"
#include "services/KestronaTools.h"
#include "services/OrvelSDK.h"

VANTORIA_REGISTER_COMPONENT(StoreController);

using namespace garage;

namespace {
// The constant exists for its initialiser, which resets the statics once at load and registers the
// same reset to run before every engine reset.
const bool kResetHooked = [] {
    StoreController::resetStatics();
    engine::Engine::beforeReset().add([] { StoreController::resetStatics(); });
    return true;
}();

// Dereferenced without a check, so a DataController must exist before anything here shows prices
// or VIP data or grants a purchase.
DataController& data() { return *DataController::instance(); }

std::string term(const std::string& key) { return engine::Localization::translate(key); }

// Null while there is no ApplicationData; callers treat that like a catalogue that lacks the pack.
StoreData* catalogue() {
    ApplicationData* app = ApplicationData::instance();
    return app ? &app->storedata : nullptr;
}

// Takes 64-bit operands so the sum of two 32-bit amounts cannot wrap before it is clamped:
// 2147483647 plus 5 stays 2147483647 instead of turning negative.
int32_t clampedSum(int64_t a, int64_t b) {
    return static_cast<int32_t>(std::clamp<int64_t>(a + b, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// The amount with the VIP gain on top, rounded down as the comment promises no more.
int32_t withGain(int32_t amount, int32_t gainPercent) {
    // The product is formed in 64 bits and the division drops the fraction: 1050 at 5 percent is
    // 5250 / 100 = 52, so 1102 in total.
    return clampedSum(amount, static_cast<int64_t>(amount) * gainPercent / 100);
}

void setPrice(const engine::Handle<engine::Text>& label, const std::string& price) {
    // Without a price from the store or the catalogue the row keeps the scene's text.
    if (!price.empty()) setText(label, price);
}
}  // namespace

// The sku and the container are required because a purchase finds the row by its container and the
// pack by its sku; the labels are only for display.
void CoinPackView::readFields(engine::FieldReader& r) {
    r.require("sku", sku);
    r.require("container", container);
    r.read("coinsLabel", coinsLabel);
    r.read("priceLabel", priceLabel);
    r.read("vipPointLabel", vipPointLabel);
}

void TicketPackView::readFields(engine::FieldReader& r) {
    r.require("sku", sku);
    r.require("container", container);
    r.read("ticketsLabel", ticketsLabel);
    r.read("priceLabel", priceLabel);
    r.read("vipPointLabel", vipPointLabel);
    r.read("discountLabel", discountLabel);
}

// Two of these events are references to ones held by MenuScreens and ExtraLifeUIController, so
// clearing them here drops the listeners there as well. With the hook owner forgotten, a store
// destroyed after this leaves the hooks as they are.
void StoreController::resetStatics() {
    premiumCasePurchased.clear();
    offersChanged.clear();
    ticketPurchased.clear();
    customModePurchased.clear();
    // Puts the kit's own functions back, so a replacement assigned to one of these seams does not
    // outlive the reset.
    isAppInstalled = KestronaTools::Sharing::IsAppInstalled;
    launchApp = KestronaTools::Sharing::LaunchApp;
    signIn = KestronaTools::PGS::SignIn;
    hooksOwner_ = nullptr;
    _instance.clear();
}

// The component can exist with its overlay hidden, so both the instance and the container are
// checked.
bool StoreController::isOpen() {
    StoreController* store = instance();
    return store && shown(store->container);
}

// The leading scope operator picks the free function; without it the name would resolve to this
// member and call itself without end.
bool StoreController::isPlainPackageName(const std::string& package) { return ::isPlainPackageName(package); }

// Names must match exactly, so "ticket_2" gives sc008 and an unlisted name gives an empty string,
// which buyPack takes as nothing to sell. The premium case is not in the table because
// buyPremiumCase names its product itself.
std::string StoreController::productForButton(const std::string& buttonName) {
    static const std::pair<const char*, const char*> kProducts[] = {
        {"coin_1", "sc002"},   {"coin_2", "sc003"},   {"coin_3", "sc004"},   {"coin_4", "sc005"},
        {"coin_5", "sc006"},   {"ticket_1", "sc007"}, {"ticket_2", "sc008"}, {"ticket_3", "sc009"},
        {"ticket_4", "sc010"}};
    for (const auto& [name, product] : kProducts)
        if (buttonName == name) return product;
    return {};
}

// Levels outside the table use its nearest end: -1 gives 0 percent, 3 gives 20 and 9 gives 40, the
// entry for level 5.
int32_t StoreController::vipGainFor(int32_t vipLevel) {
    return kVipGains[static_cast<size_t>(std::clamp(vipLevel, 0, static_cast<int32_t>(kVipGains.size()) - 1))];
}

void StoreController::readFields(engine::FieldReader& r) {
    r.read("container", container);
    r.read("coinsTabGO", coinsTabGO);
    r.read("ticketsTabGO", ticketsTabGO);
    r.read("freeTabGO", freeTabGO);
    r.read("vipTabGO", vipTabGO);
    r.read("coinsToggle", coinsToggle);
    r.read("ticketsToggle", ticketsToggle);
    r.read("freeToggle", freeToggle);
    r.read("vipToggle", vipToggle);
    r.read("closeButton", closeButton);
    r.read("vipComment", vipComment);
    r.read("coinPacks", coinPacks);
    r.read("ticketPacks", ticketPacks);
    r.read("premiumCaseButton", premiumCaseButton);
    r.read("premiumCasePriceLabel", premiumCasePriceLabel);
    r.read("vipPoint", vipPoint);
    static const char* const kPointKeys[] = {"vipLevel1Point", "vipLevel2Point", "vipLevel3Point", "vipLevel4Point",
                                             "vipLevel5Point"};
    static const char* const kBgKeys[] = {"vipLevel1Bg", "vipLevel2Bg", "vipLevel3Bg", "vipLevel4Bg", "vipLevel5Bg"};
    // Index i holds the widgets of VIP level i + 1; UpdateVipPanel relies on this offset.
    for (size_t i = 0; i < 5; ++i) {
        r.read(kPointKeys[i], vipLevelPoint[i]);
        r.read(kBgKeys[i], vipLevelBg[i]);
    }
    r.read("vipBarBg", vipBarBg);
    r.read("vipBarFg", vipBarFg);
    r.read("vipSelected", vipSelected);
    r.read("vipBarTick", vipBarTick);
    r.read("vipCoinsButton", vipCoinsButton);
    r.read("offerTemplate", offerTemplate);
    r.read("freeOffersContainer", freeOffersContainer);
    r.read("noOffersLeftGO", noOffersLeftGO);
    r.read("facebookAppLink", facebookAppLink);
    r.read("facebookPageLink", facebookPageLink);
    r.read("twitterAppLink", twitterAppLink);
    r.read("twitterPageLink", twitterPageLink);
    r.read("storePageLink", storePageLink);
}

// Clicks and hooks last from here to onDestroy, so disabling the component drops only the data
// listeners and other screens can still call the store.
void StoreController::awake() {
    _instance.set(this);
    bind(true);
    fillHooks();
}

void StoreController::onDestroy() {
    bind(false);
    clearHooks();
    // A newer store may have taken the slot in its own awake, and clearing it then would lose that
    // one.
    if (_instance.peek() == this) _instance.clear();
}

// Price and offer changes arrive only while the component is enabled. What is missed meanwhile is
// caught up by display, which runs updateAllPrices on each opening.
void StoreController::onEnable() {
    ApplicationData::profileChanged.add(this, &StoreController::updateGoogleProfile);
    ApplicationData::pricesChanged.add(this, &StoreController::updateAllPrices);
    SyncedData::offersChanged.add(this, &StoreController::updateOffers);
}

void StoreController::onDisable() {
    ApplicationData::profileChanged.removeAll(this);
    ApplicationData::pricesChanged.removeAll(this);
    SyncedData::offersChanged.removeAll(this);
}

// Removes every earlier listener before adding new ones, so binding twice does not make one tap
// count twice. Button listeners are lambdas and need their stored ids for removal, while the
// toggles' listeners are removed by owner.
void StoreController::bind(bool on) {
    for (auto& [button, id] : clicks_)
        if (engine::Button* b = button.get()) b->onClick.remove(id);
    clicks_.clear();
    for (auto* t : {&coinsToggle, &ticketsToggle, &freeToggle, &vipToggle})
        if (engine::Toggle* toggle = t->get()) toggle->onValueChanged.removeAll(this);
    if (!on) return;
    if (engine::Toggle* t = coinsToggle.get()) t->onValueChanged.add(this, &StoreController::tabCoinsClicked);
    if (engine::Toggle* t = ticketsToggle.get()) t->onValueChanged.add(this, &StoreController::tabTicketsClicked);
    if (engine::Toggle* t = freeToggle.get()) t->onValueChanged.add(this, &StoreController::tabFreeClicked);
    if (engine::Toggle* t = vipToggle.get()) t->onValueChanged.add(this, &StoreController::tabVipClicked);
    // The click lambdas hold a handle rather than the bare pointer, so a click that comes after
    // the store is gone finds null and does nothing.
    engine::Handle<StoreController> self(this);
    auto click = [this](engine::Button* b, std::function<void()> fn) {
        if (b) clicks_.emplace_back(engine::Handle<engine::Button>(b), b->onClick.add(std::move(fn)));
    };
    // Each click keeps its own copy of the row's container handle, so it does not depend on the
    // row staying in place in the vector.
    for (const CoinPackView& row : coinPacks)
        click(buttonOf(row.container), [self, go = row.container] {
            if (StoreController* s = self.get()) s->buttonCoinPackClicked(go.get());
        });
    for (const TicketPackView& row : ticketPacks)
        click(buttonOf(row.container), [self, go = row.container] {
            if (StoreController* s = self.get()) s->buttonTicketPackClicked(go.get());
        });
    click(premiumCaseButton.get(), [self] {
        if (StoreController* s = self.get()) s->buyPremiumCase();
    });
    click(closeButton.get(), [self] {
        if (StoreController* s = self.get()) s->buttonCloseClicked();
    });
    click(vipCoinsButton.get(), [self] {
        if (StoreController* s = self.get()) s->addVipPoint();
    });
}

// The last store to run this owns the hooks, since each assignment replaces the previous store's
// function. Each hook checks its handle, so a call after this store is gone does nothing, or
// reports closed or no offer.
void StoreController::fillHooks() {
    hooksOwner_ = this;
    engine::Handle<StoreController> self(this);
    MenuScreens::displayStore = [self](StoreTypes page) {
        if (StoreController* s = self.get()) s->display(static_cast<int32_t>(page));
    };
    MenuScreens::isStoreOpen = [self] {
        StoreController* s = self.get();
        return s && shown(s->container);
    };
    MenuScreens::hideStore = [self](bool force) {
        if (StoreController* s = self.get()) s->hide(force);
    };
    MenuScreens::storeOffer = [self](FreeOfferType type) -> const FreeOfferData* {
        StoreController* s = self.get();
        return s ? s->getOfferWithType(type) : nullptr;
    };
    MenuScreens::storeOfferClicked = [self](const FreeOfferData& offer) {
        if (StoreController* s = self.get()) s->buttonOfferClicked(offer);
    };
    MenuScreens::displayFacebookPage = [self] {
        if (StoreController* s = self.get()) s->displayFacebookPage();
    };
    EconomyScreens::storeTabCoinsClicked = [self](bool isOn) {
        if (StoreController* s = self.get()) s->tabCoinsClicked(isOn);
    };
    MenuScreens::buyPremiumCase = [self] {
        if (StoreController* s = self.get()) s->buyPremiumCase();
    };
    ExtraLifeUIController::displayTicketStore = [self] {
        if (StoreController* s = self.get()) s->display(static_cast<int32_t>(StoreTypes::Ticket));
    };
}

// Only the owner may clear. If store A wakes, then store B, and A is destroyed afterwards, the
// hooks already lead to B and must survive.
void StoreController::clearHooks() {
    if (hooksOwner_ != this) return;
    hooksOwner_ = nullptr;
    MenuScreens::displayStore = nullptr;
    MenuScreens::isStoreOpen = nullptr;
    MenuScreens::hideStore = nullptr;
    MenuScreens::storeOffer = nullptr;
    MenuScreens::storeOfferClicked = nullptr;
    MenuScreens::displayFacebookPage = nullptr;
    EconomyScreens::storeTabCoinsClicked = nullptr;
    MenuScreens::buyPremiumCase = nullptr;
    ExtraLifeUIController::displayTicketStore = nullptr;
}

// ---- Opening, closing and tabs

void StoreController::display(int32_t type) {
    // While isSpining is set, a busy wheel keeps the store from opening at all, and a wheel that
    // is not busy is backed out of first. Without a wheel instance the store opens anyway.
    if (MiniGameController::isSpining) {
        MiniGameController* wheel = MiniGameController::instance();
        if (wheel && wheel->isBusy) return;
        if (wheel) wheel->buttonBackClicked();
    }
    setShown(container, true);
    updateAllPrices();
    // The free tab is the default, so a type that matches none of the three cases below opens
    // there.
    const engine::Handle<engine::Toggle>* toggle = &freeToggle;
    if (type == static_cast<int32_t>(StoreTypes::Vip)) toggle = &vipToggle;
    else if (type == static_cast<int32_t>(StoreTypes::Ticket)) toggle = &ticketsToggle;
    else if (type == static_cast<int32_t>(StoreTypes::Coin)) toggle = &coinsToggle;
    // The page is not switched here: the toggle's change listener from bind calls the tab's
    // handler, which does it.
    if (engine::Toggle* t = toggle->get()) t->setIsOn(true);
}

// The force flag only silences the back sound; the overlay closes either way.
void StoreController::hide(bool force) {
    if (!force) playMenuSound(AudioType::UI_BACK);
    setShown(container, false);
    // Closing puts time back to normal speed, whatever scale was in force while the store was
    // open.
    engine::Time::setTimeScale(1);
}

void StoreController::buttonCloseClicked() { hide(false); }

// Runs on opening and whenever prices change, so it must be able to repeat on an open store
// without changing the tab.
void StoreController::updateAllPrices() {
    updateCoinPackLabels();
    updateTicketPackLabels();
    updateOffers();
    UpdateVipPanel();
    // A missing price becomes an empty string, which setPrice skips.
    setPrice(premiumCasePriceLabel, data().getPriceOf(kPremiumCaseProduct).value_or(""));
    // The gain shown follows the VIP level, which a purchase may have raised since the tab opened.
    if (currentTab_ && currentTab_->get() == coinsTabGO.get() && shown(coinsTabGO)) fillVipComment(false);
    // The current tab stays empty until a tab handler has run, and a hidden page is skipped, so
    // the shared VIP comment is refilled only for a pack tab on screen.
    if (currentTab_ && currentTab_->get() == ticketsTabGO.get() && shown(ticketsTabGO)) fillVipComment(true);
}

void StoreController::updateCoinPackLabels() {
    StoreData* store = catalogue();
    for (const CoinPackView& row : coinPacks) {
        const CoinPackData* pack = store ? store->getCoinPackWithID(row.sku) : nullptr;
        if (!pack) {
            // A row whose sku is unknown keeps its present texts and is logged, and the remaining
            // rows are still filled. buyPack refuses to sell such a row.
            engine::Debug::LogWarning("StoreController: no coin pack '" + row.sku + "' in the catalogue");
            continue;
        }
        setText(row.coinsLabel, engine::Culture::groupedInt(pack->coins));
        setText(row.vipPointLabel, "+" + std::to_string(pack->vipPoint));
        setPrice(row.priceLabel, pack->price);
    }
}

void StoreController::updateTicketPackLabels() {
    StoreData* store = catalogue();
    for (const TicketPackView& row : ticketPacks) {
        const TicketPackData* pack = store ? store->getTicketPackWithID(row.sku) : nullptr;
        if (!pack) {
            engine::Debug::LogWarning("StoreController: no ticket pack '" + row.sku + "' in the catalogue");
            continue;
        }
        setText(row.ticketsLabel, engine::Culture::groupedInt(pack->ticket));
        setText(row.vipPointLabel, "+" + std::to_string(pack->vipPoint));
        if (pack->discount > 0)
            setText(row.discountLabel, replaceAll(term("discount"), "{0}", std::to_string(pack->discount)));
        setPrice(row.priceLabel, pack->price);
    }
}

// Leaves every listed label white, so a tab handler must call this before it colours its own
// label; the other order would wipe the highlight.
void StoreController::showTab(const engine::Handle<engine::GameObject>& page) {
    playMenuSound(AudioType::UI_CLICK);
    for (const auto* tab : {&coinsTabGO, &ticketsTabGO, &freeTabGO, &vipTabGO})
        setShown(*tab, tab->get() == page.get());
    // Remembered so that updateAllPrices knows which variant of the VIP comment to refresh.
    currentTab_ = page;
    clearToggleColors();
}

namespace {
// Looks for a child named "label" and gives null if the toggle, the child or its text component is
// absent, so callers just skip the colouring.
engine::Text* labelOf(const engine::Handle<engine::Toggle>& toggle) {
    engine::Toggle* t = toggle.get();
    engine::Transform* label = t ? t->gameObject()->transform().Find("label") : nullptr;
    return label ? label->gameObject()->GetComponent<engine::Text>() : nullptr;
}
}  // namespace

// The VIP toggle is left out, and tabVipClicked in turn colours no label.
void StoreController::clearToggleColors() {
    for (const auto* toggle : {&coinsToggle, &ticketsToggle, &freeToggle})
        if (engine::Text* label = labelOf(*toggle)) label->color = engine::Color::white();
}

// Coin and ticket tabs share this one text object, so each must refill it when shown. The free and
// VIP tabs hide it, which is why it is activated again here.
void StoreController::fillVipComment(bool tickets) {
    engine::Text* comment = vipComment.get();
    if (!comment) return;
    comment->gameObject()->SetActive(true);
    const int32_t level = data().playerVipLevel();
    // Without a VIP level the general text is shown. Otherwise the gain fills the term's {0}, so a
    // level 2 player reads 10.
    comment->text = level <= 0 ? term("storevipcomment")
                               : replaceAll(term(tickets ? "storevipgaincomment2" : "storevipgaincomment"), "{0}",
                                            std::to_string(vipGainFor(level)));
}

// A toggle also reports being switched off. Ignoring that leaves the work to the newly chosen tab,
// so the old one cannot bring its page back.
void StoreController::tabCoinsClicked(bool isOn) {
    if (!isOn) return;
    showTab(coinsTabGO);
    if (engine::Text* label = labelOf(coinsToggle)) label->color = GameColors::coinColor;
    fillVipComment(false);
}

void StoreController::tabTicketsClicked(bool isOn) {
    if (!isOn) return;
    showTab(ticketsTabGO);
    if (engine::Text* label = labelOf(ticketsToggle)) label->color = GameColors::coinColor;
    fillVipComment(true);
}

void StoreController::tabFreeClicked(bool isOn) {
    if (!isOn) return;
    showTab(freeTabGO);
    if (engine::Text* comment = vipComment.get()) comment->gameObject()->SetActive(false);
    if (engine::Text* label = labelOf(freeToggle)) label->color = GameColors::coinColor;
    PlayerKeys::write(Keys::lastFreeStoreVisitTime, Utilities::currentTimestamp());
}

void StoreController::tabVipClicked(bool isOn) {
    if (!isOn) return;
    showTab(vipTabGO);
    if (engine::Text* comment = vipComment.get()) comment->gameObject()->SetActive(false);
}

// Grants no points itself; it leads the player to the coin tab, whose packs carry them.
void StoreController::addVipPoint() {
    // Through the toggle, so the tab row shows the coin tab as the chosen one.
    engine::Toggle* coins = coinsToggle.get();
    // Setting a toggle that is already on is no change and would not reach the listener, so then,
    // or without a toggle, the handler is called directly.
    if (coins && !coins->isOn())
        coins->setIsOn(true);
    else
        tabCoinsClicked(true);
}

// ---- VIP panel

void StoreController::UpdateVipPanel() {
    DataController& d = data();
    setText(vipPoint, std::to_string(d.vipPoint()));
    for (size_t i = 0; i < 5; ++i) setText(vipLevelPoint[i], std::to_string(d.vipLevelPoints[i]));
    // The bar is filled by width: with a background 400 wide and a progress of 0.25 the foreground
    // becomes 100 wide, at the background's height.
    if (engine::RectTransform* fg = vipBarFg.get())
        if (const engine::RectTransform* bg = vipBarBg.get())
            fg->sizeDelta = {bg->sizeDelta.x * d.getVipProgress(), bg->sizeDelta.y};
    const int32_t level = d.playerVipLevel();
    // Level 3 colours the cell at index 2, and level 0 matches no cell, so all of them turn white.
    for (size_t i = 0; i < 5; ++i)
        if (engine::Image* cell = vipLevelBg[i].get())
            cell->color = static_cast<int32_t>(i) + 1 == level ? GameColors::vipBgColor : engine::Color::white();
    // This range also guards the index level - 1 below: level 0 would wrap to a huge size_t and
    // level 6 would pass the end of the five cells.
    const bool marked = level >= 1 && level <= 5;
    for (const auto* marker : {&vipSelected, &vipBarTick}) {
        engine::RectTransform* rt = marker->get();
        if (!rt) continue;
        rt->gameObject()->SetActive(marked);
        if (!marked) continue;
        // An anchored position is relative to the object's own anchors and parent, so the markers
        // line up only if the scene lays them out like the cells.
        if (const engine::Image* cell = vipLevelBg[static_cast<size_t>(level - 1)].get())
            if (const auto* cellRect = cell->gameObject()->GetComponent<engine::RectTransform>())
                rt->anchoredPosition = cellRect->anchoredPosition;
    }
}

// ---- Purchases

void StoreController::buttonCoinPackClicked(engine::GameObject* buttonGO) { buyPack(buttonGO, false); }

void StoreController::buttonTicketPackClicked(engine::GameObject* buttonGO) { buyPack(buttonGO, true); }

// The tapped object is used twice: its name picks the product to charge, and its identity picks
// the row whose sku decides what is granted. Both must resolve before any money is asked for.
void StoreController::buyPack(engine::GameObject* buttonGO, bool tickets) {
    if (!buttonGO) return;
    const std::string product = productForButton(buttonGO->name);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    const bool ticketName = buttonGO->name.rfind("ticket_", 0) == 0;
    // The name's kind must agree with the tab. A "coin_2" object arriving as a ticket purchase
    // would otherwise charge a coin product against the ticket rows.
    if (product.empty() || ticketName != tickets) return;
    // The amount follows the row whose object was tapped; a pack the catalogue lacks is not sold.
    const std::string* sku = nullptr;
    if (tickets) {
        for (const TicketPackView& row : ticketPacks)
            if (row.container.get() == buttonGO) sku = &row.sku;
    } else {
        for (const CoinPackView& row : coinPacks)
            if (row.container.get() == buttonGO) sku = &row.sku;
    }
    StoreData* store = catalogue();
    // Checked before payment, because the grant functions look the pack up again and give nothing
    // when it is missing.
    const bool known =
        sku && store &&
        (tickets ? store->getTicketPackWithID(*sku) != nullptr : store->getCoinPackWithID(*sku) != nullptr);
    if (!known) {
        engine::Debug::LogWarning("StoreController: '" + buttonGO->name +
                                  "' has no pack in the catalogue; nothing is sold");
        return;
    }
    // The order copies the strings and fixes the gain at the tap. A player who taps at level 2 and
    // reaches level 3 before the answer still gets 10 percent. The pack's base amount is not
    // copied; it is read from the catalogue when the answer comes.
    PackOrder order{product, *sku, tickets, vipGainFor(data().playerVipLevel())};
    engine::Handle<StoreController> self(this);
    // A living store gets the answer whether paid or not, so it can clear its pending button.
    // Without the store only a paid answer matters, and the static functions grant it with no
    // sound and nothing to close.
    const bool asked = purchases_.askPurchase(product, [self, order](bool paid) {
        if (StoreController* s = self.get()) order.tickets ? s->awradTicket(order, paid) : s->rwardCion(order, paid);
        else if (paid) order.tickets ? grantTickets(order) : grantCoins(order);
    });
    if (!asked) return;
    (tickets ? obj : obj1).reset(buttonGO);
}

// The pending button is dropped for a refused purchase too. The grant is tried only when paid, and
// the store stays open if either step fails.
void StoreController::rwardCion(const PackOrder& order, bool isTrue) {
    obj1.reset();
    if (!isTrue || !grantCoins(order)) return;
    playMenuSound(AudioType::UI_PURCHASE);
    hide(false);
}

bool StoreController::grantCoins(const PackOrder& order) {
    StoreData* store = catalogue();
    // Looked up anew, since the catalogue may have changed between the tap and the answer.
    const CoinPackData* pack = store ? store->getCoinPackWithID(order.sku) : nullptr;
    if (!pack) {
        engine::Debug::LogError("StoreController: '" + order.productId + "' was paid but its pack '" + order.sku +
                                "' is gone from the catalogue; nothing is granted");
        return false;
    }
    // A pack of 1000 coins at a gain of 20 percent pays 1200.
    const int32_t coins = withGain(pack->coins, order.gainPercent);
    data().addCoins(coins, CoinTransactionType::PURCHASE);
    if (pack->vipPoint > 0) data().addVipPoint(pack->vipPoint);
    // The record holds the coins with the gain included, as actually added, and counts negative
    // VIP points as 0 because none were given.
    StorePurchases::record(
        {order.productId, {}, coins, 0, std::max(pack->vipPoint, 0), StorePurchases::currentReceipt()});
    return true;
}

// Works as rwardCion does for coins, but closes silently and plays no purchase sound.
void StoreController::awradTicket(const PackOrder& order, bool isTrue) {
    obj.reset();
    if (!isTrue || !grantTickets(order)) return;
    hide(true);
}

bool StoreController::grantTickets(const PackOrder& order) {
    StoreData* store = catalogue();
    const TicketPackData* pack = store ? store->getTicketPackWithID(order.sku) : nullptr;
    if (!pack) {
        engine::Debug::LogError("StoreController: '" + order.productId + "' was paid but its pack '" + order.sku +
                                "' is gone from the catalogue; nothing is granted");
        return false;
    }
    const int32_t tickets = withGain(pack->ticket, order.gainPercent);
    DataController& d = data();
    // The new balance is written as a whole, so the sum is clamped here to keep a nearly full
    // balance from wrapping to a negative one.
    d.setTickets(clampedSum(d.tickets(), tickets));
    if (pack->vipPoint > 0) d.addVipPoint(pack->vipPoint);
    StorePurchases::record(
        {order.productId, {}, 0, tickets, std::max(pack->vipPoint, 0), StorePurchases::currentReceipt()});
    // Raised after the balance is written, so listeners already see the new tickets. It is raised
    // from the static grant, and therefore also when the store itself is gone.
    ticketPurchased();
    return true;
}

void StoreController::buyPremiumCase() {
    engine::Handle<StoreController> self(this);
    if (!purchases_.askPurchase(kPremiumCaseProduct, [self](bool paid) {
            if (StoreController* s = self.get()) s->luckyDraw(paid);
            else if (paid) grantPremiumCase();
        }))
        return;
    // Reached only when askPurchase returned true, so requests it turned down are not logged.
    OrvelSDK::commonLog("senior_box", "");
}

// The grant comes before hiding, so the check whether the wheel can open a case is made while the
// store is still up.
void StoreController::luckyDraw(bool isTrue) {
    if (!isTrue) return;
    grantPremiumCase();
    playMenuSound(AudioType::UI_PURCHASE);
    hide(true);
}

// Unlike a pack, the case needs no catalogue entry: without the catalogue the VIP points fall to 0
// and the case is still given. The purchase is recorded before the case is opened or stored.
void StoreController::grantPremiumCase() {
    StoreData* store = catalogue();
    const int32_t points = store ? std::max(store->premiumCaseVipPoint, 0) : 0;
    data().addVipPoint(points);
    StorePurchases::record({kPremiumCaseProduct, {}, 0, 0, points, StorePurchases::currentReceipt()});
    // A case started on a wheel that is not on screen, or busy, would be lost.
    if (MiniGameController::canOpenCaseNow()) premiumCasePurchased();
    else MiniGameController::keepPremiumCase();
}
