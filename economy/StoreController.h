#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/FreeOfferData.h"
#include "core/PlayerKeys.h"
#include "menus/MenuScreens.h"
#include "platform/Event.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Routine.h"
#include "platform/Scene.h"
#include "race_ui/ExtraLifeUIController.h"
#include "services/PendingRequests.h"

namespace engine {
class Button;
class Image;
class RectTransform;
class Text;
class Toggle;
}  // namespace engine
class FreeOffer;

// One row of the coin tab as the scene wires it: the core record CoinPack with its objects as
// references. Its object is the buy button, and its name picks the product.
struct CoinPackView {
    std::string sku;
    engine::Handle<engine::GameObject> container;
    engine::Handle<engine::Text> coinsLabel;
    engine::Handle<engine::Text> priceLabel;
    engine::Handle<engine::Text> vipPointLabel;
    void readFields(engine::FieldReader& r);
};

// One row of the ticket tab (the core record TicketPack), as the coin rows, with the discount.
struct TicketPackView {
    std::string sku;
    engine::Handle<engine::GameObject> container;
    engine::Handle<engine::Text> ticketsLabel;
    engine::Handle<engine::Text> priceLabel;
    engine::Handle<engine::Text> vipPointLabel;
    engine::Handle<engine::Text> discountLabel;
    void readFields(engine::FieldReader& r);
};

// The store overlay over whatever screen shows: coin and ticket packs and the premium case for
// real money through the publisher's kit, the free offers and the VIP panel. A pack bought pays
// what its row shows: the catalogue amount with the player's VIP gain on top, and the row's VIP
// points.
class StoreController final : public engine::Component {
public:
    static constexpr std::array<int32_t, 6> kVipGains{0, 5, 10, 20, 30, 40};
    static constexpr const char* kPremiumCaseProduct = "sc011";
    // Seconds away from the game after which a social or rating offer counts as done.
    static constexpr float kAwaySeconds = 5;

    struct Keys {
        static constexpr PlayerKeys::PrefKey<int32_t> lastFreeStoreVisitTime{"lastFreeStoreVisitTime", 0};
    };

    // Raised after a premium case was bought; the case wheel opens one.
    static inline engine::Event<>& premiumCasePurchased = MenuScreens::premiumCasePurchased;
    // Raised after every rebuild of the offer list.
    static inline engine::Event<> offersChanged;
    // Raised for a bought ticket pack; in the race scene the continue offer waits for it. The
    // custom race's purchase event is declared for its screen; nothing the store sells raises it.
    static inline engine::Event<>& ticketPurchased = ExtraLifeUIController::storeTicketPurchased;
    static inline engine::Event<> customModePurchased;

    // Seams for the maker's kit, which answers false and does nothing in this edition.
    static inline std::function<bool(const std::string& package)> isAppInstalled;
    static inline std::function<void(const std::string& package)> launchApp;
    static inline std::function<void()> signIn;

    // Whether a server-named app may be handed to the kit: a plain package name.
    static bool isPlainPackageName(const std::string& package);
    // The product a pack button of that name buys, or empty.
    static std::string productForButton(const std::string& buttonName);

    engine::Handle<engine::GameObject> container;
    engine::Handle<engine::GameObject> coinsTabGO;
    engine::Handle<engine::GameObject> ticketsTabGO;
    engine::Handle<engine::GameObject> freeTabGO;
    engine::Handle<engine::GameObject> vipTabGO;
    engine::Handle<engine::Toggle> coinsToggle;
    engine::Handle<engine::Toggle> ticketsToggle;
    engine::Handle<engine::Toggle> freeToggle;
    engine::Handle<engine::Toggle> vipToggle;
    engine::Handle<engine::Button> closeButton;
    engine::Handle<engine::Text> vipComment;
    std::vector<CoinPackView> coinPacks;
    std::vector<TicketPackView> ticketPacks;
    engine::Handle<engine::Button> premiumCaseButton;
    engine::Handle<engine::Text> premiumCasePriceLabel;  // the scene's text until the store's is known

