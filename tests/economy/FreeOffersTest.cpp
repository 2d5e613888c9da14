/*
 * Checks the store's free offers from the synced list to the payment: which offers become tiles,
 * what the tiles say, and when a tap or a return to the game pays coins. The fixture replaces the
 * store's hooks for installed apps, launching and signing in with recorders, so the tests decide
 * what the device answers and see what was asked. Social and rating offers pay after time away,
 * the sign-in offer pays once the player is logged in, and an app offer pays when its started app
 * is found installed. Completed offers leave the list, and repeating an action must not pay again.
 */
#include <set>
#include <string>
#include <vector>

#include "economy/StoreFixture.h"
#include "menus/ShownText.h"
#include "platform/Files.h"

namespace {

// Builds an offer of the given kind. The package is used just for APP offers, which also get a
// name, a store link and a revenue; for other kinds the argument is ignored.
FreeOfferData offerOf(FreeOfferType type, int32_t coins, const std::string& package = "") {
    FreeOfferData o;
    o.offerType = type;
    o.coins = coins;
    if (type == FreeOfferType::APP) {
        o.appName = "Orbit Drift";
        o.appPackage = package;
        o.appLink = "market://details?id=" + package;
        o.revenue = 0.25;
    }
    return o;
}

class FreeOffersTest : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        // The answer comes from installedApps, and the question itself is kept in asked, so a test
        // can prove that a package was not even looked up.
        StoreController::isAppInstalled = [this](const std::string& package) {
            asked.push_back(package);
            return installedApps.count(package) > 0;
        };
        StoreController::launchApp = [this](const std::string& package) { launched.push_back(package); };
        StoreController::signIn = [this] { ++signIns; };
        // Clears the opened addresses, because the tests compare the whole list and not just its
        // last entry.
        engine::Application::resetURLs();
    }
    void offers(std::vector<FreeOfferData> list) {
        app().syncedData.freeOffers = std::move(list);
        // The tiles are rebuilt only when a store has been placed. Without one the list is simply
        // left in the synced data.
        if (store) store->updateOffers();
    }
    std::vector<std::string> tiles() const {
        std::vector<std::string> out;
        // Entries whose tile no longer exists are skipped, so the result holds the names of live
        // tiles in list order.
        for (const auto& t : store->offers())
            if (const FreeOffer* tile = t.get()) out.push_back(tile->gameObject()->name);
        return out;
    }
    FreeOffer* tile(size_t i) const { return store->offers().at(i).get(); }
    // Goes through the tile's own button and returns false when there is none or the click is not
    // taken, so a test can't pass on a tile that does nothing.
    bool tapTile(size_t i) {
        engine::Button* b = tile(i)->button.get();
        return b && b->click();
    }
    // The game goes to the background for that many seconds of real time and comes back.
    void away(float seconds) {
        engine::Engine::applicationPause(true);
        // A single frame as long as the whole absence: the time passes between the pause and the
        // resume, which is where the store measures it.
        step(1, seconds);
        engine::Engine::applicationPause(false);
    }
    // The popup opens at the end of the frame.
    std::string popupTitle() {
        step();
        return testsupport::ScreenDriver::find("Popup").text("container/title");
    }

    std::set<std::string> installedApps;
    std::vector<std::string> asked;
    std::vector<std::string> launched;
    int signIns = 0;
};

TEST_F(FreeOffersTest, MailAndVideoOffersAreNeverListed) {
    place();
    // Both kinds carry coins, so it is their type and not an empty reward that keeps them out.
    // With no tile left, the "noOffers" note has to show.
    offers({offerOf(FreeOfferType::MAIL, 100), offerOf(FreeOfferType::VIDEO, 100)});
    open(StoreTypes::Free);
    EXPECT_TRUE(tiles().empty());
    EXPECT_TRUE(shown("freeTab/noOffers"));
    EXPECT_EQ(ui().object("container/panel/freeTab/list")->children().size(), 0u);
}

struct LookCase {
    FreeOfferType type;
    const char* button;
    const char* description;
};

// Joins the store fixture with a table row, so the same checks run for each kind of tile.
class FreeOfferLookTest : public FreeOffersTest, public ::testing::WithParamInterface<LookCase> {};