    // VIP panel.
    engine::Handle<engine::Text> vipPoint;
    std::array<engine::Handle<engine::Text>, 5> vipLevelPoint;
    std::array<engine::Handle<engine::Image>, 5> vipLevelBg;
    engine::Handle<engine::RectTransform> vipBarBg;
    engine::Handle<engine::RectTransform> vipBarFg;
    engine::Handle<engine::RectTransform> vipSelected;
    engine::Handle<engine::RectTransform> vipBarTick;
    engine::Handle<engine::Button> vipCoinsButton;

    // Free offers.
    std::string offerTemplate = "UI/Store/FreeOffer";  // the tile template
    engine::Handle<engine::GameObject> freeOffersContainer;
    engine::Handle<engine::GameObject> noOffersLeftGO;
    // Configuration: the two social pages (the social app's own link, tried first, and the web
    // page) and the game's store page.
    std::string facebookAppLink;
    std::string facebookPageLink;
    std::string twitterAppLink;
    std::string twitterPageLink;
    std::string storePageLink;

    // The button objects of the pending coin and ticket purchase, or none.
    engine::Handle<engine::GameObject> obj1;
    engine::Handle<engine::GameObject> obj;
    float timePaused = 0;

    static StoreController* instance() { return _instance.get(); }
    static bool isOpen();
    static void resetStatics();

    void display(int32_t type);
    void hide(bool force);
    void buttonCloseClicked();
    void updateAllPrices();
    void updateCoinPackLabels();
    void updateTicketPackLabels();
    void UpdateVipPanel();
    void tabCoinsClicked(bool isOn);
    void tabTicketsClicked(bool isOn);
    void tabFreeClicked(bool isOn);
    void tabVipClicked(bool isOn);
    void clearToggleColors();
    void addVipPoint();
    // The VIP gain in percent shown to a player of that VIP level.
    static int32_t vipGainFor(int32_t vipLevel);

    // Purchases. The answer pays the row that was tapped, once.
    void buttonCoinPackClicked(engine::GameObject* buttonGO);
    void buttonTicketPackClicked(engine::GameObject* buttonGO);
    void buyPremiumCase();

    // Free offers.
    void updateOffers();
    const FreeOfferData* getOfferWithType(FreeOfferType type);
    void buttonOfferClicked(const FreeOfferData& offer);
    void displayFacebookPage();
    void displayTwitterPage();
    void updateGoogleProfile();
    // The game went to the background (true) or came back (false).
    // The application went to the background or came back: a free offer started before pays now.
    void onApplicationPause(bool pauseStatus) override;
    const std::vector<engine::Handle<FreeOffer>>& offers() const { return offers_; }

    void readFields(engine::FieldReader& r) override;
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    struct PackOrder {
        std::string productId;
        std::string sku;
        bool tickets = false;
        int32_t gainPercent = 0;
    };
    void buyPack(engine::GameObject* buttonGO, bool tickets);
    void rwardCion(const PackOrder& order, bool isTrue);
    void awradTicket(const PackOrder& order, bool isTrue);
    void luckyDraw(bool isTrue);
    // What a paid purchase gives, with or without the store: the answer may come after the store
    // closed or its scene went. False when the pack is gone from the catalogue.
    static bool grantCoins(const PackOrder& order);
    static bool grantTickets(const PackOrder& order);
    // The VIP points, then the case: opened on the wheel when it shows and is free, else kept as
    // a stored premium case that the wheel offers next time.
    static void grantPremiumCase();
    void fillVipComment(bool tickets);
    void showTab(const engine::Handle<engine::GameObject>& page);
    void bind(bool on);
    void fillHooks();
    void clearHooks();
    bool offerListed(const FreeOfferData& offer) const;
    void payOffer(const FreeOfferData& offer, const std::string& titleTerm);
    void showDownloadReminder(const FreeOfferData& offer);
    engine::Routine socialPage(std::string appLink, std::string pageLink);

    std::optional<engine::Handle<engine::GameObject>> currentTab_;
    std::vector<engine::Handle<FreeOffer>> offers_;
    bool offersBuilt_ = false;
    std::vector<std::pair<engine::Handle<engine::Button>, engine::Event<>::Id>> clicks_;
    PendingRequests purchases_{"StoreController", "the store's"};
    static inline const StoreController* hooksOwner_ = nullptr;
    static inline engine::InstanceSlot<StoreController> _instance;
};