TEST_P(FreeOfferLookTest, EachKindOfTileShowsItsTexts) {
    place();
    offers({offerOf(GetParam().type, 2500, "com.vantoria.orbit")});
    open(StoreTypes::Free);
    ASSERT_EQ(tiles().size(), 1u);
    EXPECT_FALSE(shown("freeTab/noOffers"));
    EXPECT_EQ(tile(0)->buttonText->text, GetParam().button);
    EXPECT_EQ(tile(0)->description->text, GetParam().description);
    // The amount is written with a thousands separator: 2500 becomes "2,500".
    EXPECT_EQ(tile(0)->coinText->text, "2,500");
    EXPECT_EQ(tile(0)->gameObject()->parent(), ui().object("container/panel/freeTab/list"));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, FreeOfferLookTest,
    ::testing::Values(LookCase{FreeOfferType::FBLIKE, "Like us", "Follow our page for coins."},
                      LookCase{FreeOfferType::SIGNIN, "Sign in", "Sign in"},
                      LookCase{FreeOfferType::RATE, "Rate us", "Rate the game on the store."},
                      LookCase{FreeOfferType::TWITTER, "FOLLOW", "Follow us for news and coins."},
                      LookCase{FreeOfferType::APP, "DOWNLOAD", "Download Orbit Drift and play it once to earn coins."}),
    [](const auto& info) { return enumName(info.param.type); });

TEST_F(FreeOffersTest, ASocialOfferPaysOnceAfterMoreThanFiveSecondsAway) {
    place();
    // Two records of the same kind with different coins make it visible which one is paid: the
    // first in the list, 2000 and not 900.
    offers({offerOf(FreeOfferType::FBLIKE, 2000), offerOf(FreeOfferType::FBLIKE, 900)});
    open(StoreTypes::Free);
    const int32_t coins = dc().coins();
    ASSERT_TRUE(tapTile(0));
    step(61);  // the social app did not take over: its web page opens
    EXPECT_EQ(engine::Application::openedURLs(),
              std::vector<std::string>{"https://social.vantoria.example/vantoriariders"});

    // The limit is strict, so 5 seconds is not enough and 6 is. The short absence must leave the
    // offer started, because the next one pays without another tap.
    away(5);
    EXPECT_EQ(dc().coins(), coins) << "exactly five seconds away pays nothing";
    away(6);
    EXPECT_EQ(dc().coins(), coins + 2000) << "the two records share one flag, so only the first pays";
    EXPECT_EQ(popupTitle(), "Thank you!");
    EXPECT_TRUE(dc().offerFacebookCompleted());
    EXPECT_TRUE(tiles().empty());
    // The offer is completed by now, so a further long absence changes nothing.
    away(10);
    EXPECT_EQ(dc().coins(), coins + 2000);
}

TEST_F(FreeOffersTest, AnOfferNotStartedIsNotPaidOnReturn) {
    place();
    offers({offerOf(FreeOfferType::RATE, 3000)});
    open(StoreTypes::Free);
    const int32_t coins = dc().coins();
    // Thirty seconds is well past the limit, but no tile was tapped. Time away counts just for an
    // offer the player has started.
    away(30);
    EXPECT_EQ(dc().coins(), coins);
    ASSERT_TRUE(tapTile(0));
    EXPECT_EQ(engine::Application::openedURLs(), std::vector<std::string>{"market://details?id=com.vantoria.game"});
    away(30);
    EXPECT_EQ(dc().coins(), coins + 3000);
}

TEST_F(FreeOffersTest, SigningInPaysTheSignInOfferOnce) {
    place();
    offers({offerOf(FreeOfferType::SIGNIN, 2500)});
    open(StoreTypes::Free);
    const int32_t coins = dc().coins();
    ASSERT_TRUE(tapTile(0));
    EXPECT_EQ(signIns, 1);
    EXPECT_EQ(dc().coins(), coins) << "asking to sign in pays nothing yet";

    // The login flag is set before the event is raised, because the event carries no value and its
    // listeners have to read the flag. The second event further down finds the offer already
    // completed.
    ApplicationData::isLoggedIn = true;
    ApplicationData::profileChanged();
    EXPECT_EQ(dc().coins(), coins + 2500);
    EXPECT_EQ(popupTitle(), "Congratulations!");
    EXPECT_TRUE(tiles().empty());
    ApplicationData::profileChanged();
    EXPECT_EQ(dc().coins(), coins + 2500);
}

TEST_F(FreeOffersTest, AStaleOfferTapPaysNothingASecondTime) {
    place();
    // The player is already logged in, yet the offer stays listed until it is paid. A tap can
    // therefore pay at once, without another sign-in.
    ApplicationData::isLoggedIn = true;
    offers({offerOf(FreeOfferType::SIGNIN, 2500)});
    const int32_t coins = dc().coins();
    // The offer is copied, since the first click completes it and rebuilds the list, after which a
    // pointer into the old list could dangle.
    const FreeOfferData tapped = *store->getOfferWithType(FreeOfferType::SIGNIN);
    store->buttonOfferClicked(tapped);
    EXPECT_EQ(dc().coins(), coins + 2500);
    EXPECT_EQ(store->getOfferWithType(FreeOfferType::SIGNIN), nullptr);
    store->buttonOfferClicked(tapped);  // the main screen's icon, drawn before the list was rebuilt
    EXPECT_EQ(dc().coins(), coins + 2500);
}

// Follows an app offer through its three taps. The first opens the store page and turns the button
// into "CHECK", the second finds no app and just warns, and the third finds it installed, pays,
// launches it and removes the tile.
TEST_F(FreeOffersTest, AnAppOfferPaysWhenItsAppIsInstalledAndLaunchesIt) {
    place();
    offers({offerOf(FreeOfferType::APP, 1500, "com.vantoria.orbit")});
    open(StoreTypes::Free);
    const int32_t coins = dc().coins();
    ASSERT_TRUE(tapTile(0));
    EXPECT_EQ(engine::Application::openedURLs(),
              std::vector<std::string>{"market://details?id=com.vantoria.orbit"});
    ASSERT_EQ(tiles().size(), 1u);
    EXPECT_EQ(tile(0)->buttonText->text, "CHECK");

    ASSERT_TRUE(tapTile(0));  // not installed yet: the reminder
    EXPECT_EQ(popupTitle(), "Warning");
    EXPECT_EQ(dc().coins(), coins);

    installedApps.insert("com.vantoria.orbit");
    ASSERT_TRUE(tapTile(0));
    EXPECT_EQ(dc().coins(), coins + 1500);
    EXPECT_EQ(launched, std::vector<std::string>{"com.vantoria.orbit"});
    EXPECT_TRUE(dc().isOfferAppCompleted("com.vantoria.orbit"));
    // The started mark is cleared when the completed one is set, so the package is not left in
    // both states.
    EXPECT_FALSE(dc().isOfferAppStarted("com.vantoria.orbit"));
    EXPECT_TRUE(tiles().empty());
    bool logged = false;
    // Looks through all kit calls for the transaction, as other calls may come before or after it.
    for (const auto& call : KestronaTools::KitCallLog::calls())
        logged = logged || call.method == "logTransaction";
    EXPECT_TRUE(logged);
}

TEST_F(FreeOffersTest, TheServersAppNameIsShownWithoutMarkUpAndCapped) {
    place();
    FreeOfferData o = offerOf(FreeOfferType::APP, 1500, "com.vantoria.orbit");
    // The name holds both markup and more text than may be shown, so stripping and shortening are
    // tested together.
    o.appName = "<color=#FF0000>Orbit</color> Drift Deluxe Edition Extra";
    offers({o});
    ASSERT_EQ(tiles().size(), 1u);
    EXPECT_EQ(tile(0)->description->text, "Download " + plainName(o.appName) + " and play it once to earn coins.");
    EXPECT_EQ(tile(0)->description->text.find('<'), std::string::npos);
    EXPECT_LE(plainName(o.appName).size(), kMaxShownNameCharacters);
}

TEST_F(FreeOffersTest, AnAppAlreadyInstalledBeforeTheOfferIsNotListed) {
    // The app is installed before the store is placed and the offer was not started, so there is
    // nothing to earn; the rating offer beside it must still be listed.
    installedApps.insert("com.vantoria.orbit");
    place();
    offers({offerOf(FreeOfferType::APP, 1500, "com.vantoria.orbit"), offerOf(FreeOfferType::RATE, 3000)});
    EXPECT_EQ(tiles(), std::vector<std::string>{"RATE"});
}

// The completed apps are one ":"-separated text; only a whole entry counts as done.
TEST_F(FreeOffersTest, AnAppOfferCompletesOnlyOnItsOwnEntry) {
    // "com.vantoria.orbit" is the beginning of this completed entry, so a plain text search would
    // wrongly count it as done. Of the three offers below, just "net.orbit" matches a whole entry
    // and drops out, which leaves two.
    dc().setOfferAppCompleted("com.vantoria.orbit2");
    dc().setOfferAppCompleted("net.orbit");
    place();
    offers({offerOf(FreeOfferType::APP, 1500, "com.vantoria.orbit"), offerOf(FreeOfferType::APP, 700, "orbit.net"),
            offerOf(FreeOfferType::APP, 500, "net.orbit")});
    ASSERT_EQ(store->offers().size(), 2u);
    EXPECT_EQ(tile(0)->offerData.appPackage, "com.vantoria.orbit");
    EXPECT_EQ(tile(1)->offerData.appPackage, "orbit.net");
}

// A package name and whether it counts as plain. The separate name labels the test, as the package
// may be empty or hold characters not allowed in a test name.
struct PackageCase {
    const char* name;
    std::string package;
    bool plain;
};

class PackageNameTest : public FreeOffersTest, public ::testing::WithParamInterface<PackageCase> {};

// A server-named app reaches the kit only as a plain package name; any other is not offered.
TEST_P(PackageNameTest, OnlyPlainPackageNamesReachTheKit) {
    const PackageCase c = GetParam();
    EXPECT_EQ(StoreController::isPlainPackageName(c.package), c.plain);
    // The package is reported as installed in all rows, so a plain one is not listed either. The
    // difference between the rows shows up in the direct click below.
    installedApps.insert(c.package);
    place();
    offers({offerOf(FreeOfferType::APP, 1500, c.package)});
    EXPECT_TRUE(tiles().empty()) << "installed before it started, or not plain";
    FreeOfferData tapped = offerOf(FreeOfferType::APP, 1500, c.package);
    // Marking the offer as started takes the click straight to the install check. For a plain name
    // that leads to a launch; for another name it must stop before the kit is asked.
    dc().setOfferAppStarted(c.package, true);
    store->buttonOfferClicked(tapped);
    if (c.plain) {
        EXPECT_EQ(launched, std::vector<std::string>{c.package});
    } else {
        EXPECT_TRUE(launched.empty());
        EXPECT_TRUE(asked.empty()) << "the kit is not even asked about it";
        EXPECT_FALSE(dc().isOfferAppCompleted(c.package));
    }
}

// The rows draw the rule: at least two segments joined by dots, none empty, none starting with a
// digit, with underscores and later digits allowed. Spaces, semicolons and slashes are refused,
// and so is ":", which separates the entries of the stored completed list.
INSTANTIATE_TEST_SUITE_P(
    Names, PackageNameTest,
    ::testing::Values(PackageCase{"Plain", "com.vantoria.orbit", true},
                      PackageCase{"Underscores", "com.vantoria.orbit_drift2", true},
                      PackageCase{"OneSegment", "orbit", false}, PackageCase{"Separator", "com.a:com.b", false},
                      PackageCase{"Spaces", "com.vantoria orbit", false},
                      PackageCase{"Intent", "intent://com.vantoria.orbit", false},
                      PackageCase{"Shell", "com.vantoria.orbit;rm", false},
                      PackageCase{"LeadingDigit", "com.1orbit", false},
                      PackageCase{"EmptySegment", "com..orbit", false},
                      PackageCase{"Empty", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FreeOffersTest, AnAppOfferWithoutAPageIsNotListed) {
    place();
    FreeOfferData o = offerOf(FreeOfferType::APP, 1500, "com.vantoria.orbit");
    // With the link gone a tap would have no page to open, so the offer must not become a tile.
    o.appLink.clear();
    offers({o});
    EXPECT_TRUE(tiles().empty());
}

TEST_F(FreeOffersTest, TheMenuFindsOffersByKindAndTheListIsBuiltOnDemand) {
    // The list is written straight into the synced data, without the helper that rebuilds the
    // tiles, so building them is left to the first lookup.
    app().syncedData.freeOffers = {offerOf(FreeOfferType::RATE, 3000), offerOf(FreeOfferType::FBLIKE, 2000)};
    place();
    int rebuilt = 0;
    MenuScreens::storeOffersChanged.add([&rebuilt] { ++rebuilt; });
    const FreeOfferData* like = MenuScreens::storeOffer(FreeOfferType::FBLIKE);
    ASSERT_NE(like, nullptr);
    EXPECT_EQ(like->coins, 2000);
    EXPECT_EQ(MenuScreens::storeOffer(FreeOfferType::SIGNIN), nullptr);
    // Two lookups, one found and one not, but a single rebuild: the second lookup uses the list
    // made by the first.
    EXPECT_EQ(rebuilt, 1);
    ASSERT_EQ(tiles(), (std::vector<std::string>{"RATE", "FBLIKE"}));
    // Reads a tile's height in the list; a larger y lies higher on the screen.
    const auto y = [this](size_t i) {
        return tile(i)->gameObject()->GetComponent<engine::RectTransform>()->anchoredPosition.y;
    };
    EXPECT_GT(y(0), y(1)) << "the tiles are listed from the top down";
    // New server data rebuilds the list at once, without waiting for the next lookup or frame.
    SyncedData::offersChanged();
    EXPECT_EQ(rebuilt, 2);
}

}  // namespace
